#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/World.h"
#include "engine/render/UiLayout.h"

namespace dl::render {
namespace {

// The size is added to the span between the anchors, so a zero size fills that span and a negative
// one leaves a margin. With equal anchors the span is zero and the size is the rectangle's own. A
// null parent makes a root.
GameObject* rectObject(const char* name, GameObject* parent, Vec2 aMin, Vec2 aMax, Vec2 pivot, Vec2 pos, Vec2 size) {
    GameObject* g = createObject(name, parent);
    g->hasRect = true;
    g->rect = {aMin, aMax, pivot, pos, size};
    return g;
}
GameObject* centred(const char* name, GameObject* parent, Vec2 pos, Vec2 size) {
    return rectObject(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
}

// An object without a node fails the test but yields an empty rectangle, so the node list is not
// indexed with -1.
UiRect rectOf(const UiLayout& l, const GameObject* g) {
    int i = l.indexOf(g);
    EXPECT_GE(i, 0);
    return i >= 0 ? l.nodes()[i].rect : UiRect{};
}

void expectRect(const UiRect& r, float x0, float y0, float x1, float y1) {
    EXPECT_NEAR(r.x0, x0, 0.01f);
    EXPECT_NEAR(r.y0, y0, 0.01f);
    EXPECT_NEAR(r.x1, x1, 0.01f);
    EXPECT_NEAR(r.y1, y1, 0.01f);
}

// The scale is the smaller of w/1280 and h/720, and the canvas size is the window divided by it.
// For 1280×1024 that is min(1, 1.42) = 1, so the width stays 1280 and the height grows to 1024.
TEST(UiLayout, CanvasScalesToFitAndStretchesToTheWindowShape) {
    struct Case {
        float w, h, scale, width, height;
    } cases[] = {{1280, 720, 1, 1280, 720}, {640, 360, 0.5f, 1280, 720}, {1920, 720, 1, 1920, 720}, {1280, 1024, 1, 1280, 1024},
                 {2560, 1440, 2, 1280, 720}};
    for (const Case& c : cases) {
        UiCanvas cv = makeCanvas(c.w, c.h);
        EXPECT_FLOAT_EQ(cv.scale, c.scale);
        EXPECT_FLOAT_EQ(cv.width, c.width);
        EXPECT_FLOAT_EQ(cv.height, c.height);
    }
}

// The margin case spans 1280×720 and adds (-40, -20), giving 1240×700 centred: 20..1260 by
// 10..710. In the half-size window the offset (100, 50) becomes 50 right and 25 up from (320,
// 180), so the centre is (370, 155) and the size 100×50.
TEST(UiLayout, AnchorsPivotsAndOffsetsPlaceRectangles) {
    struct Case {
        const char* name;
        RectData rect;
        float window[2];
        UiRect expect;
    } cases[] = {
        {"centred 200×100", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}}, {1280, 720}, {540, 310, 740, 410}},
        {"moved up and right", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {200, 100}}, {1280, 720}, {640, 260, 840, 360}},
        {"top-left corner, pivot top-left", {{0, 1}, {0, 1}, {0, 1}, {20, -10}, {100, 40}}, {1280, 720}, {20, 10, 120, 50}},
        {"bottom-right, pivot bottom-right", {{1, 0}, {1, 0}, {1, 0}, {-10, 10}, {50, 50}}, {1280, 720}, {1220, 660, 1270, 710}},
        {"stretched full screen with a margin", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}}, {1280, 720}, {20, 10, 1260, 710}},
        {"top bar stretched across", {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 80}}, {1280, 720}, {0, 0, 1280, 80}},
        {"half-size window halves everything", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {200, 100}}, {640, 360}, {320, 130, 420, 180}},
        {"wide window keeps a right-anchored button at the edge", {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {0, 0}, {100, 100}}, {1920, 720}, {1820, 310, 1920, 410}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case keeps the rectangles of earlier cases out of this world.
        Engine e;
        GameObject* g = createObject("R");
        g->hasRect = true;
        g->rect = c.rect;
        UiLayout l;
        l.build(e.world(), makeCanvas(c.window[0], c.window[1]));
        UiRect r = rectOf(l, g);
        expectRect(r, c.expect.x0, c.expect.y0, c.expect.x1, c.expect.y1);
    }
}

