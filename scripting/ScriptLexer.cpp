/*
 * Turns script source into numbered lines of typed tokens, without knowing any command. lexScript
 * cuts the source at newlines and passes each piece to lexLine, which decides a token's kind from
 * its first characters and calls parseNumber for those that look numeric. The first malformed
 * token stops the whole run, and its message travels up through the error string while lexScript
 * adds the line number.
 */
#include "scripting/ScriptLexer.h"

#include <charconv>
#include <cmath>

namespace dl::script {

namespace {

// Counting the carriage return as a blank lets files with Windows line ends read the same.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isNameChar(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

}  // namespace

// The token is written only once the whole text has proved valid, so a failed call leaves it as it
// was. Its kind and text are the caller's to set.
bool parseNumber(std::string_view s, Token& t) {
    size_t i = 0;
    bool negative = false;
    // The sign is taken off first because from_chars doesn't accept a leading plus.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::string_view body = s.substr(i);
    if (body.empty()) return false;
    // Hexadecimal integers, as C writes them.
    if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
        uint64_t v = 0;
        // Every digit is checked beforehand, since from_chars would stop at a bad one and still
        // report success for the part before it.
        for (char c : body.substr(2))
            if (!isHexDigit(c)) return false;
        auto r = std::from_chars(body.data() + 2, body.data() + body.size(), v, 16);
        // The size is limited before the sign is applied, so negating can't overflow.
        if (r.ec != std::errc{} || v > static_cast<uint64_t>(INT64_MAX)) return false;
        t.isInteger = true;
        t.integer = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
        t.number = static_cast<double>(t.integer);
        return true;
    }
    // Decimal: digits, an optional fraction, an optional exponent; at least one digit before the exponent.
    size_t j = 0, digits = 0;
    while (j < body.size() && isDigit(body[j])) ++j, ++digits;
    bool fraction = false, exponent = false;
    if (j < body.size() && body[j] == '.') {
        fraction = true;
        ++j;
        while (j < body.size() && isDigit(body[j])) ++j, ++digits;
    }
    // This refuses a lone "." but lets "5." and ".5" through.
    if (digits == 0) return false;
    if (j < body.size() && (body[j] == 'e' || body[j] == 'E')) {
        exponent = true;
        ++j;
        if (j < body.size() && (body[j] == '+' || body[j] == '-')) ++j;
        size_t e = j;
        while (j < body.size() && isDigit(body[j])) ++j;
        // An exponent needs digits, so "1e" and "1e+" fail.
        if (j == e) return false;
    }
    if (j != body.size()) return false;
    double d = 0;
    auto r = std::from_chars(body.data(), body.data() + body.size(), d);
    // A value too large for a double, such as 1e999, is refused rather than turned into infinity.
    if (r.ec != std::errc{} || r.ptr != body.data() + body.size() || !std::isfinite(d)) return false;
    t.number = negative ? -d : d;
    t.isInteger = false;
    // Only the spelling decides: 1.0 and 1e3 are not integers. Digits too long for 64 bits keep
    // just the double value.
    if (!fraction && !exponent) {
        int64_t v = 0;
        auto ri = std::from_chars(body.data(), body.data() + body.size(), v);
        if (ri.ec == std::errc{}) {
            t.isInteger = true;
            t.integer = negative ? -v : v;
        }
    }
    return true;
}

bool lexLine(std::string_view line, std::vector<Token>& out, std::string& error) {
    out.clear();
    size_t i = 0;
    while (i < line.size()) {
        if (isBlank(line[i])) { ++i; continue; }
        // A # opens a comment only where a token could start; in a#b it is part of the word.
        if (line[i] == '#') break;
        Token t;
        if (line[i] == '"') {
            t.kind = Token::Kind::Text;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') { closed = true; break; }
                if (c != '\\') { t.text += c; continue; }
                // A backslash at the very end of the line is reported as an unclosed text.
                if (i >= line.size()) break;
                char e = line[i++];
                if (e == '"' || e == '\\') t.text += e;
                else if (e == 'n') t.text += '\n';
                else {
                    error = std::string("unknown escape \\") + e + " in a text (use \\\", \\\\ or \\n)";
                    return false;
                }
            }
            if (!closed) {
                error = "a text is not closed with \"";
                return false;
            }
            // This refuses "a"b, while a comment may follow the closing quote directly.
            if (i < line.size() && !isBlank(line[i]) && line[i] != '#') {
                error = "a text must be followed by a blank";
                return false;
            }
            out.push_back(std::move(t));
            continue;
        }
        size_t start = i;
        while (i < line.size() && !isBlank(line[i])) {
            if (line[i] == '"') {
                error = "a quote inside the word '" + std::string(line.substr(start, i - start)) + "'";
                return false;
            }
            ++i;
        }
        std::string_view w = line.substr(start, i - start);
        t.text = std::string(w);
        // The $ is dropped from the stored name, and a lone $ is an error.
        if (w[0] == '$') {
            t.kind = Token::Kind::Variable;
            t.text = std::string(w.substr(1));
            bool ok = !t.text.empty();
            for (char c : t.text) ok = ok && isNameChar(c);
            if (!ok) {
                error = "bad variable '" + std::string(w) + "'";
                return false;
            }
        } else if (isDigit(w[0]) || ((w[0] == '-' || w[0] == '+' || w[0] == '.') && w.size() > 1 && (isDigit(w[1]) || w[1] == '.'))) {
            // A word that starts with a digit must be a number. A lone + or - doesn't get here and
            // stays a word, which the let command relies on.
            if (!parseNumber(w, t)) {
                error = "bad number '" + std::string(w) + "'";
                return false;
            }
            t.kind = Token::Kind::Number;
        }
        out.push_back(std::move(t));
    }
    return true;
}

bool lexScript(std::string_view source, std::vector<Line>& out, int& errorLine, std::string& error) {
    out.clear();
    int number = 0;
    size_t pos = 0;
    // Equality is allowed so that an empty source, or the empty piece after a final newline, still
    // passes through once.
    while (pos <= source.size()) {
        size_t end = source.find('\n', pos);
        if (end == std::string_view::npos) end = source.size();
        ++number;
        Line l;
        l.number = number;
        if (!lexLine(source.substr(pos, end - pos), l.tokens, error)) {
            errorLine = number;
            return false;
        }
        // Blank lines are dropped but still counted, so the numbers match the source.
        if (!l.tokens.empty()) out.push_back(std::move(l));
        if (end == source.size()) break;
        pos = end + 1;
    }
    return true;
}

}  // namespace dl::script
