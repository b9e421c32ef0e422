/*
 * Feeds parseRichText a table of marked-up strings and checks the plain text, bold flag and colour
 * that come back, with unknown and malformed tags among the inputs.
 */
#include <gtest/gtest.h>

#include "engine/render/TextCache.h"

namespace dl::render {
namespace {

// A known tag leaves the plain text even if its value can't be read: #GG0000 yields "bad" with no
// colour. Unknown or unclosed tags stay as typed.
TEST(TextCache, RichTextKeepsItsWordsAndTakesBoldAndTheFirstColour) {
    struct Case {
        const char* in;
        const char* plain;
        bool bold, hasColor;
        Color color;
    } cases[] = {
        {"plain", "plain", false, false, {}},
        {"<b>Win</b> <color=#FF0000>now</color>", "Win now", true, true, {1, 0, 0, 1}},
        {"<color=yellow>1st</color> <color=#00FF0080>2nd</color>", "1st 2nd", false, true, {1, 0.92f, 0.016f, 1}},
        {"<size=40>Big</size> <i>it</i>", "Big it", false, false, {}},
        {"3 < 5 and <unknown> stays", "3 < 5 and <unknown> stays", false, false, {}},
        {"<color=#GG0000>bad</color>", "bad", false, false, {}},
        {"open <b", "open <b", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        RichText r = parseRichText(c.in);
        EXPECT_EQ(r.plain, c.plain);
        EXPECT_EQ(r.bold, c.bold);
        EXPECT_EQ(r.hasColor, c.hasColor);
        // The colour is compared only where one is expected.
        if (c.hasColor) {
            EXPECT_NEAR(r.color.r, c.color.r, 0.01f);
            EXPECT_NEAR(r.color.g, c.color.g, 0.01f);
            EXPECT_NEAR(r.color.b, c.color.b, 0.01f);
        }
    }
}

}  // namespace
}  // namespace dl::render