TEST(UiLayout, ChildrenLayOutInTheirParentAndFollowItsScale) {
    Engine e;
    GameObject* panel = centred("Panel", nullptr, {0, 0}, {400, 200});
    // Spans the left half of the panel at full height: 0.5 × 400 = 200 wide, from 440 to 640.
    GameObject* fill = rectObject("Fill", panel, {0, 0}, {0.5f, 1}, {0, 0.5f}, {0, 0}, {0, 0});
    GameObject* button = centred("Button", panel, {0, -50}, {100, 40});
    GameObject* plain = createObject("Folder", panel);  // no rectangle: its children use the panel's
    GameObject* deep = rectObject("Deep", plain, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {10, 10});
    UiLayout l;
    l.build(e.world(), makeCanvas(1280, 720));
    expectRect(rectOf(l, panel), 440, 260, 840, 460);
    expectRect(rectOf(l, fill), 440, 260, 640, 460);
    expectRect(rectOf(l, button), 590, 390, 690, 430);
    expectRect(rectOf(l, deep), 440, 450, 450, 460);
    // The parent index skips the folder, which has no node, and names the nearest laid-out
    // ancestor.
    EXPECT_EQ(l.nodes()[l.indexOf(deep)].parent, l.indexOf(panel));
    EXPECT_EQ(l.indexOf(plain), -1);

    // A punch tween on the panel grows it about its pivot, children included.
    panel->localScale = {1.5f, 1.5f, 1};
    l.build(e.world(), makeCanvas(1280, 720));
    expectRect(rectOf(l, panel), 340, 210, 940, 510);
    // The offset scales along with the size: 50 below the centre becomes 75, so the button is
    // centred at y 435 and measures 150×60.
    expectRect(rectOf(l, button), 565, 405, 715, 465);

    // Inactive objects and their children are not laid out.
    panel->setActive(false);
    l.build(e.world(), makeCanvas(1280, 720));
    EXPECT_TRUE(l.nodes().empty());
}

TEST(UiLayout, AlphaGroupsMultiplyDown) {
    Engine e;
    GameObject* panel = centred("Panel", nullptr, {0, 0}, {400, 200});
    panel->addComponent<AlphaGroup>()->alpha = 0.5f;
    GameObject* inner = centred("Inner", panel, {0, 0}, {100, 100});
    inner->addComponent<AlphaGroup>()->alpha = 0.5f;
    GameObject* leaf = centred("Leaf", inner, {0, 0}, {10, 10});
    auto* off = leaf->addComponent<AlphaGroup>();
    off->alpha = 0;
    off->setEnabled(false);  // a disabled group has no effect
    UiLayout l;
    l.build(e.world(), makeCanvas(1280, 720));
    // 0.5 × 0.5 = 0.25. The leaf's own group has alpha 0, so counting it would give 0.
    EXPECT_FLOAT_EQ(l.nodes()[l.indexOf(leaf)].alpha, 0.25f);
}

TEST(UiLayout, PointerHitsTheTopmostImageOrWidgetButNeverALabel) {
    Engine e;
    GameObject* back = centred("Back", nullptr, {0, 0}, {1280, 720});
    back->addComponent<Image>();
    GameObject* button = centred("Play", nullptr, {0, 0}, {200, 80});
    button->addComponent<Image>();
    button->addComponent<Button>();
    GameObject* label = centred("Label", button, {0, 0}, {600, 80});  // wider than its button
    label->addComponent<Text>()->text = "PLAY";
    // Created after the others and lying over the button, so it would take the hit at the centre
    // if inactive objects counted.
    GameObject* hidden = centred("Hidden", nullptr, {0, 0}, {50, 50});
    hidden->addComponent<Button>();
    hidden->setActive(false);
    UiLayout l;
    l.build(e.world(), makeCanvas(1280, 720));
    EXPECT_EQ(l.hit(640, 360), l.indexOf(button));
    // The label covers x 340..940 and the button only 540..740, so 850 lies on the label and not
    // on the button.
    EXPECT_EQ(l.hit(850, 360), l.indexOf(back));  // over the label's overhang: the background
    EXPECT_EQ(l.hit(5, 5), l.indexOf(back));
    EXPECT_EQ(l.hit(-5, 5), -1);

    // A panel drawn later covers the button.
    GameObject* modal = centred("Modal", nullptr, {0, 0}, {400, 300});
    modal->addComponent<Image>()->color = {0, 0, 0, 0};  // even an invisible one
    l.build(e.world(), makeCanvas(1280, 720));
    EXPECT_EQ(l.hit(640, 360), l.indexOf(modal));
}

TEST(UiLayout, WithoutControlsAPanelKeepsItsTextsAndLosesItsButtonsAndWhatIsOnThem) {
    Engine e;
    GameObject* panel = centred("CompletePanel", nullptr, {0, 0}, {800, 500});
    panel->addComponent<Image>();
    GameObject* title = centred("Title", panel, {0, 200}, {600, 60});
    title->addComponent<Text>()->text = "LEVEL COMPLETE";
    GameObject* next = centred("Next", panel, {0, -200}, {200, 80});
    next->addComponent<Image>();
    next->addComponent<Button>();
    GameObject* label = centred("Label", next, {0, 0}, {200, 80});
    label->addComponent<Text>()->text = "NEXT";
    GameObject* bar = centred("Progress", panel, {0, 0}, {600, 20});
    bar->addComponent<Slider>()->interactable = false;  // a progress bar, not a control
    GameObject* volume = centred("Volume", panel, {0, 100}, {600, 20});
    volume->addComponent<Slider>();
    UiLayout l;
    l.build(e.world(), makeCanvas(1280, 720));
    for (GameObject* g : {panel, title, next, label, bar, volume}) EXPECT_GE(l.indexOf(g), 0) << g->name;
    l.controls = false;
    l.build(e.world(), makeCanvas(1280, 720));
    for (GameObject* g : {panel, title, bar}) EXPECT_GE(l.indexOf(g), 0) << g->name;
    for (GameObject* g : {next, label, volume}) EXPECT_EQ(l.indexOf(g), -1) << g->name;
    EXPECT_EQ(l.hit(640, 560), l.indexOf(panel));  // where Next was, the panel
}

