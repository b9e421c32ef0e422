/*
 * Turns script tokens into literals, compares values read from the game with them and writes both
 * as text. A remembered Value goes back through tokensOf into tokens, which literalFromTokens then
 * reads as if they had been typed in the script. compare keeps two negative answers apart: a
 * comparison that is simply false has an empty error, while one that makes no sense carries a text
 * built with the formatting functions below. No state is kept between calls.
 */
#include "scripting/ScriptValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/Reflect.h"

namespace dl::script {

// On failure `out` may already hold part of a list, so callers should use it only when this
// returns true.
bool literalFromTokens(const std::vector<Token>& tokens, Literal& out, std::string& error) {
    out = Literal{};
    if (tokens.empty()) {
        error = "a value is missing";
        return false;
    }
    // Only two or more tokens make a list: `1 2 3` becomes a List, while `1` alone becomes a
    // Number.
    if (tokens.size() > 1) {
        out.kind = Literal::Kind::List;
        for (const Token& t : tokens) {
            if (t.kind != Token::Kind::Number) {
                error = "only numbers may form a list, not '" + t.text + "'";
                return false;
            }
            out.list.push_back(t.number);
        }
        return true;
    }
    const Token& t = tokens[0];
    switch (t.kind) {
        case Token::Kind::Number:
            out.kind = Literal::Kind::Number;
            out.number = t.number;
            out.isInteger = t.isInteger;
            out.integer = t.integer;
            return true;
        case Token::Kind::Text:
            out.kind = Literal::Kind::Text;
            out.text = t.text;
            return true;
        // Known names have been replaced before this point, so a variable token that is still here
        // has no value.
        case Token::Kind::Variable:
            error = "unknown variable $" + t.text;
            return false;
        case Token::Kind::Word:
            // These four words are special only when bare; a quoted "true" arrives as a Text token
            // and stays a text.
            if (t.text == "true" || t.text == "false") {
                out.kind = Literal::Kind::Bool;
                out.flag = t.text == "true";
            } else if (t.text == "absent") {
                out.kind = Literal::Kind::Absent;
            } else if (t.text == "present") {
                out.kind = Literal::Kind::Present;
            } else {
                out.kind = Literal::Kind::Word;
                out.text = t.text;
            }
            return true;
    }
    return false;
}

// The token gets all the fields a typed number would have, including its text, which the list
// error in literalFromTokens quotes. `integer` stays 0 unless isInteger is set.
static Token numberToken(double d, bool isInteger, bool float32) {
    Token t;
    t.kind = Token::Kind::Number;
    t.number = d;
    t.isInteger = isInteger;
    t.integer = isInteger ? static_cast<int64_t>(d) : 0;
    t.text = formatNumber(d, float32);
    return t;
}

// Kinds without a literal of their own become bare words: an enumeration turns into its value
// name, and an object into `present`, so its identity is not remembered. List elements lose any
// integer mark. An empty list gives no tokens, which literalFromTokens reports as a missing value.
std::vector<Token> tokensOf(const Value& v) {
    auto word = [](std::string w) {
        Token t;
        t.kind = Token::Kind::Word;
        t.text = std::move(w);
        return std::vector<Token>{t};
    };
    switch (v.kind) {
        case Value::Kind::Absent: return word("absent");
        case Value::Kind::Present: return word("present");
        case Value::Kind::Bool: return word(v.flag ? "true" : "false");
        case Value::Kind::Enum: return word(v.text);
        case Value::Kind::Number: return {numberToken(v.number, v.isInteger, v.isFloat32)};
        case Value::Kind::Text: {
            Token t;
            t.kind = Token::Kind::Text;
            t.text = v.text;
            return {t};
        }
        case Value::Kind::List: {
            std::vector<Token> out;
            for (double d : v.list) out.push_back(numberToken(d, false, v.isFloat32));
            return out;
        }
    }
    return {};
}

// `out` is left untouched when the text is no operator.
bool opFromText(const std::string& s, Op& out) {
    static const std::pair<const char*, Op> table[] = {
        {"==", Op::Eq}, {"!=", Op::Ne}, {"<", Op::Lt}, {"<=", Op::Le}, {">", Op::Gt}, {">=", Op::Ge}};
    for (auto& [t, op] : table)
        if (s == t) { out = op; return true; }
    return false;
}

const char* opText(Op op) {
    switch (op) {
        case Op::Eq: return "==";
        case Op::Ne: return "!=";
        case Op::Lt: return "<";
        case Op::Le: return "<=";
        case Op::Gt: return ">";
        case Op::Ge: return ">=";
    }
    return "?";
}

bool nearlyEqual(double a, double b) {
    // The floor of 1 makes the tolerance absolute for small numbers: 0 and 0.00005 are equal.
    // Above that it grows with the size: 2000 and 2000.1 differ by 0.1, within 0.20001, so they
    // are equal too. NaN equals nothing, not even itself.
    double scale = std::max({1.0, std::fabs(a), std::fabs(b)});
    return std::fabs(a - b) <= 1e-4 * scale;
}

namespace {

bool isEquality(Op op) { return op == Op::Eq || op == Op::Ne; }

// Ordering keeps to the same tolerance as equality, so a value that equals a bound is never also below it.
bool compareNumbers(double a, Op op, double b) {
    // With 10.0005 against 10 the difference 0.0005 is within about 0.001, so eq is true: `>`
    // fails although a is larger, and `<=` holds.
    bool eq = nearlyEqual(a, b);
    switch (op) {
        case Op::Eq: return eq;
        case Op::Ne: return !eq;
        case Op::Lt: return a < b && !eq;
        case Op::Le: return a < b || eq;
        case Op::Gt: return a > b && !eq;
        case Op::Ge: return a > b || eq;
    }
    return false;
}

const char* literalKindName(Literal::Kind k) {
    switch (k) {
        case Literal::Kind::Absent: return "absent";
        case Literal::Kind::Present: return "present";
        case Literal::Kind::Bool: return "a flag";
        case Literal::Kind::Number: return "a number";
        case Literal::Kind::Text: return "a quoted text";
        case Literal::Kind::Word: return "a bare word";
        case Literal::Kind::List: return "a list of numbers";
    }
    return "?";
}

// A non-empty error is what marks the result as a script error. A flag against 3 gives "a flag
// cannot be compared with a number (3)".
Comparison mismatch(const char* found, const Literal& l) {
    return {false, std::string(found) + " cannot be compared with " + literalKindName(l.kind) + " (" + formatLiteral(l) + ")"};
}

Comparison onlyEquality(const char* what, Op op) {
    return {false, std::string(what) + " can only be compared with == or !=, not " + opText(op)};
}

}  // namespace

// The order of the tests matters. Presence is settled first, for a value of whatever kind, then
// absent values are dismissed, and only then does the kind of the value decide which literals and
// operators are allowed. An absent value compared `!= 5` is therefore false, without an error.
Comparison compare(const Value& found, Op op, const Literal& expected) {
    using LK = Literal::Kind;
    using VK = Value::Kind;
    if (expected.kind == LK::Absent || expected.kind == LK::Present) {
        if (!isEquality(op)) return onlyEquality(expected.kind == LK::Absent ? "absent" : "present", op);
        bool isAbsent = found.kind == VK::Absent;
        // A found number 5 is not absent, so both `== present` and `!= absent` hold for it.
        bool same = expected.kind == LK::Absent ? isAbsent : !isAbsent;
        return {op == Op::Eq ? same : !same, {}};
    }
    // An absent value equals only `absent`: nothing else holds of it, by any operator.
    if (found.kind == VK::Absent) return {false, {}};
    switch (found.kind) {
        case VK::Absent: break;
        case VK::Present:
            return {false, "an object or record can only be compared with present or absent"};
        case VK::Bool:
            if (expected.kind != LK::Bool) return mismatch("a flag", expected);
            if (!isEquality(op)) return onlyEquality("a flag", op);
            // Comparing with (op == Eq) flips the answer for `!=`: true against false gives false
            // == false, so `!=` holds. Texts, enumeration names and lists use the same form.
            return {(found.flag == expected.flag) == (op == Op::Eq), {}};
        case VK::Number:
            if (expected.kind != LK::Number) return mismatch("a number", expected);
            return {compareNumbers(found.number, op, expected.number), {}};
        case VK::Text:
            if (expected.kind != LK::Text) return mismatch("a text", expected);
            if (!isEquality(op)) return onlyEquality("a text", op);
            return {(found.text == expected.text) == (op == Op::Eq), {}};
        case VK::Enum: {
            // A number is matched against the underlying value, and there ordering is allowed too.
            // A name allows only equality.
            if (expected.kind == LK::Number) {
                if (!expected.isInteger) return mismatch("an enumeration", expected);
                return {compareNumbers(found.enumValue, op, static_cast<double>(expected.integer)), {}};
            }
            if (expected.kind != LK::Word && expected.kind != LK::Text) return mismatch("an enumeration", expected);
            if (!isEquality(op)) return onlyEquality("an enumeration", op);
            // A misspelt name becomes a script error here; otherwise `!=` would hold for it
            // unnoticed. Without a type description the names are compared unchecked.
            if (found.enumType && !found.enumType->enumValue(expected.text))
                return {false, "'" + expected.text + "' is not a value of " + found.enumType->name};
            return {(found.text == expected.text) == (op == Op::Eq), {}};
        }
        case VK::List: {
            if (expected.kind != LK::List) return mismatch("a list of numbers", expected);
            if (!isEquality(op)) return onlyEquality("a list of numbers", op);
            // Different lengths are an error even for `!=`, not just an unequal result.
            if (expected.list.size() != found.list.size())
                return {false, "the value has " + std::to_string(found.list.size()) + " numbers, the literal " +
                                   std::to_string(expected.list.size())};
            bool all = true;
            // Each pair has its own tolerance, so a large element does not loosen the test for a
            // small one. One differing pair is enough for `!=` to hold.
            for (size_t i = 0; i < found.list.size(); ++i) all = all && nearlyEqual(found.list[i], expected.list[i]);
            return {all == (op == Op::Eq), {}};
        }
    }
    return {false, "cannot compare"};
}

std::string formatNumber(double d, bool float32) {
    // Whole numbers go through int64_t to avoid an exponent: 100000 stays 100000, where the
    // shortest double form is 1e+05. The bound keeps the cast in range, and infinities and NaN
    // fall through to the code below.
    if (std::floor(d) == d && std::fabs(d) < 1e15) {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(d));
        return std::string(buf, r.ptr);
    }
    char buf[64];
    // Narrowing first gives the shortest text that identifies the float: 0.1f prints as 0.1, not
    // as 0.10000000149011612.
    auto r = float32 ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(d)) : std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

