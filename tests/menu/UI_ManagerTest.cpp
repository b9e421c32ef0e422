// The main menu in the real "MainMenu" scene: first start and profile name, panels, mode and arena
// choice, best times, the frame-rate target, links and the exit confirmation.
#include "menu/UI_Manager.h"

#include "core/PrefKeys.h"
#include "menu/MenuFixture.h"
#include "menu/UI_SlideIn.h"
#include "platform/Device.h"
#include "platform/Prefs.h"
#include "platform/Rendering.h"

namespace menutest {
namespace {

using dl::Prefs::getInt;

constexpr const char* kNamePanel = "MenuCanvas/PlayerName_Panel";
constexpr const char* kMenuPanel = "MenuCanvas/Menu_Panel";

// FirstTime is left unset, which counts as a first start. The restart later checks that the name
// and the flag both outlast the running game.
TEST_F(GameTest, FirstStartAsksForANameAndLaterStartsOpenOnTheMenuWithIt) {
    load("MainMenu");
    EXPECT_TRUE(shown(kNamePanel));
    EXPECT_FALSE(shown(kMenuPanel));
    // Loading the menu already uses up the first start, before any name is given. The default of
    // -1 shows that the zero was really stored.
    EXPECT_EQ(getInt("FirstTime", -1), 0);
    auto* field = get<dl::InputField>("MenuCanvas/PlayerName_Panel/NameField");
    EXPECT_EQ(field->text(), "") << "the name field starts empty";
    EXPECT_EQ(field->characterLimit, 10);

    field->typeText("Ana");
    ASSERT_TRUE(press("MenuCanvas/PlayerName_Panel/Login"));
    EXPECT_EQ(dl::Prefs::getString("PlayerName"), "Ana");
    EXPECT_FALSE(shown(kNamePanel));
    EXPECT_TRUE(shown(kMenuPanel));
    EXPECT_EQ(get<dl::Text>("MenuCanvas/Menu_Panel/Profile/Name")->text, "Ana");

    restart();
    load("MainMenu");
    EXPECT_TRUE(shown(kMenuPanel));
    EXPECT_FALSE(shown(kNamePanel));
    // The stored name also fills the input field, so opening the profile later starts from the
    // current name.
    EXPECT_EQ(get<dl::InputField>("MenuCanvas/PlayerName_Panel/NameField")->text(), "Ana");
    EXPECT_EQ(get<dl::Text>("MenuCanvas/Menu_Panel/Profile/Name")->text, "Ana");
}

TEST_F(GameTest, QuittingThroughTheExitPanelAsksForTheNameAgainOnTheNextStart) {
    dl::Prefs::setInt("FirstTime", 0);
    dl::Prefs::setString("PlayerName", "Ana");
    load("MainMenu");
    ASSERT_TRUE(press("MenuCanvas/Menu_Panel/Exit"));
    EXPECT_TRUE(shown("MenuCanvas/Exit_Panel"));
    EXPECT_FALSE(shown(kMenuPanel));
    ASSERT_TRUE(press("MenuCanvas/Exit_Panel/No"));
    EXPECT_TRUE(shown(kMenuPanel));
    EXPECT_FALSE(engine().quitRequested);

    ASSERT_TRUE(press("MenuCanvas/Menu_Panel/Exit"));
    ASSERT_TRUE(press("MenuCanvas/Exit_Panel/Yes"));
    EXPECT_EQ(getInt("FirstTime", -1), 1);
    EXPECT_TRUE(engine().quitRequested);
    EXPECT_TRUE(logged("Application quit requested"));

    restart();
    load("MainMenu");
    EXPECT_TRUE(shown(kNamePanel));
    EXPECT_EQ(getInt("FirstTime", -1), 0);
}

// A first start left before the name panel was answered (the connection gone, the window closed)
// has "FirstTime" written but no name: the next start still asks for one.
TEST_F(GameTest, AStartWithNoNameYetAsksForOneWhateverFirstTimeSays) {
    for (bool emptyText : {false, true}) {
        SCOPED_TRACE(emptyText ? "an empty name stored" : "no name stored");
        dl::Prefs::setInt("FirstTime", 0);
        if (emptyText) dl::Prefs::setString("PlayerName", "");
        else dl::Prefs::store().deleteKey("PlayerName");
        load("MainMenu");
        EXPECT_TRUE(shown(kNamePanel));
        EXPECT_FALSE(shown(kMenuPanel));
        EXPECT_EQ(getInt("FirstTime", -1), 0);
        ASSERT_TRUE(press("MenuCanvas/PlayerName_Panel/Guest"));
        EXPECT_EQ(get<dl::Text>("MenuCanvas/Menu_Panel/Profile/Name")->text, "Guest");
        restart();
    }
}

TEST_F(GameTest, AnEmptyNameStoresPlayerKeepsThePanelAndFlashesTheHintForTwoSeconds) {
    load("MainMenu");
    ASSERT_TRUE(press("MenuCanvas/PlayerName_Panel/Login"));
    // The fallback name is stored and shown in the profile although the panel stays open for
    // another try.
    EXPECT_EQ(dl::Prefs::getString("PlayerName"), "Player");
    EXPECT_EQ(get<dl::Text>("MenuCanvas/Menu_Panel/Profile/Name")->text, "Player");
    EXPECT_TRUE(shown(kNamePanel));
    EXPECT_TRUE(shown("MenuCanvas/PlayerName_Panel/NameIndicator"));
    // The two waits add up to 2.1 seconds and so close in on the hint's two-second life from both
    // sides.
    seconds(1.9);
    EXPECT_TRUE(shown("MenuCanvas/PlayerName_Panel/NameIndicator"));
    seconds(0.2);
    EXPECT_FALSE(shown("MenuCanvas/PlayerName_Panel/NameIndicator"));

    // The guest button needs no typed text: it stores its own name, replacing the fallback, and
    // lets the player through to the menu.
    ASSERT_TRUE(press("MenuCanvas/PlayerName_Panel/Guest"));
    EXPECT_EQ(dl::Prefs::getString("PlayerName"), "Guest");
    EXPECT_FALSE(shown(kNamePanel));
    EXPECT_TRUE(shown(kMenuPanel));
    EXPECT_EQ(get<dl::Text>("MenuCanvas/Menu_Panel/Profile/Name")->text, "Guest");
}

TEST_F(GameTest, ANameKeepsItsFirstTenCharactersWhole) {
    load("MainMenu");
    auto* field = get<dl::InputField>("MenuCanvas/PlayerName_Panel/NameField");
    // Takes 17 bytes in UTF-8. A cut after ten bytes would split the "Ñ", whose first byte is the
    // tenth, and leave invalid text; ten whole characters need 15 bytes.
    const std::string twelve = "Éloïse Ñúñez";  // 12 characters, several of two bytes
    const std::string ten = "Éloïse Ñúñ";
    field->typeText(twelve);
    EXPECT_EQ(field->text(), ten);
    // Whatever the field holds, the confirmation keeps at most ten whole characters.
    field->characterLimit = 0;
    field->setText(twelve);
    ui()->OnClickLogin();
    EXPECT_EQ(dl::Prefs::getString("PlayerName"), ten);
    // Counts characters, not bytes: size() would give 15 for the same string.
    EXPECT_EQ(dl::utf8Length(dl::Prefs::getString("PlayerName")), 10u);
}

TEST_F(GameTest, ProfileCloseShowsTheStoredNameAndStoresNothingTyped) {
    dl::Prefs::setInt("FirstTime", 0);
    dl::Prefs::setString("PlayerName", "Ana");
    load("MainMenu");
    ASSERT_TRUE(press("MenuCanvas/Menu_Panel/Profile"));
    EXPECT_TRUE(shown(kNamePanel));
    // Typed but never confirmed, so closing the panel must leave both the store and the profile
    // text on the old name.
    get<dl::InputField>("MenuCanvas/PlayerName_Panel/NameField")->typeText("Bo");
    ASSERT_TRUE(press("MenuCanvas/PlayerName_Panel/Close"));
    EXPECT_EQ(dl::Prefs::getString("PlayerName"), "Ana");
    EXPECT_EQ(get<dl::Text>("MenuCanvas/Menu_Panel/Profile/Name")->text, "Ana");
    EXPECT_TRUE(shown(kMenuPanel));
}

TEST_F(MenuTest, StartLogsTheMenuScreenAndTheCoinTextFollowsTheStore) {
    openMenu();
    // newEvents() hands over the events logged since its last call, so each check sees only what
    // happened in between.
    EXPECT_EQ(newEvents(), std::vector<std::string>{"menu_screen"});
    auto* coins = get<dl::Text>("MenuCanvas/Menu_Panel/CoinDisplay/Coins");
    EXPECT_EQ(coins->text, "0");
    dl::Prefs::setInt("coin", 1234);
    // The menu reads the balance from the store on each frame, so a change made elsewhere appears
    // without any call to the menu.
    frames(1);
    EXPECT_EQ(coins->text, "1234");
    EXPECT_EQ(ui()->Coins, 1234);
    ASSERT_TRUE(press("MenuCanvas/Menu_Panel/Play"));
    EXPECT_TRUE(shown("MenuCanvas/Bike_Select"));
    EXPECT_FALSE(shown(kMenuPanel));
    // The garage is shown before the press is logged.
    EXPECT_EQ(newEvents(), (std::vector<std::string>{"bike_selection_screen", "play_btn_click"}));
}

TEST_F(MenuTest, SwitchModeStoresTheModeLogsItsEventAndShowsItsPanel) {
    struct Case {
        int number;
        GameModes mode;
        const char* event;
        bool levels, arena;
    };
    // The number is both the argument and the value stored under GameMode. Arena mode is the one
    // case that opens the arena panel instead of the level selection.
    const Case cases[] = {{1, RaceMode, "race_mode", true, false},
                          {2, StuntMode, "stunt_mode", true, false},
                          {3, ArenaMode, "arena_mode", false, true},
                          {4, ChallengeMode, "challenge_mode", true, false}};
    openMenu();
    // Throws away the events of opening the menu, so the first case starts from an empty list.
    newEvents();
    for (const Case& c : cases) {
        ui()->OnClickBack();
        // Index 6 is the mode selection panel. It has to be open before each switch, or the check
        // that the switch closes it would prove nothing.
        ui()->All_Panel[6]->setActive(true);
        ui()->SwitchMode(c.number);
        EXPECT_EQ(getInt("GameMode"), c.number);
        EXPECT_EQ(UI_Manager::Mode, c.mode);
        EXPECT_FALSE(shown("MenuCanvas/ModeSelection")) << c.number;
        EXPECT_EQ(shown("MenuCanvas/LevelSelection"), c.levels) << c.number;
        EXPECT_EQ(shown("MenuCanvas/ArenaPanel"), c.arena) << c.number;
        auto e = newEvents();
        ASSERT_FALSE(e.empty());
        // Only the first event is compared, which leaves room for others logged after it by the
        // panel that opens.
        EXPECT_EQ(e.front(), c.event);
    }
    // Any other number is stored but changes neither the mode nor the panels.
    ui()->OnClickBack();
    ui()->All_Panel[6]->setActive(true);
    ui()->SwitchMode(7);
    EXPECT_EQ(getInt("GameMode"), 7);
    // Still the mode of the last case in the loop. The stored number and the static mode therefore
    // differ after an unknown number.
    EXPECT_EQ(UI_Manager::Mode, ChallengeMode);
    EXPECT_TRUE(shown("MenuCanvas/ModeSelection"));
    EXPECT_TRUE(newEvents().empty());
}

TEST_F(MenuTest, ThePanelsOpenAndCloseAsTheirButtonsSay) {
    openMenu();
    struct Case {
        const char* button;
        const char* opens;
        const char* closeButton;
    };
    const Case cases[] = {{"MenuCanvas/Menu_Panel/Settings", "MenuCanvas/Setting_Panel", "MenuCanvas/Setting_Panel/Save"},
                          {"MenuCanvas/Menu_Panel/DailyReward", "MenuCanvas/Reward_Canvas", "MenuCanvas/Reward_Canvas/Back"},
                          {"MenuCanvas/Menu_Panel/Play", "MenuCanvas/Bike_Select", "MenuCanvas/Bike_Select/Back"}};
    // Each case begins on the menu panel, where the close button of the case before has to lead
    // back.
    for (const Case& c : cases) {
        ASSERT_TRUE(press(c.button)) << c.button;
        EXPECT_TRUE(shown(c.opens));
        EXPECT_FALSE(shown(kMenuPanel));
        frames(1);
        ASSERT_TRUE(press(c.closeButton)) << c.closeButton;
        EXPECT_FALSE(shown(c.opens));
        EXPECT_TRUE(shown(kMenuPanel));
    }
}

TEST_F(MenuTest, ArenaGroundChoiceSetsTheSharedTextureAndStoresTheEnvironment) {
    openMenu();
    // Opens the arena panel first, since the ground buttons pressed next are on it.
    ui()->SwitchMode(3);
    ASSERT_TRUE(press("MenuCanvas/ArenaPanel/Desert"));
    EXPECT_EQ(getInt("Arena"), 2);
    auto material = dl::Materials::shared("ArenaGround");
    // The stored environment number is also the index into the texture list: 2 for desert, 1 for
    // snow. The material is shared by name, so the pointer taken once also shows the later change.
    EXPECT_EQ(material->mainTexture, ui()->m_TexArenaGround[2]);
    ASSERT_TRUE(press("MenuCanvas/ArenaPanel/Snow"));
    EXPECT_EQ(getInt("Arena"), 1);
    EXPECT_EQ(material->mainTexture, ui()->m_TexArenaGround[1]);
    // An environment without a texture changes nothing.
    ui()->ArenaMode(3);
    EXPECT_EQ(getInt("Arena"), 1);
    EXPECT_EQ(material->mainTexture, ui()->m_TexArenaGround[1]);
}

TEST_F(GameTest, BestTimesShowNotAvailableOrTwoDecimalsFromTheirOwnKeys) {
    dl::Prefs::setInt("FirstTime", 0);
    dl::Prefs::setString("PlayerName", "Ana");
    load("MainMenu");
    frames(1);
    for (int e = 0; e < 3; ++e) EXPECT_EQ(ui()->m_BestTimeText[static_cast<size_t>(e)]->text, "Best Time: N/A");

    restart();
    dl::Prefs::setInt("Arena", 1);  // the chosen ground does not matter, only that it is one of the three
    dl::Prefs::setFloat("GreenBestTime", 61.5f);
    dl::Prefs::setFloat("DesertBestTime", 9.257f);
    load("MainMenu");
    frames(1);
    EXPECT_EQ(ui()->m_BestTimeText[0]->text, "Best Time: 61.50s");
    EXPECT_EQ(ui()->m_BestTimeText[1]->text, "Best Time: N/A");
    EXPECT_EQ(ui()->m_BestTimeText[2]->text, "Best Time: 9.26s");

    restart();
    dl::Prefs::setInt("Arena", 5);
    load("MainMenu");
    std::string sceneText = ui()->m_BestTimeText[0]->text;
    frames(1);
    EXPECT_EQ(ui()->m_BestTimeText[0]->text, sceneText) << "an unknown ground leaves the texts as the scene has them";
}

TEST_F(MenuTest, FrameRateTargetFollowsTheQualityLevel) {
    // Pairs a quality level with the expected target. Levels 5 and -1 have no target of their own
    // and must leave the 99 set beforehand as it is.
    const std::pair<int, int> cases[] = {{0, 20}, {1, 30}, {2, 45}, {3, 60}, {5, 99}, {-1, 99}};
    for (auto [quality, fps] : cases) {
        engine().device().qualityLevel = quality;
        engine().device().targetFrameRate = 99;
        // The scene is loaded anew for every level, after the level and the marker value are set,
        // so no case sees the target left by the one before.
        load("MainMenu");
        frames(1);
        EXPECT_EQ(dl::Device::targetFrameRate(), fps) << "quality " << quality;
    }
}

TEST_F(MenuTest, ALinkIsShownOnlyWithARealAddressToOpenItsOwnOrTheProjects) {
    // The bundled menu names no page for MORE GAMES or RATE US, and the build's default project
    // address is a placeholder: neither link is offered, the privacy page is.
    openMenu();
    EXPECT_TRUE(shown("MenuCanvas/Menu_Panel/Privacy"));
    EXPECT_FALSE(shown("MenuCanvas/Menu_Panel/More"));
    EXPECT_FALSE(shown("MenuCanvas/Menu_Panel/RateUs"));
    ASSERT_TRUE(press("MenuCanvas/Menu_Panel/Privacy"));
    EXPECT_TRUE(logged("Open URL: " + ui()->privacyPolicyUrl));

    struct Case {
        const char *page, *homepage, *opens;  // opens: empty when the link is not shown
    };
    const Case cases[] = {
        {"", "https://dustline.invalid", ""},
        {"https://dustline.example.org/games", "", ""},
        {"https://www.example.com/x", "http://localhost:8080", ""},
        {"ftp://dustline.org/games", "https://dust", ""},
        {"", "https://dustline.org", "https://dustline.org"},
        {"https://dustline.example.org/rate", "https://dustline.org", "https://dustline.org"},
        {"https://games.dustline.org/all", "https://dustline.org", "https://games.dustline.org/all"},
        {"http://dustline.test/", "https://dustline.org/", "https://dustline.org/"},
    };
    const std::string saved = UI_Manager::homepage;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " / " + c.homepage);
        UI_Manager::homepage = c.homepage;
        load("MainMenu");
        ui()->developerPageUrl = ui()->storePageUrl = c.page;
        frames(1);
        bool offered = *c.opens != 0;
        for (const char* link : {"More", "RateUs"}) {
            EXPECT_EQ(shown(std::string("MenuCanvas/Menu_Panel/") + link), offered) << link;
            if (offered) EXPECT_TRUE(press(std::string("MenuCanvas/Menu_Panel/") + link)) << link;
        }
        if (offered) EXPECT_TRUE(logged(std::string("Open URL: ") + c.opens));
    }
    // Called with no address (a script, a stale binding), a link only says so.
    UI_Manager::homepage = "";
    ui()->storePageUrl = "https://example.org/rate";
    ui()->OnClickRateUs();
    EXPECT_TRUE(logged("Rate us: no web address configured"));
    EXPECT_FALSE(logged("Open URL: https://example.org/rate"));
    UI_Manager::homepage = saved;
}