struct ScrollFixture {
    GameObject* view;
    GameObject* content;
    std::vector<GameObject*> rows;
    ScrollView* sv;
};

// A 300-high viewport over a column of ten 100-high rows, the first at the top.
ScrollFixture scrollList() {
    ScrollFixture f;
    f.view = centred("Scroll", nullptr, {0, 0}, {200, 300});
    f.view->addComponent<Image>();
    f.sv = f.view->addComponent<ScrollView>();
    f.content = rectObject("Content", f.view, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 1000});
    f.sv->content = f.content;
    for (int i = 0; i < 10; ++i) {
        // Row i hangs 100 × i below the content's top edge, its pivot being on its own top edge.
        GameObject* row = rectObject("Row", f.content, {0, 1}, {1, 1}, {0.5f, 1}, {0, -100.0f * i}, {0, 100});
        row->addComponent<Image>();
        row->addComponent<Button>();
        f.rows.push_back(row);
    }
    return f;
}

TEST(UiLayout, ScrollViewsMoveTheirContentAndClipIt) {
    Engine e;
    ScrollFixture f = scrollList();
    UiLayout l;
    // Reads whatever `l` holds at the time of the call, so it needs a `build` after each change.
    auto rowTop = [&](int i) { return rectOf(l, f.rows[i]).y0; };
    l.build(e.world(), makeCanvas(1280, 720));
    EXPECT_NEAR(rowTop(0), 210, 0.01f);  // at the top: row 0 under the viewport's top edge
    const UiScrollRange* range = l.scrollRange(f.sv);
    ASSERT_NE(range, nullptr);
    // Content height less viewport height: 1000 - 300.
    EXPECT_NEAR(range->rangeY, 700, 0.01f);
    // Rows below the viewport are clipped away from the pointer.
    EXPECT_EQ(l.hit(640, 250), l.indexOf(f.rows[0]));
    // Row 3 covers y 510..610, but the viewport ends at 510, so neither is hit.
    EXPECT_EQ(l.hit(640, 600), -1);

    f.sv->normalizedPosition = {0, 0};  // scrolled to the end
    l.build(e.world(), makeCanvas(1280, 720));
    // Position 0 is the end and 1 the top. The content moves up by the full 700, so row 9 starts
    // at 210 + 900 - 700 = 410.
    EXPECT_NEAR(rowTop(9), 410, 0.01f);
    EXPECT_NEAR(rectOf(l, f.rows[9]).y1, 510, 0.01f);

    // A linked scrollbar holds the position.
    GameObject* barObj = centred("Bar", nullptr, {150, 0}, {20, 300});
    auto* bar = barObj->addComponent<Scrollbar>();
    f.sv->verticalScrollbar = bar;
    // The view's own position is still 0, so row 0 back at the top shows that the bar's value
    // wins.
    bar->setValue(1);
    l.build(e.world(), makeCanvas(1280, 720));
    EXPECT_NEAR(rowTop(0), 210, 0.01f);
    bar->setValue(0.5f);
    l.build(e.world(), makeCanvas(1280, 720));
    // Half the range: (1 - 0.5) × 700 = 350 upwards.
    EXPECT_NEAR(rowTop(0), 210 - 350, 0.01f);

    // Disabled, it stops moving the content but still clips.
    f.sv->setEnabled(false);
    l.build(e.world(), makeCanvas(1280, 720));
    // The bar still stands at 0.5, yet the content is back where its own rectangle puts it.
    EXPECT_NEAR(rowTop(0), 210, 0.01f);
    EXPECT_EQ(l.hit(640, 600), -1);

    // Content that fits does not move.
    f.sv->setEnabled(true);
    for (int i = 3; i < 10; ++i) f.rows[i]->setActive(false);
    f.content->rect.sizeDelta = {0, 300};
    l.build(e.world(), makeCanvas(1280, 720));
    EXPECT_NEAR(rowTop(0), 210, 0.01f);
    // 300 of content in a 300-high viewport leaves a range of 0, so the bar's 0.5 has nothing to
    // move.
    EXPECT_NEAR(l.scrollRange(f.sv)->rangeY, 0, 0.01f);
}

}  // namespace
}  // namespace dl::render
