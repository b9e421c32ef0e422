// The level list in the real menu scene: states, colours and visibility per mode, the scrollbar
// layout, and a level press that stores the level and starts the loading screen.
#include "menu/LevelLockUnlock.h"

#include "core/PrefKeys.h"
#include "loading/Loading.h"
#include "menu/Classic_Level.h"
#include "menu/MenuFixture.h"
#include "menu/Mode_Selection.h"
#include "platform/Prefs.h"

namespace menutest {
namespace {

using dl::Prefs::getInt;

// Opens the list through the menu, then reads the outcome from three places: the buttons' own
// components, the preference store and the event log. openList must come first in a test, because
// the helpers below go through the list pointer it sets. Tests that need progress store it before
// the list is shown, and a test that stores none sees a new player's list.
class LevelListTest : public MenuTest {
protected:
    // Opens the level list as the mode switch does; arena (3) has no list of its own, so it is shown directly.
    void openList(int modeNumber) {
        openMenu();
        list = component<LevelLockUnlock>();
        // Drops what opening the menu logged, so the next newEvents() holds just what the switch
        // and the list log.
        newEvents();
        ui()->OnClickBack();
        if (modeNumber == 3) {
            // Stored before the panel turns active, so anything that runs on activation finds mode
            // 3. No mode switch takes place here, hence no mode event either.
            dl::Prefs::setInt("GameMode", 3);
            ui()->All_Panel[4]->setActive(true);
        } else {
            ui()->SwitchMode(modeNumber);
        }
    }
    dl::GameObject* button(size_t i) { return list->Levels_Buttons[i].get(); }
    dl::Color color(size_t i) { return button(i)->getComponent<dl::Image>()->color; }
    bool interactable(size_t i) { return button(i)->getComponent<dl::Button>()->interactable; }
    // The text is the button's third child and the padlock image its first, so reordering a
    // button's children in the scene breaks these tests.
    std::string label(size_t i) { return button(i)->child(2)->getComponent<dl::Text>()->text; }

    // Expected state per index: 'b' beaten, 'n' next, 'l' locked, '-' hidden.
    void expectRow(const std::string& states) {
        // Guards the loop against a row longer than the list. A failure leaves only this helper,
        // and the calling test carries on.
        ASSERT_GE(list->Levels_Buttons.size(), states.size());
        for (size_t i = 0; i < list->Levels_Buttons.size(); ++i) {
            // Buttons past the end of the string count as hidden, so a row of 13 letters also
            // demands that no fourteenth button is active.
            char s = i < states.size() ? states[i] : '-';
            EXPECT_EQ(button(i)->activeSelf(), s != '-') << "button " << i;
            dl::Color want = s == 'b' ? LevelLockUnlock::kBeaten : s == 'n' ? LevelLockUnlock::kNext : LevelLockUnlock::kLocked;
            if (s != '-') {
                EXPECT_EQ(color(i), want) << "button " << i;
                EXPECT_EQ(interactable(i), s == 'b' || s == 'n') << "button " << i;
            }
            // Labels count from 1 and are checked on hidden buttons too: index 0 reads "Level 01",
            // index 9 "Level 10".
            EXPECT_EQ(label(i), "Level " + prefs::twoDigits(static_cast<int>(i) + 1));
        }
    }

