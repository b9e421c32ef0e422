// Does the laid-out UI read right? A settled layout is turned into one entry per node (what the
// UI report lists: its controls, the rectangles its texts are drawn in, the pictures that can
// cover them) and checked for what a player would trip over:
//   off screen        a control or text reaches beyond the screen (the canvas, banner strips kept out)
//   outside viewport  ... beyond the scroll viewport it is drawn in, along an axis the viewport
//                     cannot scroll (clipped for good)
//   covered           a control or text lies under a later, unrelated widget, lone picture or text
//   texts overlap     two texts' letters are drawn over each other
//   over an edge      a text reaches over the edge of an earlier picture it is not part of
// What a player is not meant to see is left out: nodes faded out, empty or transparent texts, items
// scrolled out of a viewport that scrolls, items wholly behind a later panel (a picture holding
// other nodes) at least four times their size, opaque for a text, and the parts of a screen that a
// pop-up panel opened over it hides. A node's own children (a button's label and picture) are part
// of it. Overlaps and overhangs of up to `tolerance` pixels do not count.
#pragma once
#include <string>
#include <vector>

#include "engine/render/TextCache.h"
#include "engine/render/UiLayout.h"

namespace dl::render {

struct UiCheckNode {
    std::string path;
    int parent = -1;      // index of the nearest laid-out ancestor
    UiRect rect;          // laid out, unclipped
    UiRect clip;          // what of it can be seen: its viewport's rectangle within the screen
    std::string viewport;  // path of the scroll viewport it is drawn in (empty: none)
    bool scrollsX = false, scrollsY = false;  // that viewport moves its content along the axis
    float alpha = 1;      // of the alpha groups above and on it
    std::string control;  // "button", "toggle", "input", "slider", "scrollbar", or empty
    bool catches = false;  // takes the pointer (a picture, a widget, a scroll view)
    float picture = 0;    // opacity of what it draws under its text, alpha groups included (0: nothing)
    std::string text;     // the words it draws (empty: none, or not visible)
    UiRect textRect;      // where they are drawn, unclipped
};

struct UiCheckScene {
    UiRect screen;
    std::vector<UiCheckNode> nodes;  // in drawing order
};

// Every laid-out node, its text measured as the renderer draws it.
UiCheckScene checkSceneOf(const UiLayout& layout, TextCache& text);

struct UiFinding {
    std::string problem;  // "off screen", "outside viewport", "covered", "texts overlap", "over an edge"
    std::string path, other;  // the object, and the one in the way (a viewport, a cover, a text)
    std::string what, otherWhat;  // "button", "text \"Play\""...
    UiRect rect, otherRect;
    std::string describe() const;
};

std::vector<UiFinding> checkLayout(const UiCheckScene& scene, float tolerance = 2);

}  // namespace dl::render
