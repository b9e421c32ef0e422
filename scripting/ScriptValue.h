// What a reference reads and what a literal writes, and how the two are compared: numbers with a
// small relative tolerance, texts exactly, lists element by element, `absent` equal only to itself.
#pragma once
#include <string>
#include <vector>

#include "scripting/ScriptLexer.h"

namespace dl {
struct TypeDesc;
}

namespace dl::script {

struct Value {
    enum class Kind { Absent, Present, Bool, Number, Text, Enum, List };
    Kind kind = Kind::Absent;
    bool flag = false;
    double number = 0;
    bool isInteger = false;  // an integer field or preference
    bool isFloat32 = false;  // read from a 32-bit float, printed as one
    std::string text;        // texts, and the value name of an enumeration
    const TypeDesc* enumType = nullptr;
    int enumValue = 0;
    std::vector<double> list;

    static Value absent() { return {}; }
    static Value present() { Value v; v.kind = Kind::Present; return v; }
    static Value boolean(bool b) { Value v; v.kind = Kind::Bool; v.flag = b; return v; }
    static Value integer(int64_t i) { Value v; v.kind = Kind::Number; v.number = static_cast<double>(i); v.isInteger = true; return v; }
    static Value real(double d, bool float32 = false) { Value v; v.kind = Kind::Number; v.number = d; v.isFloat32 = float32; return v; }
    static Value string(std::string s) { Value v; v.kind = Kind::Text; v.text = std::move(s); return v; }
    static Value numbers(std::vector<double> l, bool float32 = false) { Value v; v.kind = Kind::List; v.list = std::move(l); v.isFloat32 = float32; return v; }
};

// The right-hand side of a comparison or an argument, as written.
struct Literal {
    enum class Kind { Absent, Present, Bool, Number, Text, Word, List };
    Kind kind = Kind::Absent;
    bool flag = false;
    double number = 0;
    bool isInteger = false;
    int64_t integer = 0;
    std::string text;  // quoted texts and bare words
    std::vector<double> list;
};

// A literal from tokens (already with $NAME replaced): one token, or several numbers forming a list.
bool literalFromTokens(const std::vector<Token>& tokens, Literal& out, std::string& error);
// The literal a remembered value stands for when written as $NAME.
std::vector<Token> tokensOf(const Value& v);

enum class Op { Eq, Ne, Lt, Le, Gt, Ge };
bool opFromText(const std::string& s, Op& out);
const char* opText(Op op);

// Numbers differing by at most 1e-4 times the larger of 1 and their magnitudes are equal.
bool nearlyEqual(double a, double b);

struct Comparison {
    bool holds = false;
    std::string error;  // set when the two sides cannot be compared: a script error
};
Comparison compare(const Value& found, Op op, const Literal& expected);

// How print and failure messages show a value: texts quoted with escapes, numbers shortest.
std::string formatValue(const Value& v);
std::string formatLiteral(const Literal& l);
std::string quoteText(const std::string& s);
std::string formatNumber(double d, bool float32);

}  // namespace dl::script
