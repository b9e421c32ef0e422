/*
 * Builds the scene that the scenario tests act on, and the fixture that runs scripts against it.
 * The describe blocks register fields and operations under the names a script uses, such as
 * ScriptProbe.label. ScriptProbe turns what happens to it into field values and log lines, and
 * buildScriptTestScene ties its references to real widgets. ScriptTest opens a GameApp on a
 * temporary directory, registers the scene builder under a name and creates the runner; run then
 * parses a text and executes it on that game.
 */
#include "ScriptTestScene.h"

#include "scripting/ScriptParser.h"
#include "scripting/ScriptSession.h"
#include "core/FirebaseInit.h"
#include "engine/scene/Scenes.h"
#include "platform/Debug.h"
#include "platform/Audio.h"
#include "platform/Input.h"

using namespace dl;

dl::Ref<ScriptProbe> ScriptProbe::Instance;
int32_t ScriptProbe::Counter = 0;

DL_DESCRIBE_RECORD(ProbeRecord) {
    d.field("count", &ProbeRecord::count);
    d.field("times", &ProbeRecord::times);
}

// The strings are what scripts look up, so renaming a C++ member must leave them alone or change
// the scripts too. pauses is not described here, so it can be read from C++ but not by name.
DL_DESCRIBE(ScriptProbe, dl::Component) {
    d.field("score", &ScriptProbe::score).field("speed", &ScriptProbe::speed).field("label", &ScriptProbe::label);
    d.field("ready", &ScriptProbe::ready).field("ticks", &ScriptProbe::ticks).field("spaceDowns", &ScriptProbe::spaceDowns);
    d.field("mode", &ScriptProbe::mode).field("laps", &ScriptProbe::laps).field("names", &ScriptProbe::names);
    d.field("panel", &ScriptProbe::panel).field("nextBtn", &ScriptProbe::nextBtn).field("nextObject", &ScriptProbe::nextObject);
    d.field("nameField", &ScriptProbe::nameField).field("volume", &ScriptProbe::volume).field("missing", &ScriptProbe::missing);
    d.field("record", &ScriptProbe::record).field("music", &ScriptProbe::music).field("bar", &ScriptProbe::bar);
    d.staticField("Instance", &ScriptProbe::Instance).staticField("Counter", &ScriptProbe::Counter);
    d.op("AddScore", &ScriptProbe::AddScore).op("SetMode", &ScriptProbe::SetMode).op("Say", &ScriptProbe::Say);
    d.op("Scale", &ScriptProbe::Scale).op("Report", &ScriptProbe::Report).op("ShowPanel", &ScriptProbe::ShowPanel);
    d.staticOp("Bump", &ScriptProbe::Bump);
}

DL_DESCRIBE(ScriptKeeper, dl::Component) {
    d.field("calls", &ScriptKeeper::calls).op("Touch", &ScriptKeeper::Touch);
}

void ScriptProbe::awake() {
    // Each probe that awakes overwrites Instance, so the last one holds it.
    Instance = this;
    Debug::log("probe awake");
}

void ScriptProbe::start() {
    Debug::log("probe start");
    // ready stays false until the delay has passed, which gives scripts a field that changes with
    // game time.
    invoke(1.0f, [this] { ready = true; });
}

void ScriptProbe::update() {
    ++ticks;
    if (Input::getKeyDown(Key::Space)) ++spaceDowns;
}

void ScriptProbe::onDestroy() {}

void ScriptProbe::onApplicationPause(bool paused) {
    pauses.push_back(paused ? "left" : "back");
    Debug::log(paused ? "app left" : "app back");
}

void ScriptProbe::AddScore(int32_t n) {
    score += n;
    // Logs the new total, not the amount added: from the initial 5, AddScore(3) logs "score 8".
    Debug::log("score " + std::to_string(score));
}

void ScriptProbe::Say(std::string s) { Debug::log(s); }

void ScriptProbe::Report(std::string eventName) { FirebaseInit::FirebaseLogEvent(eventName); }

