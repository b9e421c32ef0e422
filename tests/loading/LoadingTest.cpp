// The loading screens against the real scene manager: scenes built in code, the engine's clocks
// stepped frame by frame.
#include <gtest/gtest.h>

#include "loading/Loading.h"
#include "loading/LoadingFillBar.h"
#include "loading/LoadingScreenManager.h"
#include "loading/LoadingSplash.h"
#include "loading/SplashManager.h"
#include "platform/GameObject.h"
#include "platform/SceneManager.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "support/EngineFixture.h"

namespace {

using dl::GameObject;

class LoadingTest : public dl::test::EngineTest {
protected:
    LoadingTest() {
        // "From" is the scene being left, "To" the one loaded behind the bar.
        engine.scenes().add("From", [this] { if (buildFrom) buildFrom(); });
        engine.scenes().add("To", [] { dl::createObject("arrived"); });
    }

    dl::Slider* makeSlider(const char* name = "bar") {
        auto* s = dl::createObject(name)->addComponent<dl::Slider>();
        return s;
    }

    // A menu's loading screen: an inactive object carrying `Loading`, shown when a level is pressed.
    void buildMenuLoader() {
        buildFrom = [this] {
            bar = makeSlider();
            holder = dl::createObject("LoadingScreen");
            loading = holder->addComponent<Loading>();
            loading->sceneName = "To";
            loading->loadingSlider = bar;
            holder->setActive(false);
        };
        engine.scenes().loadNow("From");
    }

    void buildSplash() {
        buildFrom = [this] {
            bar = makeSlider();
            percent = dl::createObject("percent")->addComponent<dl::Text>();
            ad = dl::createObject("ad");
            splash = dl::createObject("Splash")->addComponent<LoadingSplash>();
            splash->sceneName = "To";
            splash->splasher = true;
            splash->loadingSlider = bar;
            splash->progressText = percent;
            splash->splashAd = ad;
        };
        engine.scenes().loadNow("From");
    }

    std::string scene() const { return dl::SceneManager::activeSceneName(); }

