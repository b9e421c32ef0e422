// One run of the whole game as a new player plays it: splash, profile name, Play, garage, mode and
// level, then the loading screen into the race scene.
#include <functional>

#include "menu/MenuFixture.h"
#include "platform/Prefs.h"
#include "platform/SceneManager.h"
#include "services/LocalServices.h"

namespace menutest {
namespace {

class MenuFlowTest : public GameTest {
protected:
    // Runs frames until `done` holds, testing before each frame; false after `timeout` seconds.
    bool runUntil(const std::function<bool()>& done, double timeout) {
        for (int i = 0; i < static_cast<int>(timeout * 60); ++i) {
            if (done()) return true;
            frames(1);
        }
        return done();
    }
    std::string scene() { return dl::SceneManager::activeSceneName(); }
};

TEST_F(MenuFlowTest, FromTheSplashThroughTheMenuIntoTheRace) {
    ASSERT_TRUE(app->loadFirstScene());
    EXPECT_EQ(scene(), "Splash");
    ASSERT_TRUE(runUntil([&] { return scene() == "MainMenu"; }, 30)) << "the splash bar hands over to the menu";

    frames(1);
    ASSERT_TRUE(shown("MenuCanvas/PlayerName_Panel"));
    get<dl::InputField>("MenuCanvas/PlayerName_Panel/NameField")->typeText("Rider");
    ASSERT_TRUE(press("MenuCanvas/PlayerName_Panel/Login"));
    ASSERT_TRUE(press("MenuCanvas/Menu_Panel/Play"));
    frames(1);
    ASSERT_TRUE(press("MenuCanvas/Bike_Select/Select"));
    frames(1);
    ASSERT_TRUE(press("MenuCanvas/ModeSelection/Race"));
    frames(1);
    ASSERT_TRUE(press("MenuCanvas/LevelSelection/Scroll View/Viewport/Content/Level01"));
    EXPECT_TRUE(shown("MenuCanvas/LoadingScreen"));

    EXPECT_EQ(dl::Prefs::getString("PlayerName"), "Rider");
    EXPECT_EQ(dl::Prefs::getInt("Selected"), 0);
    EXPECT_EQ(dl::Prefs::getInt("GameMode"), 1);
    EXPECT_EQ(dl::Prefs::getInt("CurrentLvlIndex", -1), 0);
    auto e = events();
    for (const char* want : {"menu_screen", "bike_selection_screen", "play_btn_click", "mode_screen", "race_mode",
                             "level_selection_screen", "select_race_levelno_1"})
        EXPECT_NE(std::find(e.begin(), e.end(), want), e.end()) << want;

    if (engine().scenes().has("GamePlayOffRoad")) {
        // The loading screen holds the race scene until its 10-second bar is full.
        seconds(9.5);
        EXPECT_EQ(scene(), "MainMenu");
        EXPECT_TRUE(runUntil([&] { return scene() == "GamePlayOffRoad"; }, 30));
    } else {
        // Without the race scene in this build the loader still asked for it by name.
        EXPECT_TRUE(logged("Scene 'GamePlayOffRoad' couldn't be loaded because it has not been added to the build settings."));
        seconds(12);
        EXPECT_EQ(scene(), "MainMenu");
    }
}

// Offline play chosen on the no-internet panel over the name panel of a first start is what the
// settings, already set up by then, show.
TEST_F(MenuFlowTest, PlayOfflineOnTheNoInternetPanelIsTheSettingsOfflinePlay) {
    ASSERT_TRUE(app->loadFirstScene());
    ASSERT_TRUE(runUntil([&] { return scene() == "MainMenu"; }, 30));
    frames(1);
    ASSERT_TRUE(shown("MenuCanvas/PlayerName_Panel"));
    app->localServices().setNetwork(false);
    dl::GameObject* offline = nullptr;
    ASSERT_TRUE(runUntil([&] {
        for (dl::GameObject* r : engine().world().persistentRoots())
            if (r->name == "AdsManager")
                if (dl::GameObject* p = r->findChild("NoInternetPanel"); p && p->activeInHierarchy()) offline = p->findChild("PlayOffline");
        return offline != nullptr;
    }, 12));
    ASSERT_TRUE(offline->getComponent<dl::Button>()->click());
    ASSERT_TRUE(press("MenuCanvas/PlayerName_Panel/Guest"));
    ASSERT_TRUE(press("MenuCanvas/Menu_Panel/Settings"));
    ASSERT_TRUE(press("MenuCanvas/Setting_Panel/OnlineTab"));
    frames(1);
    EXPECT_TRUE(get<dl::Toggle>("MenuCanvas/Setting_Panel/OnlinePage/OfflinePlay")->isOn());
    EXPECT_EQ(dl::Prefs::getInt("OfflinePlay"), 1);
}

TEST_F(MenuFlowTest, RewardedAdsDoubleTheDailyPrizeAndPayFreeCoins) {
    dl::Prefs::setInt("FirstTime", 0);
    dl::Prefs::setString("PlayerName", "Ana");
    ASSERT_TRUE(app->loadFirstScene());
    ASSERT_TRUE(runUntil([&] { return scene() == "MainMenu"; }, 30));
    if (!dl::findObjectOfType(*dl::Registry::get().find("AdsManager"), true)) GTEST_SKIP() << "this build has no ads coordinator";
    seconds(10);  // the splash interstitial is watched to its end first
    ASSERT_TRUE(press("MenuCanvas/Menu_Panel/DailyReward"));
    ASSERT_TRUE(press("MenuCanvas/Reward_Canvas/Claim"));
    int prize = dl::Prefs::getInt("current_reward");
    ASSERT_GT(prize, 0);
    ASSERT_TRUE(press("MenuCanvas/RewardResult/Double"));
    EXPECT_TRUE(runUntil([&] { return dl::Prefs::getInt("coin") == 2 * prize; }, 60)) << "coins: " << dl::Prefs::getInt("coin");
    EXPECT_FALSE(find("MenuCanvas/RewardResult")->activeSelf());

    ui()->WatchAdToWinCoins();
    EXPECT_TRUE(runUntil([&] { return dl::Prefs::getInt("coin") == 2 * prize + 250; }, 60)) << "coins: " << dl::Prefs::getInt("coin");
    seconds(10);
    EXPECT_EQ(dl::Prefs::getInt("coin"), 2 * prize + 250) << "each earned reward pays once";
}

}  // namespace
}  // namespace menutest
