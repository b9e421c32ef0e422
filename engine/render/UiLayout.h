// Lays out the UI model for a window and answers "what is under the pointer". Every object with a
// layout rectangle is placed on one canvas: a 1280×720 reference canvas scaled uniformly to fit the
// window (the smaller of the two ratios), with its anchors stretched to the window's real shape.
// A rectangle whose parent has none lays out against the whole canvas.
//
// Scroll views move their content: at a normalized position of (0, 1) the content's top-left
// meets the viewport's, at (1, 0) its bottom-right (only along the enabled directions, only while
// the scroll view is enabled and the content is larger than the viewport). A scroll view with a
// scrollbar takes that direction's position from the scrollbar's value. The viewport (the
// scroll view's own object when it names none) clips everything inside it, for drawing and for
// the pointer alike.
//
// The pointer hits the topmost image or widget under it (texts do not catch it, so a label never
// steals its button's clicks); the widget that takes the press is the nearest one on that object
// or above it. Nothing here draws; it is tested without a GPU.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/UI.h"

namespace dl {
class World;
}

namespace dl::render {

struct UiRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // window pixels, y down
    float w() const { return x1 - x0; }
    float h() const { return y1 - y0; }
    bool contains(float x, float y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    UiRect intersect(const UiRect& o) const;
};

struct UiCanvas {
    float windowW = 1280, windowH = 720;
    float scale = 1;              // window pixels per canvas unit
    float width = 1280, height = 720;  // canvas units
    // Window pixels kept clear at the top and bottom (a banner's strip): the canvas sits between.
    float top = 0, bottom = 0;
    static constexpr float kReferenceW = 1280, kReferenceH = 720;
};
UiCanvas makeCanvas(float windowW, float windowH, float top = 0, float bottom = 0);

struct UiNode {
    GameObject* object = nullptr;
    int parent = -1;  // index of the nearest laid-out ancestor
    UiRect rect;
    UiRect clip;      // what of it can be seen
    float alpha = 1;  // the product of the alpha groups above and on it
    float unit = 1;   // window pixels per canvas unit inside it (canvas scale × the objects' scales)
    // The UI components found on the object (null when absent or disabled).
    Image* image = nullptr;
    Text* text = nullptr;
    Outline* outline = nullptr;
    Button* button = nullptr;
    Toggle* toggle = nullptr;
    Slider* slider = nullptr;
    Scrollbar* scrollbar = nullptr;
    InputField* input = nullptr;
    ScrollView* scroll = nullptr;
    bool insideInput = false;  // under an input field, which draws its own text
    bool catchesPointer() const { return image || button || toggle || slider || scrollbar || input || scroll; }
};

// How far a scroll view's content can travel, in window pixels (0 when it fits).
struct UiScrollRange {
    ScrollView* view = nullptr;
    int node = -1;
    float rangeX = 0, rangeY = 0;
};

class UiLayout {
public:
    // Lays out every active object with a rectangle, in hierarchy order (drawing order).
    void build(const World& world, const UiCanvas& canvas);
    // Off: the player's controls (buttons, toggles, input fields, sliders that move) and all under
    // them are left out, neither drawn nor reachable: a replay's viewer shows the game it rides
    // but is no place to press it.
    bool controls = true;
    const UiCanvas& canvas() const { return canvas_; }
    const std::vector<UiNode>& nodes() const { return nodes_; }
    const std::vector<UiScrollRange>& scrollRanges() const { return scrolls_; }
    // Index of the topmost node catching the pointer at (x, y), or -1.
    int hit(float x, float y) const;
    // The node laid out for an object, or -1.
    int indexOf(const GameObject* g) const;
    // The scroll range of a view laid out this time, or nullptr.
    const UiScrollRange* scrollRange(const ScrollView* v) const;

private:
    void visit(GameObject* g, int parent);
    UiCanvas canvas_;
    std::vector<UiNode> nodes_;
    std::vector<UiScrollRange> scrolls_;
    struct PendingContent {
        GameObject* content;
        ScrollView* view;
        int viewport;  // node of the view's viewport once laid out
    };
    std::vector<const GameObject*> clippers_;  // viewports met so far
    std::vector<PendingContent> pendingContent_;
    std::vector<UiRect> childClip_;  // per node: the clip its children inherit
    std::vector<Vec2> unit_;         // per node: window pixels per canvas unit for its children
};

}  // namespace dl::render
