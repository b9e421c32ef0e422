// The keys on every panel of the real menu, laid out as the window lays it out: the first Tab
// rings the panel's main control, Enter with nothing focused presses it, and Escape goes back
// from every panel that has a back control, whatever that control is named.
#include <functional>

#include "engine/render/UiInput.h"
#include "engine/render/UiLayout.h"
#include "menu/MenuFixture.h"
#include "platform/Prefs.h"

namespace menutest {
namespace {

class MenuKeysTest : public MenuTest {
protected:
    bool key(dl::Key k, dl::render::UiInput& in) {
        dl::render::UiLayout l;
        l.build(engine().world(), dl::render::makeCanvas(1280, 720));
        bool used = in.keyDown(l, k, false, true);
        frames(1);
        return used;
    }
    std::string focusedPath(const dl::render::UiInput& in) {
        std::string path;
        for (const dl::GameObject* g = in.selected(); g; g = g->parent()) path = g->name + (path.empty() ? "" : "/" + path);
        return path;
    }
};

TEST_F(MenuKeysTest, EachPanelStartsAtItsMainControlAndEscapeLeavesIt) {
    dl::Prefs::setInt("coin", 0);
    openMenu();
    struct Case {
        const char* panel;
        std::function<void()> open;
        const char* first;  // what the first Tab rings
        const char* after;  // what Escape leads back to (empty: the panel has no back control)
    };
    const std::string menu = "MenuCanvas/Menu_Panel";
    const Case cases[] = {
        {"Menu_Panel", [] {}, "MenuCanvas/Menu_Panel/Play", ""},
        {"Setting_Panel", [&] { press(menu + "/Settings"); }, "", "Menu_Panel"},
        {"Exit_Panel", [&] { press(menu + "/Exit"); }, "MenuCanvas/Exit_Panel/No", "Menu_Panel"},
        {"PlayerName_Panel", [&] { press(menu + "/Profile"); }, "MenuCanvas/PlayerName_Panel/NameField", "Menu_Panel"},
        {"Reward_Canvas", [&] { press(menu + "/DailyReward"); }, "", "Menu_Panel"},
        {"Bike_Select", [&] { press(menu + "/Play"); }, "MenuCanvas/Bike_Select/Select", "Menu_Panel"},
        {"ModeSelection", [&] { press(menu + "/Play"); press("MenuCanvas/Bike_Select/Select"); }, "MenuCanvas/ModeSelection/Race",
         "Menu_Panel"},
        {"LevelSelection", [&] { press(menu + "/Play"); press("MenuCanvas/Bike_Select/Select"); press("MenuCanvas/ModeSelection/Race"); },
         "MenuCanvas/LevelSelection/Play", "Menu_Panel"},
        {"ArenaPanel", [&] { press(menu + "/Play"); press("MenuCanvas/Bike_Select/Select"); press("MenuCanvas/ModeSelection/Arena"); },
         "MenuCanvas/ArenaPanel/Start", "Menu_Panel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        ui()->OnClickBack();
        frames(1);
        c.open();
        frames(90);  // slid in and settled
        const std::string panel = std::string("MenuCanvas/") + c.panel;
        ASSERT_TRUE(shown(panel));
        dl::render::UiInput in;
        ASSERT_TRUE(key(dl::Key::Tab, in));
        if (*c.first) {
            EXPECT_EQ(focusedPath(in), c.first);
        }
        if (!*c.after) continue;
        EXPECT_TRUE(key(dl::Key::Escape, in));
        EXPECT_FALSE(shown(panel));
        EXPECT_TRUE(shown(std::string("MenuCanvas/") + c.after));
    }

    // Enter with nothing focused presses the main control: Play opens the garage.
    ui()->OnClickBack();
    frames(1);
    dl::render::UiInput in;
    EXPECT_TRUE(key(dl::Key::Return, in));
    EXPECT_TRUE(shown("MenuCanvas/Bike_Select"));
}

}  // namespace
}  // namespace menutest
