// Runs a parsed scenario against a live engine: steps frames on the fixed script clock, acts as
// the player through the registry and the UI model, and checks expectations against the game's
// state, its debug log and the analytics events that reached the analytics service.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>

#include "scripting/ReferenceEvaluator.h"
#include "scripting/ScriptParser.h"
#include "platform/GameObject.h"

namespace dl {
class Engine;
class EventLogAnalytics;
class LocalServices;
}  // namespace dl

namespace dl::script {

struct Outcome {
    enum Status { Passed = 0, Failed = 1, ScriptError = 2 };
    Status status = Passed;
    int line = 0;
    std::string message;
    // "FAIL line N: ..." or "ERROR line N: ...", empty when passed.
    std::string text() const;
};

// Starting a level as the menu hands it over and varying a race by a seed belong to the app; a
// run without them refuses `level` and `seed` with a script error.
struct RideHooks {
    bool (*startLevel)(Engine& engine, int mode, int level, int ground, std::string& message) = nullptr;
    bool (*varyRace)(Engine& engine, uint32_t seed, std::string& message) = nullptr;
};

class ScriptRunner {
public:
    // `out` receives print's lines. Frames last exactly 1/fps s of unscaled time.
    ScriptRunner(Engine& engine, std::ostream& out, int fps = 60);
    void setAnalytics(const EventLogAnalytics* a) { analytics_ = a; }
    // The local ad network, app services and connectivity the services, network and ads commands set.
    void setServices(LocalServices* s) { services_ = s; }
    // Relative paths in the script are taken from here.
    void setScriptDir(std::filesystem::path d) { scriptDir_ = std::move(d); }
    void setRideHooks(RideHooks h) { rides_ = h; }

    // Runs the commands in order and stops at the first failure or script error.
    Outcome run(const Script& script);
    // Runs one command; false when it failed (see outcome()).
    bool execute(const Command& c);
    const Outcome& outcome() const { return outcome_; }

    int64_t framesRun() const { return framesRun_; }

private:
    bool fail(const Command& c, std::string message);
    bool error(const Command& c, std::string message);
    void frame();
    int framesFor(double seconds) const;
    bool expand(const Command& c, const std::vector<Token>& in, std::vector<Token>& out);
    bool literal(const Command& c, const std::vector<Token>& in, Literal& out);
    bool number(const Command& c, const Token& t, double& out, bool whole);
    bool read(const Command& c, const Reference& r, Resolved& out);
    bool check(const Command& c, Comparison& result, Value& found, Literal& expected);

    bool doPrefs(const Command& c);
    bool doTime(const Command& c);
    bool doCall(const Command& c);
    bool doWidget(const Command& c);
    bool doLog(const Command& c);
    bool doEvents(const Command& c);
    bool doLook(const Command& c);
    bool doContact(const Command& c);
    bool doServices(const Command& c);
    bool doRide(const Command& c);

    Engine& engine_;
    std::ostream& out_;
    int fps_;
    std::filesystem::path scriptDir_;
    ReferenceEvaluator refs_;
    const EventLogAnalytics* analytics_ = nullptr;
    LocalServices* services_ = nullptr;
    RideHooks rides_;
    std::map<std::string, Value> vars_;
    uint64_t logCursor_ = 0;
    size_t eventCursor_ = 0;
    int64_t framesRun_ = 0;
    std::map<std::string, Vec3> contactOrigins_;  // "rider volume" → where the rider stood before enter
    Outcome outcome_;
};

}  // namespace dl::script
