// A banner's strip is kept clear: the canvas shrinks to the rest of the window and every control
// lands above the strip.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/UiLayout.h"

namespace dl::render {
namespace {

TEST(UiInset, ABottomStripKeepsBottomAnchoredControlsAboveIt) {
    Engine e;
    e.log().echoToStderr = false;
    GameObject* select = createObject("Select");
    select->hasRect = true;
    select->rect = {{0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 90}, {280, 80}};
    GameObject* top = createObject("Back");
    top->hasRect = true;
    top->rect = {{0, 1}, {0, 1}, {0, 1}, {20, -18}, {180, 64}};

    UiLayout plain;
    plain.build(e.world(), makeCanvas(1280, 720));
    UiRect was = plain.nodes()[plain.indexOf(select)].rect;
    EXPECT_GT(was.y1, 576);  // under a 144-pixel banner without the strip

    UiLayout kept;
    kept.build(e.world(), makeCanvas(1280, 720, 0, 144));
    EXPECT_FLOAT_EQ(kept.canvas().scale, 0.8f);
    UiRect now = kept.nodes()[kept.indexOf(select)].rect;
    EXPECT_LE(now.y1, 576.0f);
    EXPECT_NEAR(now.w(), 280 * 0.8f, 0.01f);
    UiRect back = kept.nodes()[kept.indexOf(top)].rect;
    EXPECT_NEAR(back.y0, 18 * 0.8f, 0.01f);  // the top edge stays where it was

    // A strip never takes more than a quarter of the window.
    EXPECT_FLOAT_EQ(makeCanvas(1280, 720, 0, 600).bottom, 180);
}

}  // namespace
}  // namespace dl::render
