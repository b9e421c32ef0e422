// The scenario runner's commands, group by group, against a tiny scene on the real game
// (SQLite preference store, engine clocks, registry, UI model, analytics service).
#include "ScriptTestScene.h"

#include <fstream>

#include "core/FirebaseInit.h"
#include "engine/core/Engine.h"
#include "engine/core/World.h"
#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "services/EventLogAnalytics.h"
#include "services/LocalServices.h"

namespace dl::script {
namespace {

using S = Outcome::Status;

// Sets one preference of each type, then removes one by key and the rest by prefs-clear. A key
// that is not there reads as absent, not as zero or an empty text.
TEST_F(ScriptTest, PreferenceCommandsWriteTheRealStore) {
    EXPECT_PASSES(R"(
        prefs-set coin int 60
        prefs-set Volume float 0.25
        prefs-set PlayerName text "Ana \"A\""
        expect pref coin == 60
        expect pref Volume == 0.25
        expect pref PlayerName == "Ana \"A\""
        expect pref nothing == absent
        prefs-delete coin
        expect pref coin == absent
        expect pref Volume != absent
        prefs-clear
        expect pref Volume == absent
        expect pref PlayerName == absent
    )");
    // Asks the engine's store directly, so the result does not rest on the script's own `expect
    // pref`.
    EXPECT_FALSE(engine().prefs().hasKey("PlayerName"));
    // A failed expectation names its line and both sides: the value found, 10, and the comparison
    // wanted.
    EXPECT_OUTCOME("prefs-set coin int 10\nexpect pref coin == 60", S::Failed, "FAIL line 2: pref coin is 10, expected == 60");
}

// The probe's awake message is there right after `load`, while its start message and first tick
// need a frame. Scenarios that depend on what a component does at start must therefore run at
// least one frame after loading.
TEST_F(ScriptTest, LoadRunsCreationAtOnceAndStartOnTheNextFrame) {
    EXPECT_PASSES(R"(
        expect scene == ""
        load ScriptTest
        expect scene == "ScriptTest"
        expect-log "probe awake"
        expect-no-log "probe start"
        expect ScriptProbe.ticks == 0
        frames 1
        expect-log "probe start"
        expect ScriptProbe.ticks == 1
    )");
    // A scene name that was not registered is an error in the script, not a failed expectation.
    EXPECT_OUTCOME("load Nowhere", S::ScriptError, "ERROR line 1: unknown scene 'Nowhere'");
}

// At 60 frames a second, 4 seconds are 240 frames. `seconds 0.01` is only 0.6 of a frame, yet it
// runs a whole one, and `frames 0` runs none.
TEST_F(ScriptTest, TimeCommandsStepTheFixedScriptClock) {
    EXPECT_PASSES(R"(
        load ScriptTest
        seconds 4
        expect ScriptProbe.ticks == 240
        expect time == 4
        frames 0
        expect ScriptProbe.ticks == 240
        seconds 0.01
        expect ScriptProbe.ticks == 241
    )");
    // The runner's own count agrees with the probe's ticks: 240 + 0 + 1.
    EXPECT_EQ(runner->framesRun(), 241);
}

// The probe starts on frame 1 and its delayed call comes 60 frames later, so `until` stops at tick
// 61. The second `until` finds its condition already true and runs no frame, which leaves the
// ticks at 61.
TEST_F(ScriptTest, UntilTestsBeforeEachFrameAndFailsAfterItsTimeout) {
    // The probe's delayed call sets `ready` one second of scaled time after its start (frame 1).
    EXPECT_PASSES(R"(
        load ScriptTest
        until ScriptProbe.ready == true timeout 2
        expect ScriptProbe.ticks == 61
        until ScriptProbe.ready == true
        expect ScriptProbe.ticks == 61
    )");
    // Uses the scene loaded by the script above, whose score is 5. Half a second allows 30 frames,
    // and the message gives the last value seen.
    EXPECT_OUTCOME("until ScriptProbe.score > 5 timeout 0.5", S::Failed,
                   "FAIL line 1: until ScriptProbe.score > 5: still 5 after 0.5 s");
    // The count runs on from one script to the next on the same runner: 61 frames from the first
    // and 30 from the timeout. It has to be read here, before the next `until` adds its own.
    EXPECT_EQ(runner->framesRun(), 61 + 30);
    EXPECT_OUTCOME("until pref coin == 250 timeout 0.1", S::Failed, "FAIL line 1: until pref coin == 250: still absent after 0.1 s");
    // A comparison of mismatched kinds can never come true by waiting, so it ends as a script
    // error and not as a timeout.
    EXPECT_OUTCOME("until ScriptProbe.label == 5", S::ScriptError,
                   "ERROR line 1: ScriptProbe.label: a text cannot be compared with a number (5)");
}

TEST_F(ScriptTest, FramesLastOneOverTheFpsOfUnscaledTime) {
    // Replaces the runner with one at 30 frames a second, on the same engine and output. Two
    // seconds then make 60 ticks instead of 120, while `time` still reads 2.
    runner = std::make_unique<ScriptRunner>(engine(), out, 30);
    EXPECT_PASSES("load ScriptTest\nseconds 2\nexpect ScriptProbe.ticks == 60\nexpect time == 2");
}

// Arguments are converted to what the operation takes. An enum accepts a name or its number, so
// `SetMode 2` gives Done. The score starts at 5, hence 8 after `AddScore 3`.
TEST_F(ScriptTest, CallRunsOperationsOfTheFirstLiveComponentOnAnActiveObject) {
    EXPECT_PASSES(R"(
        load ScriptTest
        call ScriptProbe.AddScore 3
        expect ScriptProbe.score == 8
        expect-log "score 8"
        call ScriptProbe.SetMode Racing
        expect ScriptProbe.mode == Racing
        call ScriptProbe.SetMode 2
        expect ScriptProbe.mode == Done
        call ScriptProbe.Say "hello\nthere"
        expect-log "hello\nthere"
        call ScriptProbe.Scale 2
        expect ScriptProbe.speed == 3
        call ScriptProbe.Bump
        expect ScriptProbe.Counter == 1
    )");
    // Type, operation, argument count, argument kind and variable each have their own message.
    // ShowPanel does not take 1 for true, and AddScore does not round 1.5.
    struct Case { const char* line; const char* error; } errors[] = {
        {"call Nobody.AddScore 1", "ERROR line 1: unknown type 'Nobody'"},
        {"call ScriptProbe.Fly", "ERROR line 1: ScriptProbe has no operation 'Fly'"},
        {"call ScriptProbe.AddScore", "ERROR line 1: ScriptProbe.AddScore takes 1 argument, not 0"},
        {"call ScriptProbe.AddScore 1 2", "ERROR line 1: ScriptProbe.AddScore takes 1 argument, not 2"},
        {"call ScriptProbe.AddScore 1.5", "ERROR line 1: ScriptProbe.AddScore: argument 1 must be a whole number, not 1.5"},
        {"call ScriptProbe.Say 3", "ERROR line 1: ScriptProbe.Say: argument 1 must be a quoted text, not 3"},
        {"call ScriptProbe.SetMode Flying", "ERROR line 1: ScriptProbe.SetMode: argument 1 must be a value of ProbeMode, not Flying"},
        {"call ScriptProbe.ShowPanel 1", "ERROR line 1: ScriptProbe.ShowPanel: argument 1 must be true or false, not 1"},
        {"call ScriptProbe.AddScore $n", "ERROR line 1: unknown variable $n (set it with let first)"},
    };
    for (auto& e : errors) EXPECT_OUTCOME(e.line, S::ScriptError, e.error);
}

// Shows where `call` looks for its component, and that reading a field looks further than calling
// does.
TEST_F(ScriptTest, CallSkipsInactiveObjectsThenSearchesObjectsThatSurviveLoads) {
    EXPECT_PASSES("load ScriptTest");
    GameObject* keeper = createObject("Keeper");
    auto* k = keeper->addComponent<ScriptKeeper>();
    // Without this the load in the next script would destroy the keeper, and `k`, a plain pointer
    // to its component, would dangle when it is read below.
    dontDestroyOnLoad(keeper);
    EXPECT_PASSES("load ScriptTest\ncall ScriptKeeper.Touch\nexpect ScriptKeeper.calls == 1");
    EXPECT_EQ(k->calls, 1);

    // With the live probe's object hidden, a read falls back to the hidden decoy, a call finds nobody.
    ScriptProbe::Instance->gameObject().setActive(false);
    // 99 is the decoy's score; the live probe's is 5. Reading accepts a component on an inactive
    // object, but the call below is refused, as it would run game code on something that is
    // switched off.
    EXPECT_PASSES("expect ScriptProbe.score == 99\nexpect ScriptProbe.label == \"decoy\"");
    EXPECT_OUTCOME("call ScriptProbe.AddScore 1", S::ScriptError,
                   "ERROR line 1: no live ScriptProbe on an active object to call AddScore on");
}

// Before the load, fields of a known type read as absent without error. Afterwards references pass
// through lists, records and objects: on a scene object, names such as .text or .color are looked
// up on its components, even while it is inactive, as with the panel. An index past the end,
// laps[3] of 3, and anything read through an empty reference are absent too.
TEST_F(ScriptTest, ReferencesReadFieldsListsRecordsAndHeldObjects) {
    EXPECT_PASSES(R"(
        expect ScriptProbe.Instance == absent
        expect ScriptProbe.score == absent
        load ScriptTest
        expect ScriptProbe.Instance == present
        expect ScriptProbe.Instance.label == "Ana"
        expect ScriptProbe.laps.count == 3
        expect ScriptProbe.laps[1] == 1
        expect ScriptProbe.laps[3] == absent
        expect ScriptProbe.record.count == 2
        expect ScriptProbe.record.times[1] == 2.25
        expect ScriptProbe.names[2].text == "C"
        expect ScriptProbe.names.count == 3
        expect ScriptProbe.panel.active == false
        expect ScriptProbe.panel.text == "Paused"
        expect ScriptProbe.nextObject.interactable == true
        expect ScriptProbe.nextObject.color == 0.2 0.4 0.6 1
        expect ScriptProbe.nextBtn.color == 0.2 0.4 0.6 1
        expect ScriptProbe.nextBtn.activeInHierarchy == true
        expect ScriptProbe.nextBtn.enabled == true
        expect ScriptProbe.nextObject.name == "Next"
        expect ScriptProbe.volume.value == 0
        expect ScriptProbe.panel.alpha == 0.5
        expect ScriptProbe.nextObject.fillAmount == 0.25
        expect ScriptProbe.music.volume == 0.7
        expect ScriptProbe.music.mute == true
        expect ScriptProbe.bar.size == 0.3
        expect ScriptProbe.bar.value == 0
        expect ScriptProbe.missing == absent
        expect ScriptProbe.missing.text == absent
        expect ScriptProbe.mode == Idle
        expect player.position == 1 2 3
        expect ScriptProbe.enabled == true
        expect ScriptProbe.active == true
        expect ScriptProbe.position == 0 0 0
        expect timescale == 1
        call ScriptProbe.ShowPanel true
        expect ScriptProbe.panel.activeInHierarchy == true
    )");
    // Absence is tolerated, but a name that cannot exist is not: `missing.text` is absent while
    // `missing.nothing` is an error, because the field's declared type, Text, is known even when
    // it holds nothing.
    struct Case { const char* line; const char* error; } errors[] = {
        {"print Nobody.x", "ERROR line 1: unknown type 'Nobody'"},
        {"print ScriptProbe.nothing", "ERROR line 1: ScriptProbe has no field 'nothing'"},
        {"print ScriptProbe.laps.text", "ERROR line 1: ScriptProbe.laps is a list: it takes [i] or .count, not .text"},
        {"print ScriptProbe.score[0]", "ERROR line 1: ScriptProbe.score is a whole number, not a list, so it takes no [0]"},
        {"print ScriptProbe.label.size", "ERROR line 1: ScriptProbe.label is a text; it has no .size"},
        {"print ScriptProbe.record.speed", "ERROR line 1: ProbeRecord has no field 'speed'"},
        {"print ScriptProbe.missing.nothing", "ERROR line 1: Text has no field 'nothing'"},
        {"print ScriptProbe.panel.fillAmount", "ERROR line 1: object 'Panel' has no component with .fillAmount"},
        {"print ScriptProbe.panel.speed", "ERROR line 1: a scene object has no .speed (in ScriptProbe.panel.speed)"},
        {"expect ScriptProbe.mode == Flying", "ERROR line 1: ScriptProbe.mode: 'Flying' is not a value of ProbeMode"},
        {"expect ScriptProbe.names[0].text == A", "ERROR line 1: ScriptProbe.names[0].text: a text cannot be compared with a bare word (A)"},
        {"expect ScriptProbe.panel == 1", "ERROR line 1: ScriptProbe.panel: an object or record can only be compared with present or absent"},
    };
    for (auto& e : errors) EXPECT_OUTCOME(e.line, S::ScriptError, e.error);
    // Well formed and merely untrue, so it is Failed where the cases above are ScriptError.
    EXPECT_OUTCOME("expect ScriptProbe.names[1].text == \"Ana\"", S::Failed,
                   "FAIL line 1: ScriptProbe.names[1].text is \"B\", expected == \"Ana\"");
}

// `let` stores the value at that moment: s is 5 + 10 = 15 and stays 15 after AddScore has raised
// the score to 20, as the preference written from it shows. A variable can hold a number, a text
// or a list such as a position.
TEST_F(ScriptTest, PrintAndLetRememberValues) {
    EXPECT_PASSES(R"(
        load ScriptTest
        print ScriptProbe.label
        print ScriptProbe.speed
        print ScriptProbe.nextObject.color
        print ScriptProbe.missing
        print pref coin
        let s = ScriptProbe.score + 10
        let half = ScriptProbe.speed - 0.5
        let who = ScriptProbe.label
        call ScriptProbe.AddScore $s
        expect ScriptProbe.score == 20
        expect ScriptProbe.speed > $half
        expect ScriptProbe.names[0].text != $who
        prefs-set coin int $s
        expect pref coin == 15
        let where = player.position
        expect player.position == $where
    )");
    // Only `print` writes here; `let`, `call` and `expect` leave no line. The coin is absent
    // because it is printed before the script sets it.
    EXPECT_EQ(out.str(),
              "ScriptProbe.label = \"Ana\"\n"
              "ScriptProbe.speed = 1.5\n"
              "ScriptProbe.nextObject.color = 0.2 0.4 0.6 1\n"
              "ScriptProbe.missing = absent\n"
              "pref coin = absent\n");
    // Plain `let` accepts a text, but adding to one does not.
    EXPECT_OUTCOME("let x = ScriptProbe.label + 1", S::ScriptError, "ERROR line 1: let: ScriptProbe.label is \"Ana\", not a number");
}

// The button can be pressed through its component or its object. Each press logs again, since the
// first expect-log has moved the cursor past the earlier message. The name field keeps 5
// characters of what is typed, and sliding to the value already set sends no second notification.
TEST_F(ScriptTest, PressTypeAndSlideActAsThePlayer) {
    EXPECT_PASSES(R"(
        load ScriptTest
        press ScriptProbe.nextBtn
        expect-log "next pressed"
        press ScriptProbe.nextObject
        expect-log "next pressed"
        type ScriptProbe.nameField "Anastasia"
        expect ScriptProbe.nameField.text == "Anast"
        slide ScriptProbe.volume 0.5
        expect-log "volume 0.5"
        slide ScriptProbe.volume 0.5
        expect-no-log "volume 0.5"
        expect ScriptProbe.volume.value == 0.5
    )");
    // The plain pointer stays usable because no script further down in this test loads a scene.
    ScriptProbe* p = ScriptProbe::Instance.get();
    p->nextBtn->interactable = false;
    EXPECT_OUTCOME("press ScriptProbe.nextBtn", S::Failed,
                   "FAIL line 1: cannot press ScriptProbe.nextBtn: the button on 'Next' is not interactable");
    // The button is still not interactable at this point, yet the message now speaks of the
    // inactive object: that condition is tested first.
    p->nextObject->setActive(false);
    EXPECT_OUTCOME("\npress ScriptProbe.nextBtn", S::Failed,
                   "FAIL line 2: cannot press ScriptProbe.nextBtn: its object 'Next' is not active in the hierarchy");
    // The field itself is untouched; the alpha group on its object is enough to block typing.
    p->nameField->gameObject().addComponent<AlphaGroup>()->interactable = false;
    EXPECT_OUTCOME("type ScriptProbe.nameField \"x\"", S::Failed,
                   "FAIL line 1: cannot type into ScriptProbe.nameField: the alpha group on 'Name' blocks input");
    // What the player could not do at this moment is Failed. Naming something that could not be
    // pressed or slid in any state, as in the next three lines, is ScriptError.
    EXPECT_OUTCOME("press ScriptProbe.missing", S::Failed, "FAIL line 1: cannot press ScriptProbe.missing: it is absent");
    EXPECT_OUTCOME("press ScriptProbe.panel", S::ScriptError, "ERROR line 1: ScriptProbe.panel holds 'Panel', which has no button");
    EXPECT_OUTCOME("press ScriptProbe.score", S::ScriptError, "ERROR line 1: ScriptProbe.score is 5, not a scene object or component");
    EXPECT_OUTCOME("slide ScriptProbe.nameField 1", S::ScriptError, "ERROR line 1: ScriptProbe.nameField holds 'Name', which has no slider");
}

// `key` only queues the press: the count is still 0 until a frame runs, then 1, and three more
// frames do not raise it, so one command is one press. app-pause, in contrast, reaches the
// component without a frame.
TEST_F(ScriptTest, KeyGoesDownOnTheNextFrameAndAppPauseReachesComponents) {
    EXPECT_PASSES(R"(
        load ScriptTest
        frames 1
        key Space
        expect ScriptProbe.spaceDowns == 0
        frames 1
        expect ScriptProbe.spaceDowns == 1
        frames 3
        expect ScriptProbe.spaceDowns == 1
        app-pause true
        expect-log "app left"
        app-pause false
        expect-log "app back"
    )");
    // The order matters as well as the number: one notice for leaving, then one for coming back.
    EXPECT_EQ(ScriptProbe::Instance->pauses, (std::vector<std::string>{"left", "back"}));
}

// A matched expect-log moves the cursor past its message, so "first" is no longer found once
// "second" has been matched. skip-log moves it past everything written so far. The script also
// calls Bump before its load, which works without a live probe, unlike AddScore.
TEST_F(ScriptTest, LogExpectationsMoveACursorSoTheyCheckOrder) {
    EXPECT_PASSES(R"(
        call ScriptProbe.Bump
        load ScriptTest
        call ScriptProbe.Say "first"
        call ScriptProbe.Say "second"
        expect-log "first"
        expect-log-prefix "sec"
        expect-no-log "first"
        call ScriptProbe.Say "third"
        skip-log
        expect-no-log "third"
    )");
    // Both messages were written, but a before b. Matching "b" leaves "a" behind the cursor, so
    // expecting them in the wrong order fails.
    EXPECT_OUTCOME("call ScriptProbe.Say \"a\"\ncall ScriptProbe.Say \"b\"\nexpect-log \"b\"\nexpect-log \"a\"", S::Failed,
                   "FAIL line 4: no log message \"a\" after the log cursor");
    EXPECT_OUTCOME("call ScriptProbe.Say \"c\"\nexpect-no-log \"c\"", S::Failed,
                   "FAIL line 2: the log message \"c\" was written after the log cursor");
    EXPECT_OUTCOME("expect-log-prefix \"zz\"", S::Failed, "FAIL line 1: no log message beginning with \"zz\" after the log cursor");
}

// Events have a cursor of their own, but it is stricter than the log's: expect-event looks at the
// next event only and does not search ahead.
TEST_F(ScriptTest, EventExpectationsReadWhatReachedTheAnalyticsService) {
    // With the flag off, the probe's report must not reach the service, so the script expects no
    // event at all.
    FirebaseInit::isFirebaseReady = false;
    EXPECT_PASSES(R"(
        load ScriptTest
        call ScriptProbe.Report "dropped_before_ready"
        expect-no-event
    )");
    FirebaseInit::isFirebaseReady = true;
    EXPECT_PASSES(R"(
        call ScriptProbe.Report "start_race_levelno_01"
        call ScriptProbe.Report "complete_race_levelno_01"
        expect-event start_race_levelno_01
        expect-event "complete_race_levelno_01"
        expect-no-event
        call ScriptProbe.Report "x"
        skip-events
        expect-no-event
    )");
    // The event a comes next, so the command fails and names it instead of looking further for b.
    EXPECT_OUTCOME("call ScriptProbe.Report \"a\"\nexpect-event b", S::Failed, "FAIL line 2: the next analytics event is a, expected b");
    // skip-events first, so that nothing reported by the script above can still be the next event
    // and the message is the one for an empty rest.
    EXPECT_OUTCOME("skip-events\nexpect-event b", S::Failed, "FAIL line 2: no analytics event after the event cursor, expected b");
    EXPECT_OUTCOME("call ScriptProbe.Report \"c\"\nexpect-no-event", S::Failed,
                   "FAIL line 2: the analytics event c reached the service after the event cursor");
    // The flag is static and outlives this test; left on, it would let events through in tests
    // that run later in the same process.
    FirebaseInit::isFirebaseReady = false;
}

TEST_F(ScriptTest, ServiceCommandsSetTheLocalServices) {
    // A reference to the live settings, so the checks below see what the commands change without
    // fetching them again.
    ServiceSettings& s = app->localServices().settings();
    // The starting state matters: each command below must move its setting away from it, or its
    // check would prove nothing.
    EXPECT_TRUE(s.initOk && s.fetchOk && s.networkUp && s.fill && !s.documentsGiven);
    EXPECT_EQ(s.latency, 0);
    EXPECT_EQ(s.viewer, AdViewer::Watch);
    EXPECT_EQ(s.fullScreenSeconds, 5);
    EXPECT_EQ(s.consent, ads::ConsentStatus::NotRequired);

    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before a script reads it.
    std::ofstream(dir / "docs.json") << R"({"Ads_Handler": "{\"a\": 1}", "Rate_Us_V_1": "{}"})";
    // `services documents` resolves its file name against this directory.
    runner->setScriptDir(dir);
    EXPECT_PASSES(R"(
        services init fail
        services fetch fail
        services documents docs.json
        network down
        ads fill false
        ads latency 2.5
        ads viewer close
        ads duration 3
        ads consent required
    )");
    EXPECT_FALSE(s.initOk);
    EXPECT_FALSE(s.fetchOk);
    EXPECT_TRUE(s.documentsGiven);
    // Each document is itself JSON held in a JSON string; reading the file removes one level of
    // escapes and leaves the inner text as it is.
    EXPECT_EQ(s.documents["Ads_Handler"], "{\"a\": 1}");
    EXPECT_FALSE(s.networkUp);
    // The game asks the device, not the settings, so `network down` has to show there too.
    EXPECT_FALSE(engine().device().networkReachable());
    EXPECT_FALSE(s.fill);
    EXPECT_EQ(s.latency, 2.5);
    EXPECT_EQ(s.viewer, AdViewer::Close);
    EXPECT_EQ(s.fullScreenSeconds, 3);
    EXPECT_EQ(s.consent, ads::ConsentStatus::Required);
    // The same commands must also switch back, so that a scenario can let a service fail and then
    // recover.
    EXPECT_PASSES("network up\nads consent obtained\nservices init ok\nads viewer watch");
    EXPECT_TRUE(engine().device().networkReachable());
    EXPECT_EQ(s.consent, ads::ConsentStatus::Obtained);
    EXPECT_TRUE(s.initOk);

