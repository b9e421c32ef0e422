// Splits a scenario script into lines of tokens: bare words, quoted texts (with \" \\ \n),
// numbers written as in C, and $NAME variables. `#` outside a text starts a comment.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dl::script {

struct Token {
    enum class Kind { Word, Text, Number, Variable };
    Kind kind = Kind::Word;
    std::string text;  // the word, the unescaped text, the number as written, the variable's name
    double number = 0;
    bool isInteger = false;  // written without a fraction or exponent
    int64_t integer = 0;     // when isInteger
};

struct Line {
    int number = 0;  // 1-based
    std::vector<Token> tokens;
};

// Lines without tokens (blank, comment only) are left out. On a malformed line returns false with
// the line number and a message.
bool lexScript(std::string_view source, std::vector<Line>& out, int& errorLine, std::string& error);
bool lexLine(std::string_view line, std::vector<Token>& out, std::string& error);

// True when the whole of `s` is a C number; fills number, isInteger and integer.
bool parseNumber(std::string_view s, Token& t);

}  // namespace dl::script
