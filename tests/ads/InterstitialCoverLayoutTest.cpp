// The interstitial cover over a race start: its "Ad coming up..." notice sits on its own dark
// backing, clear of the race's 3-2-1 countdown, at both window sizes.
#include <gtest/gtest.h>

#include <string>

#include "ads/AdsManager.h"
#include "content/GameApp.h"
#include "core/FirebaseInit.h"
#include "engine/core/Engine.h"
#include "engine/scene/Scenes.h"
#include "engine/render/UiLayout.h"
#include "game/GameManager.h"
#include "platform/Prefs.h"
#include "platform/UI.h"
#include "support/TempDir.h"

namespace dl::test {
namespace {

// The test opens the whole game, raises the race countdown and the ad notice together by hand, and
// compares their rectangles in a layout built for each window size. No ad is requested. The splash
// scene has to load before the race, since the coordinator and its cover come from there and stay
// alive into the next scene.
TEST(InterstitialCoverLayoutTest, TheNoticeReadsOnItsOwnBackingClearOfTheRaceCountdown) {
    // Declared before the game and so destroyed after it: the directory outlives everything that
    // uses it.
    TempDir tmp("dustline-cover");
    GameApp game;
    LaunchOptions o;
    o.dataDir = tmp.path();
    o.echoLog = false;
    std::string message;
    ASSERT_TRUE(game.open(o, &message)) << message;
    Engine& e = game.engine();
    ASSERT_TRUE(game.loadFirstScene());  // the splash, where the coordinator and its cover live
    Prefs::setInt("GameMode", 1);
    Prefs::setInt("CurrentLvlIndex", 0);
    ASSERT_TRUE(e.scenes().loadNow("GamePlayOffRoad"));
    e.runFrames(2);
    ASSERT_TRUE(AdsManager::Instance && GameManager::Instance);
    Text* countdown = GameManager::Instance->countdownText.get();
    ASSERT_TRUE(countdown);
    countdown->gameObject().setActive(true);
    countdown->text = "3";

    GameObject* cover = AdsManager::Instance->interstitialScreen.get();
    ASSERT_TRUE(cover && cover->child(0));
    cover->setActive(true);
    cover->getComponent<AlphaGroup>()->alpha = 1;
    GameObject* notice = cover->child(0);
    notice->setActive(true);
    // The text may sit on a child of the notice or on the notice itself; both shapes are accepted.
    GameObject* label = notice->childCount() ? notice->child(0) : notice;
    ASSERT_TRUE(label->getComponent<Text>());

    for (auto [w, h] : {std::pair{1280.0f, 720.0f}, std::pair{1920.0f, 1080.0f}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(w)));
        render::UiLayout layout;
        layout.build(e.world(), render::makeCanvas(w, h));
        int c = layout.indexOf(&countdown->gameObject()), n = layout.indexOf(notice), t = layout.indexOf(label);
        // A negative index means the object has no node, so these checks must precede the casts to
        // size_t.
        ASSERT_GE(c, 0);
        ASSERT_GE(n, 0);
        ASSERT_GE(t, 0);
        const render::UiRect& countdownBox = layout.nodes()[static_cast<size_t>(c)].rect;
        const render::UiRect& text = layout.nodes()[static_cast<size_t>(t)].rect;
        EXPECT_TRUE(countdownBox.intersect(text).empty()) << "the notice prints over the countdown";
        const render::UiNode& backing = layout.nodes()[static_cast<size_t>(n)];
        ASSERT_TRUE(backing.image) << "the notice has no backing of its own";
        // The opacity seen is the product of both alphas: 0.9 * 1 passes, 0.9 * 0.8 = 0.72 does
        // not.
        EXPECT_GE(backing.image->color.a * backing.alpha, 0.8f);
        EXPECT_FALSE(backing.rect.intersect(text).empty());
        EXPECT_GE(text.x0, backing.rect.x0);
        EXPECT_LE(text.x1, backing.rect.x1);
        EXPECT_GE(text.y0, 0);
        EXPECT_LE(text.y1, h);
    }
    // This static flag outlives the game and would carry over into later tests in the same
    // process.
    FirebaseInit::isFirebaseReady = false;
}

}  // namespace
}  // namespace dl::test
