// Where a UI text lands on screen: its pixel size, wrapping and alignment in its rectangle. The
// renderer draws by this and the UI report measures by it, so what a check sees is what is drawn.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "engine/render/TextCache.h"
#include "engine/render/UiLayout.h"

namespace dl::render {

struct UiTextStyle {
    std::string plain;  // the words drawn (rich-text tags taken out)
    int px = 0;         // pixel size
    bool bold = false;
    int wrap = 0;       // wrap width in pixels (0: one line)
    int col = 1, row = 1;  // 0 left/top, 1 centre, 2 right/bottom
    Color color;
};

// How a text of `fontSize` canvas units with `alignment` 0..8 is drawn in `r` at `unit` pixels a unit.
UiTextStyle uiTextStyle(const UiRect& r, std::string_view raw, int fontSize, Color color, int alignment, float unit, bool richText);

// The rectangle a picture of w×h pixels of that text takes in `r`, on whole pixels.
UiRect placeUiText(const UiRect& r, const UiTextStyle& s, int w, int h);

// Both steps for a laid-out node's text, measured on the CPU: the box its letters are drawn in
// (within the picture `placeUiText` places); empty when nothing would show.
UiRect drawnTextRect(TextCache& text, const UiNode& n, UiTextStyle* style = nullptr);

// A text on one line in `width` pixels: at `px` when it fits there, else at the largest size down
// to two thirds of it that fits, else at that size cut short with an ellipsis. `measure` gives a
// text's width at a pixel size.
struct OneLine {
    std::string text;
    int px = 0;
};
OneLine fitOneLine(std::string_view text, int px, float width, const std::function<int(std::string_view, int)>& measure);

}  // namespace dl::render
