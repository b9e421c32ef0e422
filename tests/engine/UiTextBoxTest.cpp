// A text kept on one line: its own size when it fits, smaller down to two thirds, then cut short
// with an ellipsis on a whole character (a replay's status line that wrapped climbed out of its band).
#include <gtest/gtest.h>

#include "engine/render/UiTextBox.h"

namespace dl::render {
namespace {

// Half a pixel size a byte: a made-up font that makes the widths easy to follow.
int measure(std::string_view s, int px) { return static_cast<int>(s.size()) * px / 2; }

TEST(UiTextBox, OneLineShrinksThenCutsOnAWholeCharacter) {
    struct Case {
        const char* text;
        int px;
        float width;
        const char* drawn;
        int drawnPx;
    } cases[] = {
        {"REPLAY  x1", 24, 400, "REPLAY  x1", 24},        // fits as it is
        {"REPLAY  x1", 24, 100, "REPLAY  x1", 20},        // 10 bytes at 20 px: 100
        {"REPLAY  x1 0:07.4", 24, 100, "REPLAY  x\xE2\x80\xA6", 16},  // two thirds is the least, then cut
        {"ab\xC3\x97\xC3\x97", 30, 50, "ab\xE2\x80\xA6", 20},     // never half of a two-byte character
    };
    for (const Case& c : cases) {
        OneLine got = fitOneLine(c.text, c.px, c.width, measure);
        EXPECT_EQ(got.text, c.drawn) << c.text;
        EXPECT_EQ(got.px, c.drawnPx) << c.text;
        EXPECT_LE(static_cast<float>(measure(got.text, got.px)), c.width) << c.text;
    }
}

}  // namespace
}  // namespace dl::render