std::string quoteText(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        // The backslash goes in before the character itself, so a"b becomes "a\"b". Apart from
        // these two and the newline, characters pass unchanged.
        if (c == '"' || c == '\\') out += '\\', out += c;
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out + "\"";
}

std::string formatValue(const Value& v) {
    switch (v.kind) {
        case Value::Kind::Absent: return "absent";
        case Value::Kind::Present: return "present";
        case Value::Kind::Bool: return v.flag ? "true" : "false";
        case Value::Kind::Number: return formatNumber(v.number, v.isFloat32);
        case Value::Kind::Text: return quoteText(v.text);
        case Value::Kind::Enum: return v.text;
        case Value::Kind::List: {
            std::string out;
            // The separator goes before each number but the first, so an empty list gives an empty
            // text.
            for (size_t i = 0; i < v.list.size(); ++i) out += (i ? " " : "") + formatNumber(v.list[i], v.isFloat32);
            return out;
        }
    }
    return "?";
}

std::string formatLiteral(const Literal& l) {
    switch (l.kind) {
        case Literal::Kind::Absent: return "absent";
        case Literal::Kind::Present: return "present";
        case Literal::Kind::Bool: return l.flag ? "true" : "false";
        // Printed from the 64-bit integer, since a double would lose digits above 2^53.
        case Literal::Kind::Number: return l.isInteger ? std::to_string(l.integer) : formatNumber(l.number, false);
        case Literal::Kind::Text: return quoteText(l.text);
        case Literal::Kind::Word: return l.text;
        case Literal::Kind::List: {
            std::string out;
            for (size_t i = 0; i < l.list.size(); ++i) out += (i ? " " : "") + formatNumber(l.list[i], false);
            return out;
        }
    }
    return "?";
}

}  // namespace dl::script
