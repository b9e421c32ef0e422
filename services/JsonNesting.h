// How deeply a JSON text nests its arrays and objects, found by one pass over the bytes before any
// parsing. Documents come from servers the game does not control, and a JSON value nested without
// bound makes any recursive walk of it (writing it back out, for one) overflow the stack; so the
// readers refuse a text nested deeper than kMaxJsonDepth before they build anything from it.
#pragma once
#include <cstddef>
#include <string_view>

namespace dl {

// Far above the deepest document of the game (the ads document nests 7 levels).
inline constexpr size_t kMaxJsonDepth = 128;

// The deepest nesting of brackets and braces outside strings. Exact for valid JSON; for anything
// else a bound the parser's own verdict makes moot.
inline size_t jsonNestingDepth(std::string_view text) {
    size_t depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

}  // namespace dl