void ScriptProbe::ShowPanel(bool on) {
    // The decoy probe never gets a panel, so the call does nothing there.
    if (panel) panel->setActive(on);
}

void buildScriptTestScene() {
    // Its score of 99 and label "decoy" differ from the live probe's 5 and "Ana", so a lookup that
    // picks the wrong probe shows at once in the value it reads.
    GameObject* decoy = createObject("Decoy");
    auto* d = decoy->addComponent<ScriptProbe>();
    d->score = 99;
    d->label = "decoy";
    decoy->setActive(false);

    GameObject* root = createObject("Root");
    auto* p = root->addComponent<ScriptProbe>();
    GameObject* panel = createObject("Panel", root);
    panel->addComponent<Text>()->text = "Paused";
    panel->addComponent<AlphaGroup>()->alpha = 0.5f;
    // Starts hidden, so ShowPanel(true) has a visible effect.
    panel->setActive(false);
    p->panel = panel;

    GameObject* next = createObject("Next", root);
    auto* image = next->addComponent<Image>();
    image->color = Color(0.2f, 0.4f, 0.6f, 1);
    image->fillAmount = 0.25f;
    auto* b = next->addComponent<Button>();
    // A press leaves a log line, the only trace of it in this scene.
    b->onClick.addListener([] { Debug::log("next pressed"); });
    p->nextBtn = b;
    p->nextObject = next;

    GameObject* name = createObject("Name", root);
    auto* f = name->addComponent<InputField>();
    f->characterLimit = 5;
    p->nameField = f;

    GameObject* vol = createObject("Volume", root);
    auto* s = vol->addComponent<Slider>();
    s->onValueChanged.subscribe([](float v) { Debug::log("volume " + script::formatNumber(v, true)); });
    p->volume = s;

    for (const char* n : {"A", "B", "C"}) {
        GameObject* row = createObject(std::string("Row") + n, root);
        auto* t = row->addComponent<Text>();
        t->text = n;
        // Pushed in the order A, B, C, so index 0 of names is the text "A". The probe's `missing`
        // reference, by contrast, is never assigned in this builder and stays unset.
        p->names.push_back(t);
    }

    GameObject* music = createObject("Music", root);
    auto* audio = music->addComponent<AudioSource>();
    audio->volume = 0.7f;
    audio->mute = true;
    p->music = music;
    GameObject* bar = createObject("Bar", root);
    bar->addComponent<Scrollbar>()->size = 0.3f;
    p->bar = bar;

    // Has no parent and no probe; its tag and three different coordinates tell it from the other
    // objects and show up a swapped axis.
    GameObject* bike = createObject("Bike");
    bike->tag = "Player";
    bike->setPosition({1, 2, 3});
}

ScriptTest::ScriptTest() {
    std::string message;
    dir = script::makeTemporaryDataDir(message);
    app = std::make_unique<GameApp>();
    LaunchOptions lo;
    lo.dataDir = dir;
    lo.echoLog = false;
    // EXPECT and not ASSERT, because a fatal assertion returns from the function, which a
    // constructor does not allow.
    EXPECT_TRUE(app->open(lo, &message)) << message;
    engine().scenes().add("ScriptTest", &buildScriptTestScene);
    runner = std::make_unique<script::ScriptRunner>(engine(), out);
    runner->setAnalytics(&app->analytics());
    runner->setServices(&app->localServices());
    script::applyScriptDefaults(app->localServices());
    // A static outlives the scene and the game, so without this a test would start from the Bump
    // calls of the test before it.
    ScriptProbe::Counter = 0;
}

ScriptTest::~ScriptTest() {
    // The runner was built on the app's engine, so it goes first, and the app goes before its data
    // directory is deleted under it.
    runner.reset();
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

script::Outcome ScriptTest::run(const std::string& text) {
    script::Script s;
    int line = 0;
    std::string e;
    // A text that does not parse returns here with its line and message before the runner sees it.
    // Several calls in one test share the same game, so state set by one script is there for the
    // next.
    if (!script::parseScript(text, s, line, e)) return {script::Outcome::ScriptError, line, e};
    return runner->run(s);
}