// ---- slide-in panels ------------------------------------------------------------------------

TEST_F(MenuTest, SlideInPanelsEnterFromTheirEdgeAndEaseToTheirPlace) {
    openMenu();
    const dl::Vec2 screen = dl::Device::screenSize();
    struct Case {
        SlideType type;
        dl::Vec2 laidOut, start;
    };
    // A start lies one screen size away along the slide's axis, while the other axis keeps its
    // place. From the bottom the offset counts downwards: on a screen 720 high, an offset of 10
    // starts at -730, and from the top at 730.
    const Case cases[] = {{SlideType::FromLeft, {0, 30}, {-screen.x, 30}},
                          {SlideType::FromRight, {40, 0}, {40 + screen.x, 0}},
                          {SlideType::FromBottom, {0, 10}, {0, -screen.y - 10}},
                          {SlideType::FromTop, {0, 10}, {0, 10 + screen.y}}};
    for (const Case& c : cases) {
        dl::GameObject* g = dl::createObject("panel");
        g->hasRect = true;
        g->rect.anchoredPosition = c.laidOut;
        // Switched off before the component is added, so that its type and smoothness are set by
        // the time it first becomes active.
        g->setActive(false);
        auto* s = g->addComponent<UI_SlideIn>();
        s->slideType = c.type;
        s->smooth = 0.1f;
        g->setActive(true);
        // Activation alone puts the panel at its start, before any frame runs, so it is never
        // drawn in its final place first.
        EXPECT_EQ(g->rect.anchoredPosition, c.start);
        frames(1);  // a fixed share of the way: 0.1² × (3 − 0.2) = 0.028
        dl::Vec2 p = g->rect.anchoredPosition;
        // The share is taken of the distance still left. From the right on a screen 1280 wide, the
        // panel goes from 1320 to 1320 - 1280 × 0.028 = 1284.16.
        EXPECT_NEAR(p.x, c.start.x + (c.laidOut.x - c.start.x) * 0.028f, 0.01f);
        EXPECT_NEAR(p.y, c.start.y + (c.laidOut.y - c.start.y) * 0.028f, 0.01f);
        // Each frame leaves 97.2 percent of the distance, so the panel nears its place without a
        // fixed end. After 600 frames the rest is far below the tolerance.
        frames(600);
        EXPECT_NEAR(g->rect.anchoredPosition.x, c.laidOut.x, 0.01f);
        EXPECT_NEAR(g->rect.anchoredPosition.y, c.laidOut.y, 0.01f);
        // Closing raises the target above the screen: only the vertical slides follow it.
        s->CloseWindow();
        frames(600);
        bool vertical = c.type == SlideType::FromBottom || c.type == SlideType::FromTop;
        // The closing target is 1.25 screen heights, 900 on a screen 720 high. Horizontal slides
        // keep their laid-out height, so closing does not move them out of view.
        EXPECT_NEAR(g->rect.anchoredPosition.y, vertical ? 1.25f * screen.y : c.laidOut.y, 0.5f);
    }
}

TEST_F(MenuTest, SlideInWithSmoothZeroStaysOffScreenAndWithOneJumpsHome) {
    openMenu();
    // The two ends of the easing curve s² × (3 − 2s): zero gives a share of 0, so the panel never
    // leaves its start, and one gives a share of 1, the whole way in a single frame.
    for (float smooth : {0.0f, 1.0f}) {
        dl::GameObject* g = dl::createObject("panel");
        g->hasRect = true;
        g->setActive(false);
        auto* s = g->addComponent<UI_SlideIn>();
        s->slideType = SlideType::FromLeft;
        s->smooth = smooth;
        g->setActive(true);
        frames(1);
        EXPECT_FLOAT_EQ(g->rect.anchoredPosition.x, smooth == 0 ? -dl::Device::screenSize().x : 0);
    }
}

}  // namespace
}  // namespace menutest
