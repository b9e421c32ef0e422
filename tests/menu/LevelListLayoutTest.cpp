// The level list as the window lays it out: in every mode the buttons a player is offered are
// drawn whole inside the list's viewport and take the click at their centre, at the window sizes
// we ship for, with and without a banner's strip. A list that does not scroll must show all its
// buttons at once; the scrolling race list must bring each one fully into view somewhere along
// its scrollbar.
#include <string>
#include <vector>

#include "engine/render/UiLayout.h"
#include "engine/render/UiReport.h"
#include "menu/LevelLockUnlock.h"
#include "menu/MenuFixture.h"
#include "platform/Prefs.h"

namespace menutest {
namespace {

using dl::render::UiLayout;
using dl::render::UiRect;

struct Screen {
    float w, h, bottom;  // window pixels; a banner's strip at the bottom
};
const Screen kScreens[] = {{1280, 720, 0}, {1920, 1080, 0}, {1280, 720, 144}};

std::string describe(const UiRect& r) {
    return "(" + std::to_string(static_cast<int>(r.x0)) + ", " + std::to_string(static_cast<int>(r.y0)) + ")-(" +
           std::to_string(static_cast<int>(r.x1)) + ", " + std::to_string(static_cast<int>(r.y1)) + ")";
}

bool inside(const UiRect& inner, const UiRect& outer) {
    const float e = 0.5f;
    return inner.x0 >= outer.x0 - e && inner.y0 >= outer.y0 - e && inner.x1 <= outer.x1 + e && inner.y1 <= outer.y1 + e;
}

class LevelListLayoutTest : public MenuTest {
protected:
    void openList(int modeNumber) {
        openMenu();
        list = component<LevelLockUnlock>();
        ui()->OnClickBack();
        ui()->SwitchMode(modeNumber);
        frames(30);  // panels that slide in have arrived
    }
    std::vector<dl::GameObject*> shownButtons() {
        std::vector<dl::GameObject*> out;
        for (auto& b : list->Levels_Buttons)
            if (b && b->activeInHierarchy()) out.push_back(b.get());
        return out;
    }
    // Empty when the button is drawn whole inside the viewport and the window and a click at its
    // centre reaches it; otherwise what is wrong.
    std::string whyNotReachable(const UiLayout& l, dl::GameObject* b) {
        int i = l.indexOf(b);
        if (i < 0) return "not laid out";
        const dl::render::UiNode& n = l.nodes()[i];
        const UiRect window{0, 0, l.canvas().windowW, l.canvas().windowH};
        if (!inside(n.rect, n.clip) || !inside(n.rect, window))
            return "drawn at " + describe(n.rect) + ", clipped to " + describe(n.clip.intersect(window));
        for (const auto& c : dl::render::reachableControls(l, {}))
            if (c.path.size() >= b->name.size() && c.path.compare(c.path.size() - b->name.size(), b->name.size(), b->name) == 0 &&
                inside(n.rect, c.rect))
                return "";
        return "at " + describe(n.rect) + " something else takes the click at its centre";
    }
    UiLayout layout(const Screen& s) {
        UiLayout l;
        l.build(engine().world(), dl::render::makeCanvas(s.w, s.h, 0, s.bottom));
        return l;
    }

    LevelLockUnlock* list = nullptr;
};

// Stunt and challenge do not scroll: every button they offer is in view at once.
TEST_F(LevelListLayoutTest, ListsWithoutScrollingShowEveryButtonAtOnce) {
    struct Case {
        int modeNumber;
        const char* highKey;
        int high;
        size_t shown;
    };
    for (const Case& c : {Case{2, "HighStuntLevelSelected", 0, 10}, Case{2, "HighStuntLevelSelected", 3, 10},
                          Case{4, "HighChallengeLevelSelected", 0, 7}, Case{4, "HighChallengeLevelSelected", 9, 7}}) {
        dl::Prefs::setInt(c.highKey, c.high);
        openList(c.modeNumber);
        ASSERT_FALSE(list->m_LevelsScrollveiw->enabled());
        auto buttons = shownButtons();
        ASSERT_EQ(buttons.size(), c.shown) << "mode " << c.modeNumber;
        for (const Screen& s : kScreens) {
            UiLayout l = layout(s);
            for (dl::GameObject* b : buttons)
                EXPECT_EQ(whyNotReachable(l, b), "") << "mode " << c.modeNumber << ", " << b->name << " at " << s.w << "x" << s.h
                                                     << " with a " << s.bottom << " px strip";
        }
    }
}

// Race scrolls: level 1 is in view as the list opens, and each of its 13 buttons comes fully
// into view at some place along the scrollbar.
TEST_F(LevelListLayoutTest, TheRaceListBringsEveryButtonIntoViewAlongItsScrollbar) {
    dl::Prefs::setInt("HighSelected", 4);
    openList(1);
    ASSERT_TRUE(list->m_LevelsScrollveiw->enabled());
    auto buttons = shownButtons();
    ASSERT_EQ(buttons.size(), 13u);
    for (const Screen& s : kScreens) {
        list->horizontalScrollbar->setValue(0);
        EXPECT_EQ(whyNotReachable(layout(s), buttons[0]), "") << s.w << "x" << s.h << " as the list opens";
        std::vector<bool> seen(buttons.size(), false);
        for (int step = 0; step <= 50; ++step) {
            list->horizontalScrollbar->setValue(step / 50.0f);
            UiLayout l = layout(s);
            for (size_t i = 0; i < buttons.size(); ++i)
                if (whyNotReachable(l, buttons[i]).empty()) seen[i] = true;
        }
        for (size_t i = 0; i < buttons.size(); ++i)
            EXPECT_TRUE(seen[i]) << buttons[i]->name << " never fully in view at " << s.w << "x" << s.h << " with a " << s.bottom
                                 << " px strip";
    }
}

// The race list's row is as wide as its buttons with the same margin at either end: where the
// window has room for it (the menu's banner strip makes the canvas wider than it is tall), all 13
// show whole as the list opens; where it scrolls, its end brings the last button in as clear of
// the edge as the first one starts.
TEST_F(LevelListLayoutTest, TheRaceListEndsAsClearOfTheEdgeAsItStarts) {
    openList(1);
    auto buttons = shownButtons();
    ASSERT_EQ(buttons.size(), 13u);
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(std::to_string(static_cast<int>(s.w)) + "x" + std::to_string(static_cast<int>(s.h)) + " with a " +
                     std::to_string(static_cast<int>(s.bottom)) + " px strip");
        list->horizontalScrollbar->setValue(0);
        UiLayout start = layout(s);
        const dl::render::UiNode& first = start.nodes()[start.indexOf(buttons.front())];
        float margin = first.rect.x0 - first.clip.x0;
        EXPECT_GT(margin, 4) << "the first button starts clear of the edge";
        if (s.bottom > 0)
            for (dl::GameObject* b : buttons) EXPECT_EQ(whyNotReachable(start, b), "") << b->name << " as the list opens";
        list->horizontalScrollbar->setValue(1);
        UiLayout end = layout(s);
        const dl::render::UiNode& last = end.nodes()[end.indexOf(buttons.back())];
        EXPECT_NEAR(last.clip.x1 - last.rect.x1, margin, 1.5f) << "the last button at the row's end, drawn at " << describe(last.rect);
    }
}

}  // namespace
}  // namespace menutest
