// A number as the game writes it in a text or a log line: the shortest decimal that reads back as
// the same float, and never in exponent form (0.0001, not 1e-04), since players and log readers
// both take these texts at their word.
#pragma once
#include <charconv>
#include <string>

namespace dl {

inline std::string decimalText(float v) {
    char buf[64];  // the longest fixed form of a float, the smallest subnormal, takes 48
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

}  // namespace dl
