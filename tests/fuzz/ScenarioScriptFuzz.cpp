// libFuzzer target for the scenario-script reader: a script sent with a bug report (or written
// from a stranger's ride) is read before anything runs. Besides crashes and sanitizer reports it
// checks the reader's promises: a refused script names a line of it and says why on one line,
// reading is deterministic, and any text written as a quoted literal reads back as itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "scripting/ScriptLexer.h"
#include "scripting/ScriptParser.h"
#include "scripting/ScriptValue.h"

namespace {

// A broken promise names itself, so a finding says what went wrong before its stack.
#define check(ok) \
    do { \
        if (!(ok)) { \
            std::fprintf(stderr, "broken promise at line %d: %s\n", __LINE__, #ok); \
            std::abort(); \
        } \
    } while (0)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;

    dl::script::Script script;
    int errorLine = 0;
    std::string error;
    const bool ok = dl::script::parseScript(text, script, errorLine, error);
    if (ok) {
        int last = 0;
        for (const dl::script::Command& c : script.commands) {
            check(c.line > last && c.line <= lines && !c.name.empty());
            last = c.line;
        }
    } else {
        // Where and why it was refused, which the promise alone does not show.
        if (!(errorLine >= 1 && errorLine <= lines && !error.empty()))
            std::fprintf(stderr, "refused at line %d of %d: \"%s\"\n", errorLine, lines, error.c_str());
        check(errorLine >= 1 && errorLine <= lines && !error.empty());
    }
    dl::script::Script again;
    int againLine = 0;
    std::string againError;
    check(dl::script::parseScript(text, again, againLine, againError) == ok);
    check(againLine == errorLine && againError == error && again.commands.size() == script.commands.size());

    // The writer of a ride as a script quotes names and texts from the ride's file this way.
    std::vector<dl::script::Token> tokens;
    std::string why;
    check(dl::script::lexLine("type " + dl::script::quoteText(text), tokens, why));
    check(tokens.size() == 2 && tokens[1].kind == dl::script::Token::Kind::Text && tokens[1].text == text);
    return 0;
}
