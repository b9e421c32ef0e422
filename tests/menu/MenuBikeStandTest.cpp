// The bike on the menu's backdrop stand, in the real menu scene: which bike a stored selection
// shows, falling back with one log line for a bad one, following the garage and making way for it.
#include "menu/MenuBikeStand.h"

#include <string>

#include "menu/MenuFixture.h"
#include "platform/Prefs.h"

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

TEST(BikeStandChoice, AStandWithoutBikesShowsNone) {
    EXPECT_EQ(MenuBikeStand::bikeFor(0, 0), -1);
    EXPECT_EQ(MenuBikeStand::bikeFor(2, 3), 2);
    EXPECT_EQ(MenuBikeStand::bikeFor(3, 3), 0);
}

}  // namespace
}  // namespace menutest
