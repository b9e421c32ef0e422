// The bike on the menu's backdrop stand, in the real menu scene: which bike a stored selection
// shows, falling back with one log line for a bad one, following the garage and making way for it.
#include "menu/MenuBikeStand.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/render/SkyPass.h"
#include "menu/BikeSelection.h"
#include "menu/MenuFixture.h"
#include "platform/Prefs.h"
#include "platform/Rendering.h"
#include "platform/Terrain.h"

namespace menutest {
namespace {

class BikeStandTest : public MenuTest {
protected:
    void openWith(int selected) {
        dl::Prefs::setInt("Selected", selected);
        openMenu();
        stand = component<MenuBikeStand>();
    }
    // Which of the stand's bikes are active, as "010000".
    std::string active() {
        std::string s;
        for (auto& b : stand->bikes) s += b && b->activeSelf() ? '1' : '0';
        return s;
    }
    int countLogged(const std::string& text) {
        int n = 0;
        dl::Log::Entry e;
        for (uint64_t i = engine().log().firstKept(); i < engine().log().size(); ++i)
            if (engine().log().get(i, e) && e.text == text) ++n;
        return n;
    }
    MenuBikeStand* stand = nullptr;
};

TEST_F(BikeStandTest, ShowsTheStoredBikeAndFallsBackToTheFirstWithOneLogLine) {
    struct Case {
        int selected, shown;
        const char* active;
        bool bad;
    };
    const Case cases[] = {
        {0, 0, "100000", false}, {3, 3, "000100", false}, {5, 5, "000001", false},
        {6, 0, "100000", true},  {-1, 0, "100000", true}, {1000, 0, "100000", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("Selected " + std::to_string(c.selected));
        openWith(c.selected);
        ASSERT_NE(stand, nullptr);
        ASSERT_EQ(stand->bikes.size(), 6u);
        frames(30);  // the stored value stays bad: still one line, not one a frame
        EXPECT_EQ(stand->shownBike(), c.shown);
        EXPECT_EQ(active(), c.active);
        std::string line = "MenuBikeStand: no bike " + std::to_string(c.selected) + " among the 6 on the stand, showing the first";
        EXPECT_EQ(countLogged(line), c.bad ? 1 : 0);
        restart();
    }
}

TEST_F(BikeStandTest, MakesWayForTheGarageAndComesBackWithTheBikeChosenThere) {
    openWith(0);
    ASSERT_TRUE(press("MenuCanvas/Menu_Panel/Play"));
    frames(1);
    EXPECT_EQ(stand->shownBike(), -1) << "the garage shows its own model";
    EXPECT_EQ(active(), "000000");
    ASSERT_TRUE(press("MenuCanvas/Bike_Select/Next"));
    ASSERT_TRUE(press("MenuCanvas/Bike_Select/Next"));
    frames(1);
    EXPECT_EQ(active(), "000000");
    ASSERT_TRUE(press("MenuCanvas/Bike_Select/Back"));
    frames(1);
    EXPECT_EQ(stand->shownBike(), 2);
    EXPECT_EQ(active(), "001000");
    // A choice stored from elsewhere (a script, another panel) shows on the next frame too.
    dl::Prefs::setInt("Selected", 4);
    frames(1);
    EXPECT_EQ(active(), "000010");
}

// Put together as the race puts a bike together: the object on the ground, its body model (whose
// middle is its origin) 0.6 up, so the wheels touch the ground rather than sink into it.
TEST_F(BikeStandTest, EachBikeIsTheGaragesOwnStandingOnTheGround) {
    openWith(0);
    auto* garage = component<BikeSelection>();
    ASSERT_EQ(stand->bikes.size(), garage->bikeData.size());
    for (size_t i = 0; i < stand->bikes.size(); ++i) {
        SCOPED_TRACE("bike " + std::to_string(i));
        dl::GameObject* bike = stand->bikes[i].get();
        dl::GameObject* shown = garage->bikeData[i].Bike.get();
        ASSERT_NE(bike, nullptr);
        ASSERT_NE(shown, nullptr);
        dl::GameObject* body = bike->findChild("Body");
        ASSERT_NE(body, nullptr);
        auto* r = body->getComponent<dl::Renderer>();
        auto* g = shown->getComponent<dl::Renderer>();
        ASSERT_NE(r, nullptr);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(r->mesh, g->mesh);
        EXPECT_EQ(r->sharedMaterials, g->sharedMaterials);
        dl::Vec3 at = bike->position();
        dl::Terrain* ground = dl::Terrain::activeAt(at);
        ASSERT_NE(ground, nullptr) << "the stand stands on the backdrop's ground";
        EXPECT_NEAR(at.y, ground->sampleHeight(at), 0.02f);
        EXPECT_NEAR(body->position().y - at.y, 0.6f, 1e-4f);
    }
}

// The backdrop's sky replaces the light the garage had; its sun must shine from where that light
// did, as strongly, or the garage's bikes change their look.
TEST_F(BikeStandTest, TheBackdropsSunIsTheGaragesLight) {
    openWith(0);
    auto* light = get<dl::Light>("ShowroomLight");
    auto* sky = get<dl::Sky>("MenuBackdrop");
    ASSERT_NE(light, nullptr);
    ASSERT_NE(sky, nullptr);
    dl::render::SkyLook look = dl::render::skyLook(*sky, 0);
    dl::Vec3 towardsLight = light->gameObject().forward() * -1.0f;
    EXPECT_GT(look.sunDir.dot(towardsLight), 0.999f);
    EXPECT_NEAR(look.sunColor.r, light->color.r * light->intensity, 0.03f);
    EXPECT_NEAR(look.sunColor.g, light->color.g * light->intensity, 0.03f);
    EXPECT_NEAR(look.sunColor.b, light->color.b * light->intensity, 0.03f);
}

TEST(BikeStandChoice, AStandWithoutBikesShowsNone) {
    EXPECT_EQ(MenuBikeStand::bikeFor(0, 0), -1);
    EXPECT_EQ(MenuBikeStand::bikeFor(2, 3), 2);
    EXPECT_EQ(MenuBikeStand::bikeFor(3, 3), 0);
}

// The backdrop is written by a tool from its seed: the stored file is what the tool makes now.
TEST(MenuBackdropDataTest, TheSceneFileIsUpToDateWithItsTool) {
    if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    std::filesystem::path tool = std::filesystem::path(DL_TEST_DIR).parent_path() / "tools" / "gen_menu_backdrop.py";
    ASSERT_TRUE(std::filesystem::exists(tool)) << tool;
    std::string cmd = "python3 '" + tool.string() + "' --check > /dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "run tools/gen_menu_backdrop.py";
}

}  // namespace
}  // namespace menutest
