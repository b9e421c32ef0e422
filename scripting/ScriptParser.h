// Turns a scenario script into commands and checks the shape of every line before anything runs,
// so a misspelt command near the end fails at once rather than after a long run.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scripting/ReferenceEvaluator.h"
#include "scripting/ScriptLexer.h"
#include "scripting/ScriptValue.h"

namespace dl::script {

struct Command {
    int line = 0;
    std::string name;          // the command word
    std::vector<Token> args;   // every token after it
    // Filled for the commands that name a value (expect, until, let, print, press, type, slide).
    Reference ref;
    Op op = Op::Eq;
    std::vector<Token> value;  // the literal of expect/until, the number of let, the text of type...
    std::vector<Token> timeout;  // until's, when given
    std::string letName;
    int letSign = 0;           // let NAME = REF + N (1) or - N (-1)
};

struct Script {
    std::vector<Command> commands;
};

// hold N [throttle T] [steer S] [brake] [nitro] [keys NAME...] [dt S]
struct HoldSpec {
    int64_t frames = 0;
    float throttle = 0;
    float steer = 0;
    bool brake = false;
    bool nitro = false;
    uint64_t keys = 0;  // one bit a key
    double dt = 0;      // 0: the script's clock
};
bool holdFromArgs(const std::vector<Token>& args, HoldSpec& out, std::string& error);

// False with the failing line's number and a message.
bool parseScript(std::string_view source, Script& out, int& errorLine, std::string& error);
bool parseCommand(const Line& line, Command& out, std::string& error);

}  // namespace dl::script
