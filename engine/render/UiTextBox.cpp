#include "engine/render/UiTextBox.h"

#include <algorithm>
#include <cmath>

namespace dl::render {

UiTextStyle uiTextStyle(const UiRect& r, std::string_view raw, int fontSize, Color color, int alignment, float unit, bool richText) {
    UiTextStyle s;
    s.color = color;
    if (richText) {
        RichText rich = parseRichText(raw);
        s.plain = std::move(rich.plain);
        s.bold = rich.bold;
        if (rich.hasColor) s.color = rich.color;
    } else {
        s.plain = std::string(raw);
    }
    s.px = static_cast<int>(std::lround(static_cast<float>(fontSize) * unit));
    // Alignment counts row by row: 5 gives col 2 and row 1, so right and centred in height. Values
    // outside 0 to 8 are clamped.
    int a = std::clamp(alignment, 0, 8);
    s.col = a % 3;
    s.row = a / 3;
    // A rectangle narrower than one character would wrap every letter onto its own line.
    s.wrap = r.w() > static_cast<float>(s.px) ? static_cast<int>(r.w()) : 0;
    return s;
}

UiRect placeUiText(const UiRect& r, const UiTextStyle& s, int width, int height) {
    float w = static_cast<float>(width), h = static_cast<float>(height);
    float x = s.col == 0 ? r.x0 : s.col == 1 ? (r.x0 + r.x1 - w) * 0.5f : r.x1 - w;
    float y = s.row == 0 ? r.y0 : s.row == 1 ? (r.y0 + r.y1 - h) * 0.5f : r.y1 - h;
    // The corner is rounded and the size kept: a picture 31 wide in 100 to 200 starts at 134.5, so
    // 135, and ends at 166.
    x = std::round(x);
    y = std::round(y);
    return {x, y, x + w, y + h};
}

UiRect drawnTextRect(TextCache& text, const UiNode& n, UiTextStyle* style) {
    if (!n.text || n.text->text.empty()) return {};
    const Text& t = *n.text;
    UiTextStyle s = uiTextStyle(n.rect, t.text, t.fontSize, t.color, t.alignment, n.unit, t.richText);
    TextCache::Extent e = text.extent(s.plain, s.px, s.bold, s.wrap, s.col);
    UiRect r;
    // A text without ink gives an empty rectangle but still fills in `style`; with no text at all,
    // the early return leaves `style` untouched.
    if (e.inkX1 > e.inkX0 && e.inkY1 > e.inkY0) {
        UiRect pic = placeUiText(n.rect, s, e.width, e.height);
        r = {pic.x0 + static_cast<float>(e.inkX0), pic.y0 + static_cast<float>(e.inkY0), pic.x0 + static_cast<float>(e.inkX1),
             pic.y0 + static_cast<float>(e.inkY1)};
    }
    if (style) *style = std::move(s);
    return r;
}

OneLine fitOneLine(std::string_view text, int px, float width, const std::function<int(std::string_view, int)>& measure) {
    const int smallest = std::max(1, (px * 2 + 2) / 3);
    for (int p = px; p >= smallest; --p)
        if (static_cast<float>(measure(text, p)) <= width) return {std::string(text), p};
    // Still too long: whole characters off its end (never half of one in UTF-8) until it fits.
    const std::string_view ellipsis = "\xE2\x80\xA6";
    std::string cut(text);
    while (!cut.empty()) {
        while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80) cut.pop_back();
        if (!cut.empty()) cut.pop_back();
        while (!cut.empty() && cut.back() == ' ') cut.pop_back();
        if (static_cast<float>(measure(cut + std::string(ellipsis), smallest)) <= width) break;
    }
    return {cut + std::string(ellipsis), smallest};
}

}  // namespace dl::render
