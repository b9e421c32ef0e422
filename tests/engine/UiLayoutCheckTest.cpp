/*
 * Tests the search for layout mistakes in two stages. Hand-built scenes of plain rectangles go
 * through checkLayout, and the findings are compared as strings, so those cases need neither an
 * engine nor a font. The fixture further down works from the other end: it creates real objects,
 * lays them out with UiLayout and lets checkSceneOf turn them into the same kind of scene, using
 * text measured by TextCache. The objects must therefore exist before the layout is built, and the
 * layout before the scene is taken. The last test feeds a finished layout to UiReport and reads
 * the result back from the engine's log.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/UiLayoutCheck.h"
#include "engine/render/UiReport.h"
#include "engine/render/UiTextBox.h"

namespace dl::render {
namespace {

// Small scenes of check entries, in drawing order.
struct Scene {
    // Rectangles are left, top, right, bottom in window pixels, with y growing downwards.
    UiCheckScene s{{0, 0, 1280, 720}, {}};
    // Appends a node and returns its index, which later calls pass as parent; -1 makes a root. A
    // parent has to be added before its children, because its clip and scrolling are copied here
    // and not looked up again later.
    int add(const std::string& path, int parent, UiRect r) {
        UiCheckNode n;
        n.path = path;
        n.parent = parent;
        n.rect = r;
        // A root takes the screen as it is at this moment, so a case that shrinks the screen must
        // do so before adding nodes.
        n.clip = parent >= 0 ? s.nodes[parent].clip : s.screen;
        if (parent >= 0) n.viewport = s.nodes[parent].viewport, n.scrollsX = s.nodes[parent].scrollsX, n.scrollsY = s.nodes[parent].scrollsY;
        s.nodes.push_back(n);
        return static_cast<int>(s.nodes.size()) - 1;
    }
    // An opaque picture that also takes clicks, so it can hide what was added before it as well as
    // be hidden.
    int button(const std::string& path, int parent, UiRect r) {
        int i = add(path, parent, r);
        s.nodes[i].control = "button";
        s.nodes[i].catches = true;
        s.nodes[i].picture = 1;
        return i;
    }
    // Opacity and catching clicks are separate: at opacity 0 the node draws nothing but still
    // catches.
    int picture(const std::string& path, int parent, UiRect r, float opacity = 1) {
        int i = add(path, parent, r);
        s.nodes[i].catches = true;
        s.nodes[i].picture = opacity;
        return i;
    }
    // The layout rectangle is the box given to the text, the drawn one the part its letters fill.
    // Cases keep the two apart so that an overlap of empty box space can be told from an overlap
    // of words.
    int text(const std::string& path, int parent, UiRect layout, UiRect drawn, const std::string& words = "Words") {
        int i = add(path, parent, layout);
        s.nodes[i].text = words;
        s.nodes[i].textRect = drawn;
        return i;
    }
    // The viewport keeps the clip it inherited; the narrower clip begins with its content, so the
    // viewport is not cut by itself.
    int viewport(const std::string& path, int parent, UiRect r) {
        int i = add(path, parent, r);
        s.nodes[i].catches = true;
        return i;
    }
    // Its children inherit the viewport's clip and scrolling.
    int content(const std::string& path, int viewport, UiRect r, bool scrollsX, bool scrollsY) {
        // Overwrites what add copied from the viewport node. Nodes added under the returned index
        // then pick up these values through add.
        int i = add(path, viewport, r);
        s.nodes[i].clip = s.nodes[viewport].rect.intersect(s.screen);
        s.nodes[i].viewport = s.nodes[viewport].path;
        s.nodes[i].scrollsX = scrollsX;
        s.nodes[i].scrollsY = scrollsY;
        return i;
    }
};

// Flattens each finding to "problem path", or "problem path / other" when a second object is
// involved. Order is kept, so the expected lists must be in the order checkLayout reports.
std::vector<std::string> findings(const UiCheckScene& s) {
    std::vector<std::string> out;
    for (const UiFinding& f : checkLayout(s)) out.push_back(f.problem + " " + f.path + (f.other.empty() ? "" : " / " + f.other));
    return out;
}

// Each case builds its own scene and lists the exact findings, so an extra finding fails it just
// as a missing one does. The cases with an empty list guard against false alarms.
TEST(UiLayoutCheck, FindsWhatAPlayerWouldTripOverAndNothingElse) {
    struct Case {
        const char* name;
        std::function<void(Scene&)> build;
        std::vector<std::string> expect;
    } cases[] = {
        {"a label inside its own button",
         [](Scene& s) {
             int b = s.button("Play", -1, {100, 100, 300, 160});
             s.text("Play/Label", b, {100, 100, 300, 160}, {160, 115, 240, 145});
         },
         {}},
        {"a button past the right edge", [](Scene& s) { s.button("Next", -1, {1200, 100, 1350, 160}); }, {"off screen Next"}},
        {"a button wholly off screen", [](Scene& s) { s.button("Gone", -1, {1300, 100, 1400, 160}); }, {"off screen Gone"}},
        {"an overhang of 2 px", [](Scene& s) { s.button("Edge", -1, {1180, 100, 1282, 160}); }, {}},
        {"a text reaching into the banner's strip",
         [](Scene& s) {
             // Shortened before the text is added, so that its clip ends at 576 too. The letters
             // reach down to 590, 14 px into the strip.
             s.s.screen = {0, 0, 1280, 576};
             s.text("Hint", -1, {400, 540, 880, 600}, {500, 560, 780, 590});
         },
         {"off screen Hint"}},
        {"level buttons clipped by a list that cannot scroll",
         [](Scene& s) {
             // The viewport starts at x 100. Level01 ends at 40, so nothing of it shows and it
             // counts as off screen; Level02 spans 60 to 160 and is cut at 100, which is reported
             // against the viewport instead.
             int v = s.viewport("List/Viewport", -1, {100, 200, 1180, 400});
             int c = s.content("List/Viewport/Content", v, {-60, 200, 1000, 400}, false, false);
             s.s.nodes[c].catches = false;
             s.button("List/Viewport/Content/Level01", c, {-60, 250, 40, 350});  // wholly clipped
             s.button("List/Viewport/Content/Level02", c, {60, 250, 160, 350});  // half clipped
             s.button("List/Viewport/Content/Level03", c, {200, 250, 300, 350});
         },
         {"off screen List/Viewport/Content/Level01", "outside viewport List/Viewport/Content/Level02 / List/Viewport"}},
        {"a list that scrolls sideways: items cut at its edges or scrolled away",
         [](Scene& s) {
             // Scrolling sideways excuses Level01, cut at x 100, and Level12, which starts at 1300
             // beyond the right edge at 1180. The caption passes the bottom edge, 420 against 400,
             // and scrollsY is false, so no scrolling can bring it in.
             int v = s.viewport("List/Viewport", -1, {100, 200, 1180, 400});
             int c = s.content("List/Viewport/Content", v, {60, 200, 2000, 400}, true, false);
             s.s.nodes[c].catches = false;
             s.button("List/Viewport/Content/Level01", c, {60, 250, 160, 350});
             s.button("List/Viewport/Content/Level12", c, {1300, 250, 1400, 350});
             s.text("List/Viewport/Content/Caption", c, {1150, 380, 1250, 420}, {1150, 385, 1250, 420});  // below it: cut for good
         },
         {"outside viewport List/Viewport/Content/Caption / List/Viewport"}},
        {"a button partly under a later one",
         [](Scene& s) {
             // They share x 280 to 300 over the full height of Best. The later node is drawn on
             // top, so the earlier one is named first, as the covered one.
             s.button("Best", -1, {100, 100, 300, 160});
             s.button("Pause", -1, {280, 90, 360, 170});
         },
         {"covered Best / Pause"}},
        {"buttons touching by 2 px",
         [](Scene& s) {
             s.button("A", -1, {100, 100, 300, 160});
             s.button("B", -1, {298, 100, 400, 160});
         },
         {}},
        {"a text under a later button, and one over an earlier backdrop",
         [](Scene& s) {
             // The backdrop comes before the text and contains it completely, so it neither covers
             // it nor puts an edge through it. Pause comes later and hides the letters from x 1180
             // to 1250.
             s.picture("Backdrop", -1, {0, 0, 1280, 200});
             s.text("BestTime", -1, {1000, 20, 1260, 60}, {1010, 25, 1250, 55});
             s.button("Pause", -1, {1180, 10, 1260, 90});
         },
         {"covered BestTime / Pause"}},
        {"two texts over each other, and a control under a text",
         [](Scene& s) {
             // The drawn letters meet in x 600 to 680, y 340 to 380.
             s.text("Countdown", -1, {540, 300, 740, 400}, {600, 320, 680, 380});
             s.text("Paused", -1, {440, 330, 840, 390}, {540, 340, 740, 380});
             s.button("Day6", -1, {100, 600, 200, 700});
             // The words run across the button from x 100 to 200. A control under a text is
             // reported as covered, although the text has no picture of its own.
             s.text("Status", -1, {0, 640, 1280, 680}, {80, 645, 1200, 675});
         },
         {"texts overlap Countdown / Paused", "covered Day6 / Status"}},
        {"a menu behind a panel opened over it",
         [](Scene& s) {
             s.button("Menu/Play", -1, {500, 300, 700, 360});
             s.text("Menu/Title", -1, {340, 50, 940, 120}, {440, 60, 840, 110});
             // An opaque picture over the whole screen replaces the menu: the hidden button and
             // title are intended, so neither is a finding.
             int p = s.picture("Settings", -1, {0, 0, 1280, 720});
             s.button("Settings/Save", p, {500, 600, 700, 660});
         },
         {}},
        {"a pop-up over part of the menu",
         [](Scene& s) {
             s.button("Menu/Play", -1, {500, 300, 700, 360});
             // Parent 0 is the Menu/Play button added just above.
             s.text("Menu/Play/Label", 0, {500, 300, 700, 360}, {560, 340, 640, 356});
             // The panel hides the lower half of Play, from y 330 to 360. Label and message
             // letters also share y 340 to 351, but the opaque panel lies between them, so the
             // words never mix on screen.
             int p = s.picture("Wait", -1, {400, 330, 880, 450});
             s.text("Wait/Message", p, {400, 330, 880, 450}, {500, 335, 780, 351});
             s.button("Wait/Retry", p, {450, 350, 650, 440});
         },
         {}},
        {"a see-through backdrop: its title over the words under it",
         [](Scene& s) {
             s.text("HUD/Countdown", -1, {540, 300, 740, 400}, {600, 320, 680, 380});
             // At opacity 0.6 the countdown still shows through, so the title's letters really do
             // run into it, unlike with an opaque panel.
             int p = s.picture("Paused", -1, {0, 0, 1280, 720}, 0.6f);
             s.text("Paused/Title", p, {440, 330, 840, 390}, {540, 340, 740, 380});
         },
         {"texts overlap HUD/Countdown / Paused/Title"}},
        {"a status line over the edge of two day tiles, a label wholly on a tag beside it",
         [](Scene& s) {
             s.picture("Reward/Day6", -1, {555, 339, 725, 560});
             s.picture("Reward/Day7", -1, {765, 339, 935, 560});
             s.picture("Reward/Tag", -1, {100, 600, 300, 660});
             // The letters span x 534 to 800 and y 545 to 578. They cross the right edge of Day6
             // at 725, its bottom at 560, and the left edge of Day7 at 765, giving one finding per
             // tile. The tag's label stays inside its picture and gives none.
             s.text("Reward/Status", -1, {290, 542, 990, 582}, {534, 545, 800, 578});
             s.text("Reward/TagLabel", -1, {100, 600, 300, 660}, {150, 615, 250, 645});
         },
         {"over an edge Reward/Status / Reward/Day6", "over an edge Reward/Status / Reward/Day7"}},
        {"a panel too small to be the menu's cover",
         [](Scene& s) {
             s.button("Menu/Play", -1, {500, 300, 700, 360});
             // It hides the button completely but is just 240 by 80 px, so it is taken for a
             // misplaced picture and not for a panel opened on purpose.
             s.picture("Lock", -1, {480, 290, 720, 370});
         },
         {"covered Menu/Play / Lock"}},
        {"faded out, transparent and faint",
         [](Scene& s) {
             int f = s.button("Faded", -1, {100, 100, 300, 160});
             // With alpha 0 the button cannot be seen, and no finding is expected for it.
             s.s.nodes[f].alpha = 0;
             s.text("Clock", -1, {100, 300, 300, 360}, {120, 310, 280, 350});
             s.picture("Shade", -1, {0, 280, 1280, 380}, 0.03f);  // too faint to hide the clock
             s.button("Under", -1, {500, 500, 700, 560});
             s.picture("Catcher", -1, {0, 480, 1280, 580}, 0);  // draws nothing but takes the clicks
         },
         {"covered Under / Catcher"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        c.build(s);
        // Compares whole lists, so wording, count and order all matter.
        EXPECT_EQ(findings(s.s), c.expect);
    }
}

// The description gives the letters' rectangle for the text, starting at 1010, and not its layout
// box, which starts at 1000; for the button it gives the layout rectangle.
TEST(UiLayoutCheck, FindingsNameBothObjectsAndWhereTheyAre) {
    Scene s;
    s.text("HUD/Best", -1, {1000, 20, 1260, 60}, {1010, 25, 1250, 55}, "Best Time: N/A");
    s.button("HUD/Pause", -1, {1180, 10, 1260, 90});
    auto f = checkLayout(s.s);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].describe(), "covered: text \"Best Time: N/A\" HUD/Best [1010,25,1250,55] under button HUD/Pause [1180,10,1260,90]");
}

// The real font, measured without a GPU, placed as the renderer places it.
class UiTextBoxTest : public ::testing::Test {
protected:
    UiTextBoxTest() { engine.log().echoToStderr = false; }
    // Without a usable font there is nothing to measure, so the tests of this fixture are skipped
    // and do not fail.
    void SetUp() override {
        if (!text.init()) GTEST_SKIP() << "no font";
    }
    // All anchors and the pivot sit in the middle, so pos is the offset from the parent's centre
    // to this object's centre, in canvas units with y up.
    GameObject* ui(const char* name, GameObject* parent, Vec2 pos, Vec2 size) {
        GameObject* g = createObject(name, parent);
        g->hasRect = true;
        g->rect = {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size};
        return g;
    }
    // Alignment runs from 0 to 8 in rows of three: the remainder by 3 picks left, centre or right,
    // the quotient top, middle or bottom. So 5 is right and middle.
    Text* label(GameObject* g, const std::string& words, int alignment, int size = 24) {
        auto* t = g->addComponent<Text>();
        t->text = words;
        t->alignment = alignment;
        t->fontSize = size;
        return t;
    }
    // Looks a node up by its full path, names joined with slashes. A missing path records a
    // failure but lets the test go on with the first node, so the scene must not be empty. The
    // reference points into the scene, which has to outlive it.
    const UiCheckNode& node(const UiCheckScene& s, const std::string& path) {
        for (const auto& n : s.nodes)
            if (n.path == path) return n;
        ADD_FAILURE() << "no node " << path;
        return s.nodes.front();
    }
    Engine engine;
    TextCache text;
};

TEST_F(UiTextBoxTest, TextsAreAlignedInTheirRectanglesAtTheirPixelSize) {
    // 400×100 centred on a 1920×1080 window: [760,490,1160,590] at 1.5 px a unit.
    struct Case {
        int alignment;
        char x, y;  // l/c/r, t/m/b
    } cases[] = {{0, 'l', 't'}, {4, 'c', 'm'}, {8, 'r', 'b'}, {5, 'r', 'm'}, {6, 'l', 'b'}};
    // Dividing by the scale of 1.5 makes each box exactly 400 by 100 px. The boxes lie on top of
    // each other, which does no harm because the scene is only read here and never passed to
    // checkLayout.
    for (const Case& c : cases) label(ui(("Box" + std::to_string(c.alignment)).c_str(), nullptr, {0, 0}, {400 / 1.5f, 100 / 1.5f}), "Best Time", c.alignment, 20);
    UiLayout l;
    l.build(engine.world(), makeCanvas(1920, 1080));
    UiCheckScene s = checkSceneOf(l, text);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        const UiRect& r = node(s, "Box" + std::to_string(c.alignment)).textRect;
        // Measured in window pixels: font size 20 at scale 1.5 is 30, and the wrap width is the
        // box's 400.
        TextCache::Extent want = text.extent("Best Time", 30, false, 400, c.alignment % 3);
        // Guards the comparisons below, which would also hold for two empty extents.
        ASSERT_GT(want.inkX1, want.inkX0);
        // The letters, not the picture around them: a centred text's picture spans the whole box.
        EXPECT_EQ(r.w(), want.inkX1 - want.inkX0);
        EXPECT_EQ(r.h(), want.inkY1 - want.inkY0);
        EXPECT_LT(r.w(), 200);
        float w = static_cast<float>(want.width), h = static_cast<float>(want.height);
        // The expected corner of the text's picture. Centred positions are rounded to whole
        // pixels: a width of 101 gives 960 - 50.5 = 909.5, rounded to 910.
        float x0 = c.x == 'l' ? 760 : c.x == 'c' ? std::round(960 - w / 2) : 1160 - w;
        float y0 = c.y == 't' ? 490 : c.y == 'm' ? std::round(540 - h / 2) : 590 - h;
        // The ink offsets count from the picture's corner, so they are added to it.
        EXPECT_EQ(r.x0, x0 + want.inkX0);
        EXPECT_EQ(r.y0, y0 + want.inkY0);
        if (c.x == 'c') {
            EXPECT_NEAR((r.x0 + r.x1) / 2, 960, 2);
        }
    }
}

// At 1280 by 720 a canvas unit is one pixel, so the 200 unit box gives a 200 px limit. The tagged
// and the plain "Win" must come out equally wide, which fails if the tags are measured.
TEST_F(UiTextBoxTest, LongTextsWrapToTheirWidthAndTagsAreNotMeasured) {
    GameObject* narrow = ui("Narrow", nullptr, {0, 0}, {200, 40});
    label(narrow, "Watch a video to double today's prize", 4);
    GameObject* rich = ui("Rich", nullptr, {0, 200}, {600, 40});
    label(rich, "<color=#FF0000>Win</color>", 4)->richText = true;
    GameObject* plain = ui("Plain", nullptr, {0, -200}, {600, 40});
    label(plain, "Win", 4);
    UiLayout l;
    l.build(engine.world(), makeCanvas(1280, 720));
    UiCheckScene s = checkSceneOf(l, text);
    const UiRect& w = node(s, "Narrow").textRect;
    EXPECT_LE(w.w(), 200);
    EXPECT_GT(w.h(), text.extent("Watch", 24, false, 0, 1).height) << "on two lines or more";
    EXPECT_EQ(node(s, "Rich").text, "Win");
    EXPECT_EQ(node(s, "Rich").textRect.w(), node(s, "Plain").textRect.w());
}

// Unreadable texts still have a node, found by its path, but its text is left empty. Spaces alone
// count as unreadable, as does a colour with alpha 0.
TEST_F(UiTextBoxTest, OnlyTextsAPlayerCanReadAreEntered) {
    struct Case {
        const char* words;
        float alpha;
        bool entered;
    } cases[] = {{"Ready", 1, true}, {"", 1, false}, {"   ", 1, false}, {"Ready", 0, false}};
    for (size_t i = 0; i < std::size(cases); ++i)
        label(ui(("T" + std::to_string(i)).c_str(), nullptr, {0, 0}, {300, 60}), cases[i].words, 4)->color.a = cases[i].alpha;
    UiLayout l;
    l.build(engine.world(), makeCanvas(1280, 720));
    UiCheckScene s = checkSceneOf(l, text);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string("'") + cases[i].words + "' alpha " + std::to_string(cases[i].alpha));
        EXPECT_EQ(node(s, "T" + std::to_string(i)).text.empty(), !cases[i].entered);
    }
}

// Two equal lists differ only in whether the scroll view is enabled. The item names its viewport
// in both, so clipping still applies, but scrollsX follows the enabled state. This is what
// separates an item that can be scrolled into view from one cut for good.
TEST_F(UiTextBoxTest, AViewportScrollsItsContentOnlyWhileItsScrollViewMovesIt) {
    for (bool enabled : {true, false}) {
        GameObject* view = ui(enabled ? "On" : "Off", nullptr, {0, enabled ? 150.0f : -150.0f}, {600, 120});
        GameObject* content = ui("Content", view, {0, 0}, {1400, 120});
        label(ui("Item", content, {-650, 0}, {100, 100}), "1", 4);
        auto* sv = view->addComponent<ScrollView>();
        sv->content = content;
        sv->horizontal = true;
        sv->vertical = false;
        sv->setEnabled(enabled);
    }
    UiLayout l;
    l.build(engine.world(), makeCanvas(1280, 720));
    UiCheckScene s = checkSceneOf(l, text);
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        const UiCheckNode& n = node(s, std::string(enabled ? "On" : "Off") + "/Content/Item");
        EXPECT_EQ(n.viewport, enabled ? "On" : "Off");
        EXPECT_EQ(n.scrollsX, enabled);
        EXPECT_FALSE(n.scrollsY);
    }
}

TEST_F(UiTextBoxTest, TheUiReportListsTextsAfterItsCountedControls) {
    GameObject* b = ui("Play", nullptr, {0, 0}, {200, 60});
    b->addComponent<Image>();
    b->addComponent<Button>();
    GameObject* l = ui("Label", b, {0, 0}, {200, 60});
    label(l, "Play", 4);
    UiLayout layout;
    layout.build(engine.world(), makeCanvas(1280, 720));
    UiReport report;
    report.setEnabled(true);
    // Runs one frame more than kSettleFrames with the same layout, so that the report has settled
    // and been written.
    for (int i = 0; i <= UiReport::kSettleFrames; ++i) report.frame(layout, {});
    std::vector<std::string> lines;
    Log::Entry e;
    // Starts at the oldest entry still kept, and uses an entry only if get succeeds. The prefix is
    // 13 characters long, hence the substr.
    for (uint64_t i = engine.log().firstKept(); i < engine.log().size(); ++i)
        if (engine.log().get(i, e) && e.text.rfind("UI report 1: ", 0) == 0) lines.push_back(e.text.substr(13));
    // Stops the test here if the count is wrong, since the lines are indexed below.
    ASSERT_EQ(lines.size(), 3u);
    // The label is not counted: one control, although two entries follow.
    EXPECT_EQ(lines[0], "1280x720, top 0, bottom 0, 1 controls");
    EXPECT_EQ(lines[1].rfind("{\"kind\":\"button\"", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("text {\"path\":\"Play/Label\",\"rect\":[", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find("\"text\":\"Play\""), std::string::npos) << lines[2];
}

}  // namespace
}  // namespace dl::render
