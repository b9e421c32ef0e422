// The settings panel's display, graphics, controls and online pages in the real menu: each setting
// applied at once through the platform's display and controls, stored, and restored when the game
// starts again on the same data directory; key rebinding with its swap and refusal; and every kind
// of bad stored value refused with its log line and the default used.
#include "menu/GameSettings.h"

#include <functional>

#include "core/PrefKeys.h"
#include "engine/devices/InputState.h"
#include "menu/MenuFixture.h"
#include "platform/Controls.h"
#include "platform/Display.h"
#include "platform/Prefs.h"

namespace menutest {
namespace {

// Ends with a slash, so the name of a page or control can be added straight to it.
const std::string kPanel = "MenuCanvas/Setting_Panel/";

// Drives the settings panel by its real buttons, toggles and sliders, and reads the results from
// the platform's display and controls. The settings pointer is set by openSettings, and after a
// restart that has to be called again, because the old component went with the old scene.
class GameSettingsTest : public MenuTest {
protected:
    void openSettings() {
        openMenu();
        ASSERT_TRUE(press("MenuCanvas/Menu_Panel/Settings"));
        frames(1);
        settings = component<GameSettings>();
    }
    // A failed press ends this helper but not the test that called it; the name in the message
    // tells which tab was missing.
    void tab(const char* name) { ASSERT_TRUE(press(kPanel + name)) << name; }
    // The player presses a binding's control, then the key.
    void rebind(const std::string& control, dl::Key k) {
        ASSERT_TRUE(press(kPanel + "ControlsPage/" + control)) << control;
        // The tap comes after the press, because a key counts as the new binding only while a
        // control is waiting for one.
        engine().input().tap(k);
        frames(2);
    }
    std::string message() { return get<dl::Text>(kPanel + "ControlsPage/Message")->text; }
    // Asked for anew on each call and not kept, so after a restart the checks see the controls of
    // the new run.
    dl::RideControls& controls() { return dl::Controls::current(); }
    dl::DisplayServices& display() { return dl::Display::services(); }
    GameSettings* settings = nullptr;
};

TEST_F(GameSettingsTest, EachSettingIsAppliedAtOnceStoredAndRestoredOnTheNextStart) {
    openSettings();
    EXPECT_TRUE(shown(kPanel + "MusicVolume")) << "the panel opens on its audio page";
    EXPECT_FALSE(shown(kPanel + "DisplayPage"));

    tab("DisplayTab");
    EXPECT_FALSE(shown(kPanel + "MusicVolume"));
    EXPECT_EQ(get<dl::Text>(kPanel + "DisplayPage/Size")->text, "1280x720");
    get<dl::Toggle>(kPanel + "DisplayPage/Fullscreen")->setIsOn(true);
    EXPECT_TRUE(display().fullscreen());
    ASSERT_TRUE(press(kPanel + "DisplayPage/LargerSize"));
    // The window size changes although fullscreen was switched on just before: the two are
    // separate settings and both have to survive the restart.
    EXPECT_EQ(display().windowSize(), (dl::Resolution{1366, 768}));
    EXPECT_EQ(get<dl::Text>(kPanel + "DisplayPage/Size")->text, "1366x768");
    get<dl::Toggle>(kPanel + "DisplayPage/Vsync")->setIsOn(false);
    EXPECT_FALSE(display().vsync);

    tab("GraphicsTab");
    ASSERT_TRUE(press(kPanel + "GraphicsPage/Low"));
    EXPECT_EQ(display().quality, dl::GraphicsQuality::Low);

    tab("ControlsTab");
    rebind("ThrottleKey1", dl::Key::T);
    EXPECT_EQ(controls().key(dl::RideAction::Throttle, 0), dl::Key::T);
    EXPECT_EQ(get<dl::Text>(kPanel + "ControlsPage/ThrottleKey1/Label")->text, "T");
    get<dl::Toggle>(kPanel + "ControlsPage/Gamepad")->setIsOn(false);
    EXPECT_FALSE(controls().gamepad);
    get<dl::Slider>(kPanel + "ControlsPage/Steering")->setValue(1.5f);
    EXPECT_FLOAT_EQ(controls().steeringSensitivity, 1.5f);
    EXPECT_EQ(get<dl::Text>(kPanel + "ControlsPage/SteeringValue")->text, "1.50");

    tab("OnlineTab");
    get<dl::Toggle>(kPanel + "OnlinePage/OfflinePlay")->setIsOn(true);

    // The expected values are written as text, whatever type the store holds, so that one table
    // covers numbers, floats and strings.
    struct Stored {
        const char* key;
        std::string value;
    };
    const Stored stored[] = {{"Fullscreen", "1"}, {"Resolution", "1366x768"}, {"VSync", "0"}, {"GraphicsQuality", "0"},
                             {"KeyThrottle", "T"}, {"Gamepad", "0"}, {"SteeringSensitivity", "1.50"}, {"OfflinePlay", "1"}};
    for (const Stored& s : stored) {
        // The stored type picks the getter. An integer key that is missing reads as -1, which
        // matches no expected value, so a setting that was not stored fails here and cannot pass
        // as a 0.
        auto type = dl::Prefs::store().typeOf(s.key);
        std::string v = type == dl::PreferenceStore::Type::Text    ? dl::Prefs::getString(s.key)
                        : type == dl::PreferenceStore::Type::Float ? prefs::formatF2(dl::Prefs::getFloat(s.key))
                                                                   : std::to_string(dl::Prefs::getInt(s.key, -1));
        EXPECT_EQ(v, s.value) << s.key;
    }

    // The next start: the window gets its size and mode from the store, the rest is applied
    // before the first frame and shown by the panel.
    restart();
    // Read before the menu opens, so the stored T is not applied yet. This shows that the T found
    // further down came from the store and not from controls left over from the first run.
    EXPECT_EQ(controls().key(dl::RideAction::Throttle, 0), dl::Key::W) << "a new run begins from the defaults";
    // ReadStored gives the values without the settings panel, which is how size and mode can be
    // known before the menu exists.
    StoredSettings s = GameSettings::ReadStored();
    EXPECT_TRUE(s.fullscreen);
    // Fatal, because the next line reads the optional's value, which must not be done when it is
    // empty.
    ASSERT_TRUE(s.resolution.has_value());
    EXPECT_EQ(*s.resolution, (dl::Resolution{1366, 768}));
    // Opening the menu is what applies the rest, so the checks on display and controls have to
    // come after it.
    openSettings();
    EXPECT_FALSE(display().vsync);
    EXPECT_EQ(display().quality, dl::GraphicsQuality::Low);
    EXPECT_EQ(controls().key(dl::RideAction::Throttle, 0), dl::Key::T);
    EXPECT_FALSE(controls().gamepad);
    EXPECT_FLOAT_EQ(controls().steeringSensitivity, 1.5f);
    EXPECT_FALSE(get<dl::Toggle>(kPanel + "DisplayPage/Vsync")->isOn());
    EXPECT_FALSE(get<dl::Toggle>(kPanel + "ControlsPage/Gamepad")->isOn());
    EXPECT_FLOAT_EQ(get<dl::Slider>(kPanel + "ControlsPage/Steering")->value(), 1.5f);
    EXPECT_TRUE(get<dl::Toggle>(kPanel + "OnlinePage/OfflinePlay")->isOn());
    EXPECT_EQ(get<dl::Text>(kPanel + "ControlsPage/ThrottleKey1/Label")->text, "T");
}

TEST_F(GameSettingsTest, ARebindWaitsForItsKeySwapsAClashRefusesToStripAnActionAndEscKeepsTheOldKey) {
    openSettings();
    tab("ControlsTab");

    // S rides Brake: it moves to Throttle and Brake takes Throttle's W.
    rebind("ThrottleKey1", dl::Key::S);
    EXPECT_EQ(controls().key(dl::RideAction::Throttle, 0), dl::Key::S);
    EXPECT_EQ(controls().key(dl::RideAction::Brake, 0), dl::Key::W);
    EXPECT_EQ(dl::Prefs::getString("KeyBrake"), "W");
    EXPECT_EQ(message(), "S was on Brake / reverse, which now has W");

    // Shift is all Nitro has: giving it to an empty slot would leave nitro without a key.
    rebind("HandbrakeKey2", dl::Key::Shift);
    EXPECT_EQ(controls().key(dl::RideAction::Handbrake, 1), dl::Key::None);
    EXPECT_EQ(controls().key(dl::RideAction::Nitro, 0), dl::Key::Shift);
    EXPECT_EQ(message(), "Shift is the only key for Nitro: not changed");
    EXPECT_FALSE(dl::Prefs::hasKey("KeyHandbrake2"));

    // While waiting the control says so and the window keeps the keys to the game; Esc cancels.
    ASSERT_TRUE(press(kPanel + "ControlsPage/LeftKey1"));
    frames(1);
    EXPECT_EQ(get<dl::Text>(kPanel + "ControlsPage/LeftKey1/Label")->text, "Press");
    EXPECT_TRUE(controls().capturingKey);
    engine().input().tap(dl::Key::Escape);
    frames(2);
    EXPECT_EQ(controls().key(dl::RideAction::Left, 0), dl::Key::A);
    EXPECT_FALSE(controls().capturingKey);
    EXPECT_EQ(settings->waitingFor, -1);
    EXPECT_EQ(get<dl::Text>(kPanel + "ControlsPage/LeftKey1/Label")->text, "A");

    // F11 is the window's own and C completes the level: the rebind keeps waiting for another key.
    rebind("NitroKey2", dl::Key::F11);
    EXPECT_EQ(message(), "F11 switches fullscreen: choose another key");
    engine().input().tap(dl::Key::C);
    frames(2);
    EXPECT_EQ(message(), "C completes the level: choose another key");
    EXPECT_EQ(controls().key(dl::RideAction::Nitro, 1), dl::Key::None);
    EXPECT_EQ(settings->waitingFor, 11);
    engine().input().tap(dl::Key::N);
    frames(2);
    EXPECT_EQ(controls().key(dl::RideAction::Nitro, 1), dl::Key::N);

    // Back to the track has its row too: T at first, then a key of the rider's choosing.
    EXPECT_EQ(get<dl::Text>(kPanel + "ControlsPage/BackToTrackKey1/Label")->text, "T");
    rebind("BackToTrackKey2", dl::Key::G);
    EXPECT_EQ(controls().key(dl::RideAction::BackToTrack, 1), dl::Key::G);
    EXPECT_EQ(dl::Prefs::getString("KeyBackToTrack2"), "G");
    EXPECT_EQ(get<dl::Text>(kPanel + "ControlsPage/BackToTrackKey2/Label")->text, "G");

    ASSERT_TRUE(press(kPanel + "ControlsPage/Defaults"));
    EXPECT_EQ(controls().keys, dl::RideControls::defaultKeys());
    EXPECT_EQ(dl::Prefs::getString("KeyThrottle"), "W");
    EXPECT_EQ(dl::Prefs::getString("KeyNitro2"), "None");
}

TEST_F(GameSettingsTest, ABadStoredValueIsRefusedWithALogLineAndTheDefaultIsUsed) {
    struct Case {
        const char* key;
        std::function<void()> store;
        const char* line;
        std::function<bool(const StoredSettings&)> isDefault;
    };
    const Case cases[] = {
        {"Fullscreen", [] { dl::Prefs::setInt("Fullscreen", 7); },
         "Setting \"Fullscreen\" holds 7, which it cannot be; using the default 0", [](auto& s) { return !s.fullscreen; }},
        {"VSync", [] { dl::Prefs::setString("VSync", "yes"); },
         "Setting \"VSync\" holds \"yes\", which it cannot be; using the default 1", [](auto& s) { return s.vsync; }},
        {"Resolution", [] { dl::Prefs::setString("Resolution", "100x50"); },
         "Setting \"Resolution\" holds \"100x50\", which it cannot be; using the window's own size",
         [](auto& s) { return !s.resolution; }},
        {"GraphicsQuality", [] { dl::Prefs::setInt("GraphicsQuality", 5); },
         "Setting \"GraphicsQuality\" holds 5, which it cannot be; using the default 2 (High)",
         [](auto& s) { return s.quality == dl::GraphicsQuality::High; }},
        {"SteeringSensitivity", [] { dl::Prefs::setFloat("SteeringSensitivity", 9); },
         "Setting \"SteeringSensitivity\" holds 9.00, which it cannot be; using the default 1.00",
         [](auto& s) { return s.controls.steeringSensitivity == 1; }},
        {"Gamepad", [] { dl::Prefs::setFloat("Gamepad", 1); },
         "Setting \"Gamepad\" holds 1.00, which it cannot be; using the default 1", [](auto& s) { return s.controls.gamepad; }},
        {"OfflinePlay", [] { dl::Prefs::setInt("OfflinePlay", -1); },
         "Setting \"OfflinePlay\" holds -1, which it cannot be; using the default 0", [](auto& s) { return !s.offlinePlay; }},
        {"KeyThrottle", [] { dl::Prefs::setString("KeyThrottle", "Ctrl"); },
         "Setting \"KeyThrottle\" holds \"Ctrl\", which it cannot be; using the default W",
         [](auto& s) { return s.controls.key(dl::RideAction::Throttle, 0) == dl::Key::W; }},
        {"KeyPause2", [] { dl::Prefs::setString("KeyPause2", "F11"); },
         "Setting \"KeyPause2\" holds \"F11\", which it cannot be; using the default P",
         [](auto& s) { return s.controls.key(dl::RideAction::Pause, 1) == dl::Key::P; }},
        {"KeyNitro2", [] { dl::Prefs::setString("KeyNitro2", "C"); },
         "Setting \"KeyNitro2\" holds \"C\", which it cannot be; using the default \xE2\x80\x94",
         [](auto& s) { return s.controls.key(dl::RideAction::Nitro, 1) == dl::Key::None; }},
        {"KeyNitro", [] { dl::Prefs::setString("KeyNitro", "W"); },
         "The stored key bindings give one key two actions or an action none; using the default keys",
         [](auto& s) { return s.controls.keys == dl::RideControls::defaultKeys(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        dl::Prefs::store().deleteAll();
        c.store();
        StoredSettings s = GameSettings::ReadStored();
        EXPECT_TRUE(logged(c.line));
        EXPECT_TRUE(c.isDefault(s));
        EXPECT_TRUE(dl::Prefs::hasKey(c.key)) << "the stored value is kept as it was";
    }
    // The menu refuses them too when it starts, and applies the defaults.
    dl::Prefs::setInt("GraphicsQuality", 9);
    openSettings();
    EXPECT_EQ(display().quality, dl::GraphicsQuality::High);
    EXPECT_TRUE(logged("Setting \"GraphicsQuality\" holds 9, which it cannot be; using the default 2 (High)"));
}

}  // namespace
}  // namespace menutest
