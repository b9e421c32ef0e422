// What the app draws above the game's own UI, outside the scene graph: the house-ad network's
// banners, full-screen ads and consent form. The app describes boxes and texts in window pixels
// each frame; pressing a box with an action hands that action back to it. A box may show a
// picture file cropped to cover it; when the picture cannot be loaded the plain box is drawn.
#pragma once
#include <string>
#include <vector>

#include "engine/render/UiLayout.h"
#include "platform/Input.h"

namespace dl::render {

struct OverlayItem {
    UiRect rect;
    Color color;            // of the box, or of the text
    float radius = 0;       // corner radius of a box
    std::string text;       // empty: a box
    int pixelSize = 24;
    bool bold = false;
    int align = 1;          // of a text in its rectangle: 0 left, 1 centre, 2 right (always centred vertically)
    int action = -1;        // pressed: handed to act()
    bool blocksPointer = false;  // the game under it cannot be clicked
    // A box on the top or bottom edge whose strip the game's UI keeps clear (a banner), so the
    // ad never covers a control.
    bool reservesEdge = false;
    // A box only: a PNG or JPEG file (absolute, or relative to assets/) cropped to cover the
    // rectangle and tinted by the colour's alpha; `color` is the box drawn without it.
    std::string image = {};
    // What a control is, for the UI report that automation reads ("close", "consent").
    std::string name = {};
    // A text kept on one line in its rectangle's width: smaller when it must be (fitOneLine).
    bool oneLine = false;
};

class Overlay {
public:
    virtual ~Overlay() = default;
    virtual void layout(float width, float height, double time, std::vector<OverlayItem>& out) = 0;
    virtual void act(int action) = 0;
    // A key while the overlay is up; true when it used it.
    virtual bool key(Key k) { return false; }
};

}  // namespace dl::render
