// A tiny scene for the scenario runner's tests: components with every kind of field a script
// reads, operations a script calls, and widgets it presses, types into and slides.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "scripting/ScriptRunner.h"
#include "content/GameApp.h"
#include "platform/UI.h"

enum class ProbeMode { Idle, Racing, Done };
DL_ENUM(ProbeMode, Idle, Racing, Done)

struct ProbeRecord {
    DL_RECORD(ProbeRecord)
public:
    int32_t count = 2;
    std::vector<float> times{1.5f, 2.25f};
};

class ScriptProbe : public dl::Component {
    DL_COMPONENT(ScriptProbe)
public:
    int32_t score = 5;
    float speed = 1.5f;
    std::string label = "Ana";
    bool ready = false;
    int32_t ticks = 0;
    int32_t spaceDowns = 0;
    ProbeMode mode = ProbeMode::Idle;
    std::vector<int32_t> laps{3, 1, 2};
    std::vector<dl::Ref<dl::Text>> names;
    dl::Ref<dl::GameObject> panel;
    dl::Ref<dl::Button> nextBtn;
    dl::Ref<dl::GameObject> nextObject;
    dl::Ref<dl::InputField> nameField;
    dl::Ref<dl::Slider> volume;
    dl::Ref<dl::Text> missing;
    dl::Ref<dl::GameObject> music, bar;
    ProbeRecord record;
    std::vector<std::string> pauses;
    static dl::Ref<ScriptProbe> Instance;
    static int32_t Counter;

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;
    void onApplicationPause(bool paused) override;

    void AddScore(int32_t n);
    void SetMode(ProbeMode m) { mode = m; }
    void Say(std::string s);
    void Scale(float f) { speed *= f; }
    void Report(std::string eventName);
    void ShowPanel(bool on);
    static void Bump() { ++Counter; }
};

// On an object that survives loads: found by `call` after the scene's objects.
class ScriptKeeper : public dl::Component {
    DL_COMPONENT(ScriptKeeper)
public:
    int32_t calls = 0;
    void Touch() { ++calls; }
};

// Builds "ScriptTest": an inactive decoy probe first, then the live one with its widgets.
void buildScriptTestScene();

// A game put together on a fresh temporary data directory, with "ScriptTest" added.
class ScriptTest : public ::testing::Test {
protected:
    ScriptTest();
    ~ScriptTest() override;
    // Runs script text on the game; the outcome of the whole run.
    dl::script::Outcome run(const std::string& text);
    dl::Engine& engine() { return app->engine(); }
    std::filesystem::path dir;
    std::unique_ptr<dl::GameApp> app;
    std::ostringstream out;
    std::unique_ptr<dl::script::ScriptRunner> runner;
};

// A script passes, or ends with this status and report line.
#define EXPECT_PASSES(script_)                                  \
    do {                                                        \
        ::dl::script::Outcome o_ = run(script_);                \
        EXPECT_EQ(o_.status, ::dl::script::Outcome::Passed) << o_.text(); \
    } while (0)

#define EXPECT_OUTCOME(script_, status_, report_)               \
    do {                                                        \
        ::dl::script::Outcome o_ = run(script_);                \
        EXPECT_EQ(o_.status, status_) << o_.text();             \
        EXPECT_EQ(o_.text(), report_);                          \
    } while (0)