    // The message gives the full path that was tried, which shows the directory the name was
    // resolved against.
    EXPECT_OUTCOME("\nservices documents nowhere.json", S::ScriptError,
                   "ERROR line 2: services documents: cannot read " + (dir / "nowhere.json").string());
    // The banner type is checked before the BannerManager is looked for: none exists in either
    // case, yet the unknown name is reported as a script error. The amount is in millionths, so
    // 1500000 stands for 1.5 USD.
    EXPECT_OUTCOME("ads paid Sideways 1500000 \"USD\"", S::ScriptError, "ERROR line 1: ads paid: 'Sideways' is not a BannerType");
    EXPECT_OUTCOME("ads paid Adaptive 1500000 \"USD\"", S::Failed,
                   "FAIL line 1: ads paid: there is no BannerManager (load \"Splash\" first)");
}

// The third command would make the score 6, the very value the second one expects, so it shows
// whether anything runs after a failure.
TEST_F(ScriptTest, RunStopsAtTheFirstFailure) {
    EXPECT_OUTCOME("load ScriptTest\nexpect ScriptProbe.score == 6\ncall ScriptProbe.AddScore 1", S::Failed,
                   "FAIL line 2: ScriptProbe.score is 5, expected == 6");
    // Still 5, so AddScore was not reached.
    EXPECT_EQ(ScriptProbe::Instance->score, 5);
}

}  // namespace
}  // namespace dl::script