    LevelLockUnlock* list = nullptr;
};

TEST_F(LevelListTest, NewPlayerInRaceModeHasTheFirstOfThirteenLevelsOpen) {
    openList(1);
    // The default of -1 tells a stored 0 from a key that was not written, so these lines show that
    // all three counters exist by now.
    EXPECT_EQ(getInt("HighSelected", -1), 0);
    EXPECT_EQ(getInt("HighStuntLevelSelected", -1), 0);
    EXPECT_EQ(getInt("HighChallengeLevelSelected", -1), 0);
    expectRow("nllllllllllll");
    EXPECT_EQ(label(0), "Level 01");
    EXPECT_TRUE(list->m_LevelsScrollveiw->enabled());
    EXPECT_EQ(newEvents(), (std::vector<std::string>{"race_mode", "level_selection_screen"}));
}

TEST_F(LevelListTest, StuntAndChallengeShowTheirOwnProgressWithoutScrolling) {
    dl::Prefs::setInt("HighStuntLevelSelected", 3);
    openList(2);
    // A stored 3 means indices 0 to 2 are beaten, 3 is next and 4 to 9 are locked.
    expectRow("bbbnllllll");
    EXPECT_FALSE(list->m_LevelsScrollveiw->enabled());
    // Only the levels that cannot be pressed wear their padlock.
    frames(1);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(button(i)->child(0)->getComponent<dl::Image>()->enabled(), i > 3) << "button " << i;

    dl::Prefs::setInt("HighChallengeLevelSelected", 9);  // past the last button: all beaten, none next
    // Goes back and switches within the same open menu, so the list has to refresh itself for the
    // new mode and progress without a scene load.
    ui()->OnClickBack();
    ui()->SwitchMode(4);
    expectRow("bbbbbbb");
    EXPECT_FALSE(list->m_LevelsScrollveiw->enabled());
}

TEST_F(LevelListTest, ArenaModeShowsEveryButtonLockedAndStillLogsTheScreen) {
    openList(3);
    // The row is as long as the list, so no button may be hidden.
    expectRow(std::string(list->Levels_Buttons.size(), 'l'));
    EXPECT_EQ(newEvents(), std::vector<std::string>{"level_selection_screen"});
}

TEST_F(LevelListTest, WithTheDefaultCountsTheScrollbarIsSmallAndNeverClamped) {
    openList(1);
    EXPECT_EQ(list->levelsInModeOne, 10);
    EXPECT_EQ(list->levelsInModeTwo, 20);
    for (int mode : {1, 2, 4}) {
        // Moves the bar off zero first; otherwise the zero expected after the switch could be a
        // leftover instead of a reset.
        list->horizontalScrollbar->setValue(0.9f);
        ui()->OnClickBack();
        ui()->SwitchMode(mode);
        EXPECT_FLOAT_EQ(list->horizontalScrollbar->size, 0.1f) << mode;
        EXPECT_FLOAT_EQ(list->horizontalScrollbar->value(), 0) << mode;
        // This layout leaves the bar alone: 0.9 survives a frame, while the layout tested below
        // pulls it back.
        list->horizontalScrollbar->setValue(0.9f);
        frames(1);
        EXPECT_FLOAT_EQ(list->horizontalScrollbar->value(), 0.9f) << mode;
    }
    // The first layout (a count of levelsInModeOne) halves the bar and keeps it between 0.25 and 0.75.
    list->SetScrollMode(1);
    EXPECT_EQ(list->currentModeLevels, 10);
    EXPECT_FLOAT_EQ(list->horizontalScrollbar->size, 0.5f);
    EXPECT_FLOAT_EQ(list->horizontalScrollbar->value(), 0.25f);
    // The limits are applied as a frame runs: 0.9 comes back as 0.75, and 0.1 as 0.25.
    list->horizontalScrollbar->setValue(0.9f);
    frames(1);
    EXPECT_FLOAT_EQ(list->horizontalScrollbar->value(), 0.75f);
    list->horizontalScrollbar->setValue(0.1f);
    frames(1);
    EXPECT_FLOAT_EQ(list->horizontalScrollbar->value(), 0.25f);
}

TEST_F(LevelListTest, ALevelPressStoresTheLevelLogsItAndStartsTheLoadingScreen) {
    struct Case {
        int modeNumber;
        const char* key;
        const char* event;
    };
    const Case cases[] = {{1, "CurrentLvlIndex", "select_race_levelno_1"},
                          {2, "CurrentStuntLvlIndex", "select_stunt_levelno_1"},
                          {4, "CurrentChallengeLvlIndex", "select_challenge_levelno_1"}};
    for (const Case& c : cases) {
        // Loads the menu scene again for each case, which clears the loading screen the previous
        // press brought up.
        openList(c.modeNumber);
        frames(1);
        ASSERT_TRUE(button(0)->getComponent<dl::Button>()->click());
        EXPECT_EQ(getInt(c.key, -1), 0);
        auto e = newEvents();
        ASSERT_FALSE(e.empty());
        // The mode and screen events come earlier in the list, so the press's own is last. Event
        // names count levels from 1, the stored index from 0.
        EXPECT_EQ(e.back(), c.event);
        EXPECT_TRUE(list->Loading->activeSelf());
        auto* loader = list->Loading->getComponent<Loading>();
        // No frame has run since the press, so the press itself must have begun the load.
        ASSERT_TRUE(loader->asyncOperation);
        EXPECT_EQ(loader->sceneName, "GamePlayOffRoad");
        EXPECT_FALSE(button(1)->getComponent<dl::Button>()->click()) << "a locked level cannot be pressed";
    }
}

TEST_F(LevelListTest, PressingButtonFourInChallengeModeAndTheOutlinesGoAway) {
    openList(4);
    ASSERT_NE(button(0)->getComponent<dl::Outline>(), nullptr);
    newEvents();
    // Calls the handler directly, since a new player's button 4 is locked and would refuse a
    // click. Index 4 is stored as it is and logged as level 5.
    list->OnClickLevelButton(4);
    EXPECT_EQ(getInt("CurrentChallengeLvlIndex", -1), 4);
    EXPECT_EQ(newEvents(), std::vector<std::string>{"select_challenge_levelno_5"});
    EXPECT_TRUE(logged("here / challenge mode"));
    EXPECT_TRUE(list->Loading->activeSelf());
    frames(1);
    for (size_t i = 0; i < list->Levels_Buttons.size(); ++i) EXPECT_EQ(button(i)->getComponent<dl::Outline>(), nullptr) << i;
}

TEST_F(LevelListTest, TheArenaStartStoresTheArenaLevelAndSelectLoadsWithoutStoring) {
    openMenu();
    ui()->SwitchMode(3);
    newEvents();
    ASSERT_TRUE(press("MenuCanvas/ArenaPanel/Start"));
    EXPECT_EQ(getInt("CurrentArenaLvlIndex", -1), 0);
    EXPECT_EQ(newEvents(), std::vector<std::string>{"select_arena_levelno_1"});
    EXPECT_TRUE(shown("MenuCanvas/LoadingScreen"));

    openMenu();
    ui()->SwitchMode(1);
    // Set after the switch and different from 0, so a Play button that stored a level of its own
    // would show up.
    dl::Prefs::setInt("CurrentLvlIndex", 6);
    ASSERT_TRUE(press("MenuCanvas/LevelSelection/Play"));
    EXPECT_EQ(getInt("CurrentLvlIndex"), 6);
    EXPECT_TRUE(shown("MenuCanvas/LoadingScreen"));
}

// Runs without the menu: the scene is built in code, with six buttons that each have a lock as
// first child. A ClassicValue of 3 opens indices 0 to 3, hence four buttons.
TEST_F(GameTest, FixedPickerOpensFourButtonsAndPlayLoadsTheRaceSceneAtOnce) {
    engine().scenes().add("Picker", [] {
        auto* c = dl::createObject("picker")->addComponent<Classic_Level>();
        for (int i = 0; i < 6; ++i) {
            dl::GameObject* b = dl::createObject("b" + std::to_string(i));
            b->addComponent<dl::Button>();
            dl::createObject("lock", b);
            c->Levels_Buttons.push_back(b);
        }
    });
    load("Picker");
    auto* c = component<Classic_Level>();
    frames(1);
    EXPECT_EQ(dl::Prefs::getInt("ClassicValue"), 3);
    for (size_t i = 0; i < 6; ++i) {
        bool open = i <= 3;
        EXPECT_EQ(c->Levels_Buttons[i]->getComponent<dl::Button>()->interactable, open) << i;
        EXPECT_EQ(c->Levels_Buttons[i]->child(0)->activeSelf(), !open) << i;
    }
    c->OnClickLevelButton(2);
    EXPECT_EQ(dl::Prefs::getInt("ClassicMode"), 2);
    EXPECT_EQ(c->Levels_Buttons[2]->localScale, (dl::Vec3{1.2f, 1.2f, 1.2f}));
    EXPECT_EQ(c->Levels_Buttons[0]->localScale, dl::Vec3::one());
    // The value is read again while the scene runs, so raising it to 4 opens index 4 on the next
    // frame.
    dl::Prefs::setInt("ClassicValue", 4);
    frames(1);
    EXPECT_TRUE(c->Levels_Buttons[4]->getComponent<dl::Button>()->interactable);
    // Overwrites the stored choice, so the 2 found after Play must come from the picker's own
    // selection.
    dl::Prefs::setInt("ClassicMode", 0);
    c->OnClickPlay();
    EXPECT_EQ(dl::Prefs::getInt("ClassicMode"), 2);
    frames(1);
    // Either outcome proves the request: the race scene is active after one frame, or the log
    // names it as not added.
    if (engine().scenes().has("GamePlayOffRoad")) EXPECT_EQ(engine().scenes().activeName(), "GamePlayOffRoad");
    else EXPECT_TRUE(logged("Scene 'GamePlayOffRoad' couldn't be loaded because it has not been added to the build settings."));
}

TEST_F(MenuTest, ModePickerShowsCoinsAndStoresTheModeIndex) {
    dl::Prefs::setInt("coin", 70);
    openMenu();
    ui()->OnClickPlay();
    ASSERT_TRUE(press("MenuCanvas/Bike_Select/Select"));
    frames(1);
    EXPECT_EQ(Mode_Selection::ins.get(), component<Mode_Selection>());
    EXPECT_EQ(get<dl::Text>("MenuCanvas/ModeSelection/CoinDisplay/Coins")->text, "70");
    ASSERT_TRUE(press("MenuCanvas/ModeSelection/Stunt"));
    // Two numberings are stored for one choice: stunt is 1 as a picker index and 2 as a game mode.
    EXPECT_EQ(getInt("GameModeIndex"), 1);
    EXPECT_EQ(getInt("GameMode"), 2);
    EXPECT_TRUE(shown("MenuCanvas/LevelSelection"));
}

}  // namespace
}  // namespace menutest