    std::function<void()> buildFrom;
    dl::Slider* bar = nullptr;
    dl::Text* percent = nullptr;
    GameObject* holder = nullptr;
    GameObject* ad = nullptr;
    Loading* loading = nullptr;
    LoadingSplash* splash = nullptr;
};

TEST_F(LoadingTest, MenuLoaderFillsItsBarInTenSecondsAndTheSceneTakesOverOnTheNextFrame) {
    buildMenuLoader();
    frames(30);
    EXPECT_FALSE(loading->asyncOperation) << "nothing loads before the screen is shown";
    holder->setActive(true);
    ASSERT_TRUE(loading->asyncOperation) << "a menu loader starts its load the moment it is enabled";
    EXPECT_FALSE(loading->asyncOperation->allowSceneActivation);
    EXPECT_FLOAT_EQ(bar->value(), 0);

    frames(300);  // half way: quadratic ease-out has covered three quarters
    EXPECT_NEAR(bar->value(), 0.75f, 1e-4);
    EXPECT_EQ(scene(), "From");
    frames(300);
    EXPECT_FLOAT_EQ(bar->value(), 1);
    EXPECT_TRUE(loading->loadStarted);
    EXPECT_EQ(scene(), "From") << "held until the finishing step has run";
    frames(1);
    EXPECT_EQ(scene(), "To");
    EXPECT_TRUE(dl::findObjectOfType<Loading>(true) == nullptr);
}

TEST_F(LoadingTest, TimeScaleZeroFreezesTheSplashBarAndItsPercentage) {
    buildSplash();
    frames(120);
    float v = bar->value();
    std::string shown = percent->text;
    EXPECT_GT(v, 0.3f);
    dl::Time::setTimeScale(0);
    frames(1200);
    EXPECT_FLOAT_EQ(bar->value(), v);
    EXPECT_EQ(percent->text, shown);
    EXPECT_EQ(scene(), "From");
    dl::Time::setTimeScale(1);
    seconds(9);
    EXPECT_EQ(scene(), "To");
}

TEST_F(LoadingTest, SplashStartsItsLoadAtStartAndLingersATenthOfASecondOnTheFullBar) {
    buildSplash();
    EXPECT_FALSE(splash->asyncOperation) << "the splash loads from its start step, not when enabled";
    frames(1);
    ASSERT_TRUE(splash->asyncOperation);
    frames(599);  // the timer completes on frame 600
    EXPECT_TRUE(splash->loadStarted);
    EXPECT_FALSE(ad->activeSelf()) << "the ad holder is hidden when the finishing step begins";
    EXPECT_EQ(percent->text, "100%");
    frames(5);
    EXPECT_EQ(scene(), "From");
    frames(2);
    EXPECT_EQ(scene(), "To");
}

TEST_F(LoadingTest, RestartLoadingRunsOnFromTheBarsValueAndLogsTheDuration) {
    buildSplash();
    frames(1);
    bar->setValue(0.4f);
    splash->RestartLoading(5);
    EXPECT_TRUE(logged("Loading Restarted5"));
    frames(1);
    EXPECT_GT(bar->value(), 0.4f);
    EXPECT_EQ(percent->text, "40%");  // counts on from 40%
    frames(29);  // a tenth of the time: 0.4 + 0.6 * 0.19
    EXPECT_NEAR(bar->value(), 0.514f, 1e-4);
    EXPECT_EQ(percent->text, "51%");
    frames(269);
    EXPECT_LT(bar->value(), 1);
    EXPECT_FALSE(splash->loadStarted);
    frames(1);
    EXPECT_FLOAT_EQ(bar->value(), 1);
    EXPECT_TRUE(splash->loadStarted);
    // The first timer was killed, not completed: nothing finishes twice and the restart may repeat.
    splash->RestartLoading(2.5f);
    EXPECT_TRUE(logged("Loading Restarted2.5"));
    seconds(1);
    EXPECT_EQ(scene(), "To");
}

TEST_F(LoadingTest, RestartLoadingWritesItsDurationAsAPlainDecimalHoweverSmallOrLarge) {
    buildSplash();
    frames(1);
    // The shortest decimal that reads back as the same float, never in exponent form.
    const std::pair<float, const char*> cases[] = {
        {0.0001f, "0.0001"}, {0.00002f, "0.00002"}, {1e7f, "10000000"}, {3.0f, "3"}, {0.1f, "0.1"}};
    for (auto [timer, text] : cases) {
        splash->RestartLoading(timer);
        EXPECT_TRUE(logged(std::string("Loading Restarted") + text)) << text;
    }
}

TEST_F(LoadingTest, SplashPercentageRoundsHalvesToEven) {
    buildSplash();
    for (auto [value, text] : std::vector<std::pair<float, std::string>>{{0.125f, "12%"}, {0.375f, "38%"}, {0.4f, "40%"}, {1, "100%"}}) {
        splash->showProgress(value);
        EXPECT_EQ(percent->text, text) << value;
        EXPECT_FLOAT_EQ(bar->value(), value);
    }
}

TEST_F(LoadingTest, LoadSceneRunsOnceAndLoadSceneManuallyLetsTheSceneInAtOnce) {
    buildMenuLoader();
    holder->setActive(true);
    frames(10);
    loading->LoadScene();
    loading->LoadScene();
    EXPECT_TRUE(loading->loadStarted);
    frames(1);
    EXPECT_EQ(scene(), "To");

    buildMenuLoader();
    loading->LoadSceneManually();  // no load yet: nothing to let in
    frames(2);
    EXPECT_EQ(scene(), "From");
    holder->setActive(true);
    loading->LoadSceneManually();
    frames(1);
    EXPECT_EQ(scene(), "To");
}

TEST_F(LoadingTest, AContinueControlAppearsOnceTheSceneHasLoadedAndLetsItInAtOnce) {
    dl::Button* button = nullptr;
    buildFrom = [&] {
        bar = makeSlider();
        holder = dl::createObject("LoadingScreen");
        loading = holder->addComponent<Loading>();
        loading->sceneName = "To";
        loading->loadingSlider = bar;
        GameObject* c = dl::createObject("Continue", holder);
        button = c->addComponent<dl::Button>();
        button->onClick.addListener([&] { loading->LoadSceneManually(); });
        loading->continueButton = c;
        holder->setActive(false);
    };
    engine.scenes().loadNow("From");
    GameObject* c = &button->gameObject();
    c->setActive(true);  // whatever the scene says, it waits for the load
    holder->setActive(true);
    EXPECT_FALSE(c->activeInHierarchy()) << "nothing to go on to before the scene has loaded";
    frames(1);
    ASSERT_GE(loading->asyncOperation->progress(), 0.9f);
    EXPECT_TRUE(c->activeInHierarchy());
    frames(60);
    EXPECT_EQ(scene(), "From") << "the bar alone still takes its ten seconds";
    EXPECT_LT(bar->value(), 1);
    ASSERT_TRUE(button->click());
    EXPECT_FALSE(c->activeSelf());
    frames(1);
    EXPECT_EQ(scene(), "To");
}

TEST_F(LoadingTest, FillBarStartsTheNextSceneOnTheStepThatReachesNinetyPercent) {
    buildFrom = [this] {
        bar = makeSlider();
        auto* f = dl::createObject("fill")->addComponent<LoadingFillBar>();
        f->slider = bar;
    };
    engine.scenes().loadNow("From");
    frames(1);  // start: step 0
    EXPECT_FLOAT_EQ(bar->value(), 0);
    seconds(2.6);  // steps 1..26 at 0.1 s each
    EXPECT_NEAR(bar->value(), 26.0f / 30.0f, 1e-5);
    EXPECT_EQ(scene(), "From");
    seconds(0.1);  // step 27 reaches 0.9 and loads with activation allowed
    EXPECT_EQ(scene(), "To");
}

TEST_F(LoadingTest, FillBarWithNoNextSceneSetsItsMaximumThreeSecondsAfterTheLastStep) {
    engine.scenes().loadNow("To");  // the last scene of the build order: nothing comes after it
    bar = makeSlider();
    bar->maxValue = 2;
    auto* f = dl::createObject("fill")->addComponent<LoadingFillBar>();
    f->slider = bar;
    frames(1);
    seconds(3.05);
    EXPECT_FLOAT_EQ(bar->value(), 2);
    EXPECT_TRUE(f->sceneLoaded);
    EXPECT_TRUE(logged("Scene '' couldn't be loaded because it has not been added to the build settings."));
    bar->setValue(0.5f);
    seconds(2.9);  // the last step's delay ends at 3.1 s, the bar is set to its maximum at 6.1 s
    EXPECT_FLOAT_EQ(bar->value(), 0.5f);
    seconds(0.2);
    EXPECT_FLOAT_EQ(bar->value(), 2);
}

TEST_F(LoadingTest, LoadingScreenManagerShowsTheProgressScaledToReadyAndTakesOver) {
    buildFrom = [this] {
        bar = makeSlider();
        percent = dl::createObject("text")->addComponent<dl::Text>();
        auto* m = dl::createObject("manager")->addComponent<LoadingScreenManager>();
        m->LoadingSlider = bar;
        m->ProgressText = percent;
    };
    engine.scenes().loadNow("From");
    auto* m = dl::findObjectOfType<LoadingScreenManager>();
    m->showProgress(0.45f);
    EXPECT_FLOAT_EQ(bar->value(), 0.5f);
    EXPECT_EQ(percent->text, "50%");
    m->showProgress(0.95f);
    EXPECT_EQ(percent->text, "100%");
    frames(1);  // start: the load reports 0.9 at once, so the scene comes in at the end of the frame
    EXPECT_EQ(scene(), "To");
}

TEST_F(LoadingTest, SplashReadMoreOpensThePrivacyPage) {
    auto* s = dl::createObject("splash")->addComponent<SplashManager>();
    s->privacyUrl = "https://dustline.example.org/privacy";
    s->ReadMore();
    EXPECT_TRUE(logged("Open URL: https://dustline.example.org/privacy"));
}

}  // namespace
