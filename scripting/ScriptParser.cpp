#include "scripting/ScriptParser.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <map>

#include "platform/Input.h"

namespace dl::script {

namespace {

using Kind = Token::Kind;

// Shows a token in messages as it looked in the script: texts get their quotes back and variables
// the $ that the lexer removed.
std::string show(const Token& t) { return t.kind == Kind::Text ? quoteText(t.text) : (t.kind == Kind::Variable ? "$" + t.text : t.text); }

// The kind must match too, so a quoted "player" is data and not the keyword.
bool isWord(const Token& t, const char* w) { return t.kind == Kind::Word && t.text == w; }

// Each check returns true silently, or writes the error and returns false, so checks chained with
// && report the first failure. It holds only references, so the command and the error string must
// outlive it.
struct Checker {
    const Command& c;
    std::string& error;

    // This has to come before the checks that take an index, because those read the arguments
    // without testing the range.
    bool count(size_t n) {
        if (c.args.size() == n) return true;
        error = c.name + (n == 0 ? " takes no arguments" : " takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s")) +
                ", not " + std::to_string(c.args.size());
        return false;
    }
    // A quoted text is as good as a bare word, which allows names with blanks in them. Numbers and
    // variables are refused.
    bool word(size_t i, const char* what) {
        if (c.args[i].kind == Kind::Word || c.args[i].kind == Kind::Text) return true;
        error = c.name + " needs " + what + ", not " + show(c.args[i]);
        return false;
    }
    bool text(size_t i) {
        if (c.args[i].kind == Kind::Text || c.args[i].kind == Kind::Variable) return true;
        error = c.name + " needs a quoted text, not " + show(c.args[i]);
        return false;
    }
    // Negative numbers are refused for every caller. With wholeOnly the spelling counts, so 5
    // passes and 5.0 doesn't.
    bool number(const Token& t, const char* what, bool wholeOnly) {
        if (t.kind == Kind::Variable) return true;
        if (t.kind == Kind::Number && (!wholeOnly || t.isInteger) && t.number >= 0) return true;
        error = c.name + " needs " + what + ", not " + show(t);
        return false;
    }
    bool oneOf(size_t i, std::initializer_list<const char*> words) {
        std::string list;
        for (const char* w : words) {
            if (isWord(c.args[i], w)) return true;
            list += std::string(list.empty() ? "" : " or ") + w;
        }
        error = c.name + " needs " + list + ", not " + show(c.args[i]);
        return false;
    }
    // A single value may be of any kind, but several must all be numbers or variables, as in a
    // position written 1 2 3.
    bool literal(const std::vector<Token>& toks) {
        if (toks.empty()) {
            error = c.name + ": a value must follow the operator";
            return false;
        }
        if (toks.size() > 1)
            for (const Token& t : toks)
                if (t.kind != Kind::Number && t.kind != Kind::Variable) {
                    error = c.name + ": only numbers may form a list, not " + show(t);
                    return false;
                }
        return true;
    }
};

// REF OP LITERAL... for expect and until (until's "timeout S" is split off first).
bool comparison(Command& c, std::vector<Token> toks, std::string& error) {
    // parseReference moves pos past the reference, so the operator is expected at the place where
    // it stops.
    size_t pos = 0;
    if (!parseReference(toks, pos, c.ref, error)) {
        // The callee's message is kept and the command's name put in front of it.
        error = c.name + ": " + error;
        return false;
    }
    if (pos >= toks.size() || toks[pos].kind != Kind::Word || !opFromText(toks[pos].text, c.op)) {
        error = c.name + " needs an operator (== != < <= > >=) after " + c.ref.written;
        return false;
    }
    // Everything after the operator is the value: for == 1 2 3 three tokens are stored.
    c.value.assign(toks.begin() + static_cast<long>(pos) + 1, toks.end());
    return Checker{c, error}.literal(c.value);
}

// Here extra is the exact number of tokens that must follow the reference. A caller that passes 1
// can read c.value[0] once this has returned true.
bool justReference(Command& c, std::string& error, size_t extra) {
    size_t pos = 0;
    if (!parseReference(c.args, pos, c.ref, error)) {
        error = c.name + ": " + error;
        return false;
    }
    if (c.args.size() - pos != extra) {
        error = c.name + " takes a reference" + (extra ? " and a value" : "") + ", not " + std::to_string(c.args.size()) + " arguments";
        return false;
    }
    c.value.assign(c.args.begin() + static_cast<long>(pos), c.args.end());
    return true;
}

// enter|exit player|ai N  TAG | checkpoint N | chaser
bool contact(Command& c, std::string& error) {
    const auto& a = c.args;
    size_t i = 1;
    if (a.empty() || !(isWord(a[0], "player") || isWord(a[0], "ai"))) {
        error = c.name + " needs player or ai N, then a tag, checkpoint N or chaser";
        return false;
    }
    if (isWord(a[0], "ai")) {
        if (a.size() < 2) {
            error = c.name + " needs the number of an AI rider after ai";
            return false;
        }
        if (!Checker{c, error}.number(a[1], "the number of an AI rider", true)) return false;
        i = 2;
    }
    size_t rest = a.size() - std::min(a.size(), i);
    if (rest == 2 && isWord(a[i], "checkpoint")) return Checker{c, error}.number(a[i + 1], "the number of a checkpoint", true);
    if (rest == 1 && (a[i].kind == Kind::Word || a[i].kind == Kind::Text)) return true;
    error = c.name + " needs a tag, checkpoint N or chaser after the rider";
    return false;
}

bool isWordAmong(const Token& t, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (isWord(t, w)) return true;
    return false;
}

using Parse = std::function<bool(Command&, std::string&)>;

const std::map<std::string, Parse>& commandTable() {
    static const std::map<std::string, Parse> t = {
        {"prefs-clear", [](Command& c, std::string& e) { return Checker{c, e}.count(0); }},
        {"prefs-delete", [](Command& c, std::string& e) { Checker k{c, e}; return k.count(1) && k.word(0, "a key"); }},
        {"prefs-set", [](Command& c, std::string& e) {
             Checker k{c, e};
             if (!k.count(3) || !k.word(0, "a key") || !k.oneOf(1, {"int", "float", "text"})) return false;
             const Token& v = c.args[2];
             if (v.kind == Kind::Variable) return true;
             const std::string& type = c.args[1].text;
             bool ok = type == "text" ? v.kind == Kind::Text
                     : type == "int"  ? v.kind == Kind::Number && v.isInteger && v.integer >= INT32_MIN && v.integer <= INT32_MAX
                                      : v.kind == Kind::Number;
             if (!ok) e = "prefs-set " + type + " needs " + (type == "text" ? "a quoted text" : type == "int" ? "a 32-bit whole number" : "a number") + ", not " + show(v);
             return ok;
         }},
        {"load", [](Command& c, std::string& e) { Checker k{c, e}; return k.count(1) && k.word(0, "a scene name"); }},
        {"frames", [](Command& c, std::string& e) { Checker k{c, e}; return k.count(1) && k.number(c.args[0], "a whole number of frames", true); }},
        {"seconds", [](Command& c, std::string& e) { Checker k{c, e}; return k.count(1) && k.number(c.args[0], "a number of seconds", false); }},
        {"until", [](Command& c, std::string& e) {
             std::vector<Token> toks = c.args;
             if (toks.size() >= 2 && isWord(toks[toks.size() - 2], "timeout")) {
                 c.timeout = {toks.back()};
                 toks.resize(toks.size() - 2);
                 if (!Checker{c, e}.number(c.timeout[0], "a timeout in seconds", false)) return false;
             }
             return comparison(c, toks, e);
         }},
        {"expect", [](Command& c, std::string& e) { return comparison(c, c.args, e); }},
        {"print", [](Command& c, std::string& e) { return justReference(c, e, 0); }},
        {"press", [](Command& c, std::string& e) { return justReference(c, e, 0); }},
        {"type", [](Command& c, std::string& e) {
             if (!justReference(c, e, 1)) return false;
             if (c.value[0].kind == Kind::Text || c.value[0].kind == Kind::Variable) return true;
             e = "type needs a quoted text, not " + show(c.value[0]);
             return false;
         }},
        {"slide", [](Command& c, std::string& e) {
             if (!justReference(c, e, 1)) return false;
             if (c.value[0].kind == Kind::Number || c.value[0].kind == Kind::Variable) return true;
             e = "slide needs a number, not " + show(c.value[0]);
             return false;
         }},
        {"call", [](Command& c, std::string& e) {
             if (c.args.empty() || c.args[0].kind != Kind::Word || c.args[0].text.find('.') == std::string::npos) {
                 e = "call needs Type.Operation";
                 return false;
             }
             for (size_t i = 1; i < c.args.size(); ++i)
                 if (c.args[i].kind == Kind::Word && c.args[i].text.find('.') != std::string::npos) {
                     e = "call: '" + c.args[i].text + "' is not a value (arguments are literals)";
                     return false;
                 }
             return true;
         }},
        {"key", [](Command& c, std::string& e) {
             if (!Checker{c, e}.count(1)) return false;
             if (keyFromName(c.args[0].text) != Key::None && c.args[0].kind != Kind::Text) return true;
             e = "unknown key '" + c.args[0].text + "'";
             return false;
         }},
        {"app-pause", [](Command& c, std::string& e) { Checker k{c, e}; return k.count(1) && k.oneOf(0, {"true", "false"}); }},
        {"let", [](Command& c, std::string& e) {
             if (c.args.size() < 3 || c.args[0].kind != Kind::Word || !isWord(c.args[1], "=")) {
                 e = "let needs NAME = REF";
                 return false;
             }
             c.letName = c.args[0].text;
             for (char ch : c.letName)
                 if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_')) {
                     e = "let: bad name '" + c.letName + "'";
                     return false;
                 }
             std::vector<Token> rest(c.args.begin() + 2, c.args.end());
             size_t pos = 0;
             if (!parseReference(rest, pos, c.ref, e)) {
                 e = "let: " + e;
                 return false;
             }
             if (pos == rest.size()) return true;
             if (rest.size() - pos == 2 && (isWord(rest[pos], "+") || isWord(rest[pos], "-")) &&
                 (rest[pos + 1].kind == Kind::Number || rest[pos + 1].kind == Kind::Variable)) {
                 c.letSign = isWord(rest[pos], "+") ? 1 : -1;
                 c.value = {rest[pos + 1]};
                 return true;
             }
             e = "let takes NAME = REF, REF + NUMBER or REF - NUMBER";
             return false;
         }},
        {"expect-log", [](Command& c, std::string& e) { Checker k{c, e}; return k.count(1) && k.text(0); }},
        {"expect-log-prefix", [](Command& c, std::string& e) { Checker k{c, e}; return k.count(1) && k.text(0); }},
        {"expect-no-log", [](Command& c, std::string& e) { Checker k{c, e}; return k.count(1) && k.text(0); }},
        {"skip-log", [](Command& c, std::string& e) { return Checker{c, e}.count(0); }},
        {"services", [](Command& c, std::string& e) {
             Checker k{c, e};
             if (c.args.size() == 2 && isWord(c.args[0], "documents")) return k.word(1, "a file");
             if (!k.count(2) || !k.oneOf(0, {"init", "fetch", "documents"})) return false;
             return k.oneOf(1, {"ok", "fail"});
         }},
        {"network", [](Command& c, std::string& e) { Checker k{c, e}; return k.count(1) && k.oneOf(0, {"up", "down"}); }},
        {"ads", [](Command& c, std::string& e) {
             Checker k{c, e};
             if (c.args.empty()) return k.count(1);
             if (!k.oneOf(0, {"fill", "latency", "viewer", "duration", "consent", "paid"})) return false;
             const std::string& what = c.args[0].text;
             if (what == "paid") {
                 if (c.args.size() != 4) {
                     e = "ads paid takes BannerType MICROS CURRENCY";
                     return false;
                 }
                 if (c.args[1].kind != Kind::Word) {
                     e = "ads paid needs a BannerType, not " + show(c.args[1]);
                     return false;
                 }
                 if (c.args[2].kind != Kind::Variable && !(c.args[2].kind == Kind::Number && c.args[2].isInteger)) {
                     e = "ads paid needs a whole number of millionths, not " + show(c.args[2]);
                     return false;
                 }
                 return k.word(3, "a currency code (\"\" for none)");
             }
             if (!k.count(2)) return false;
             if (what == "fill") return k.oneOf(1, {"true", "false"});
             if (what == "viewer") return k.oneOf(1, {"watch", "close"});
             if (what == "consent") return k.oneOf(1, {"obtained", "required", "not-required"});
             return k.number(c.args[1], "a number of seconds", false);
         }},
        {"level", [](Command& c, std::string& e) {
             Checker k{c, e};
             if (c.args.size() != 2 && c.args.size() != 4) {
                 e = "level takes MODE N or arena N ground GROUND";
                 return false;
             }
             if (!k.oneOf(0, {"race", "stunt", "arena", "challenge"}) || !k.number(c.args[1], "a level number from 1", true)) return false;
             if (c.args[1].kind == Kind::Number && c.args[1].integer < 1) {
                 e = "level needs a level number from 1, not " + show(c.args[1]);
                 return false;
             }
             if (c.args.size() == 2) return true;
             if (!isWord(c.args[0], "arena") || !isWord(c.args[2], "ground")) {
                 e = "level: only the arena has grounds (level arena N ground GROUND)";
                 return false;
             }
             return k.oneOf(3, {"green", "snow", "desert"});
         }},
        {"seed", [](Command& c, std::string& e) {
             Checker k{c, e};
             if (!k.count(1) || !k.number(c.args[0], "a whole number from 0 to 4294967295", true)) return false;
             if (c.args[0].kind == Kind::Number && c.args[0].integer > 4294967295LL) {
                 e = "seed needs a whole number from 0 to 4294967295, not " + show(c.args[0]);
                 return false;
             }
             return true;
         }},
        {"hold", [](Command& c, std::string& e) {
             HoldSpec h;
             if (holdFromArgs(c.args, h, e)) return true;
             e = "hold: " + e;
             return false;
         }},
        {"click", [](Command& c, std::string& e) {
             Checker k{c, e};
             if (c.args.size() == 2) return k.text(0) && k.oneOf(1, {"in-frame"});
             return k.count(1) && k.text(0);
         }},
        {"reset-bike", [](Command& c, std::string& e) {
             Checker k{c, e};
             if (c.args.size() == 1) return k.oneOf(0, {"in-frame"});
             return k.count(0);
         }},
        {"back-to-track", [](Command& c, std::string& e) {
             Checker k{c, e};
             if (c.args.size() == 1) return k.oneOf(0, {"in-frame"});
             return k.count(0);
         }},
        {"enter", [](Command& c, std::string& e) { return contact(c, e); }},
        {"exit", [](Command& c, std::string& e) { return contact(c, e); }},
        {"expect-event", [](Command& c, std::string& e) { Checker k{c, e}; return k.count(1) && k.word(0, "an event name"); }},
        {"expect-no-event", [](Command& c, std::string& e) { return Checker{c, e}.count(0); }},
        {"skip-events", [](Command& c, std::string& e) { return Checker{c, e}.count(0); }},
    };
    return t;
}

}  // namespace

// Reads the arguments of a hold line: a frame count, then controls in any order. Variables are not
// accepted anywhere in it. The result is reset first and filled along the way, so after a failure
// it may hold some of the controls.
bool holdFromArgs(const std::vector<Token>& a, HoldSpec& out, std::string& error) {
    out = HoldSpec{};
    if (a.empty() || a[0].kind != Kind::Number || !a[0].isInteger || a[0].integer < 1) {
        error = "needs a whole number of frames from 1" + (a.empty() ? std::string() : ", not " + show(a[0]));
        return false;
    }
    out.frames = a[0].integer;
    // One flag for each of throttle, steer, brake, nitro and dt. keys has none, so it may be
    // repeated and its names add up.
    bool seen[5] = {};
    auto once = [&](int i, const char* w) {
        // The assignment also supplies the return value, so a first use yields true.
        if (!seen[i]) return seen[i] = true;
        error = std::string(w) + " given twice";
        return false;
    };
    auto num = [&](size_t i, const char* w, double lo, double hi, double& v) {
        // Both limits are allowed. A control word at the end of the line puts i past the last
        // token, which is caught here before it is read.
        if (i >= a.size() || a[i].kind != Kind::Number || a[i].number < lo || a[i].number > hi) {
            error = std::string(w) + " needs a number from " + formatNumber(lo, false) + " to " + formatNumber(hi, false) +
                    (i < a.size() ? ", not " + show(a[i]) : std::string());
            return false;
        }
        v = a[i].number;
        return true;
    };
    for (size_t i = 1; i < a.size(); ++i) {
        double v = 0;
        if (isWord(a[i], "throttle")) {
            // The ++i steps onto the value, and the loop's own step then moves past it. It runs
            // only if the control wasn't given before.
            if (!once(0, "throttle") || !num(++i, "throttle", -1, 1, v)) return false;
            out.throttle = static_cast<float>(v);
        } else if (isWord(a[i], "steer")) {
            if (!once(1, "steer") || !num(++i, "steer", -1, 1, v)) return false;
            out.steer = static_cast<float>(v);
        } else if (isWord(a[i], "brake")) {
            if (!once(2, "brake")) return false;
            out.brake = true;
        } else if (isWord(a[i], "nitro")) {
            if (!once(3, "nitro")) return false;
            out.nitro = true;
        } else if (isWord(a[i], "dt")) {
            if (!once(4, "dt") || !num(++i, "dt", 0, 1, v)) return false;
            // The range check includes 0, so a step of zero has to be refused separately.
            if (v <= 0) {
                error = "dt needs a number of seconds above 0";
                return false;
            }
            out.dt = v;
        } else if (isWord(a[i], "keys")) {
            size_t n = 0;
            // Key names up to the next control word; "7" is a key too.
            while (i + 1 < a.size() && a[i + 1].kind != Kind::Text && a[i + 1].kind != Kind::Variable &&
                   !isWordAmong(a[i + 1], {"throttle", "steer", "brake", "nitro", "dt", "keys"})) {
                Key k = keyFromName(a[++i].text);
                if (k == Key::None) {
                    error = "unknown key '" + a[i].text + "'";
                    return false;
                }
                // The key's number is its bit position, the same layout holdLine reads when it
                // writes the names. Naming a key twice changes nothing.
                out.keys |= uint64_t{1} << static_cast<size_t>(k);
                ++n;
            }
            if (n == 0) {
                error = "keys needs at least one key name";
                return false;
            }
        } else {
            error = "unknown control " + show(a[i]) + " (throttle, steer, brake, nitro, keys or dt)";
            return false;
        }
    }
    return true;
}

// The line must have at least one token, as the lines from lexScript do. The output is reset
// first, so nothing is left over from an earlier command.
bool parseCommand(const Line& line, Command& out, std::string& error) {
    out = Command{};
    out.line = line.number;
    const Token& first = line.tokens[0];
    if (first.kind != Kind::Word) {
        error = "a line must begin with a command, not " + show(first);
        return false;
    }
    out.name = first.text;
    // The command's name is not among the arguments, so args[0] is the first word after it.
    out.args.assign(line.tokens.begin() + 1, line.tokens.end());
    auto& table = commandTable();
    auto it = table.find(out.name);
    if (it == table.end()) {
        error = "unknown command '" + out.name + "'";
        return false;
    }
    // The entry gets the command itself, because it may add the parsed reference, value or timeout
    // as well as judge it.
    return it->second(out, error);
}

bool parseScript(std::string_view source, Script& out, int& errorLine, std::string& error) {
    out = Script{};
    std::vector<Line> lines;
    if (!lexScript(source, lines, errorLine, error)) return false;
    for (const Line& l : lines) {
        Command c;
        if (!parseCommand(l, c, error)) {
            // parseCommand gives only a message, so the line number is added here. The commands
            // accepted before the failure remain in the output.
            errorLine = l.number;
            return false;
        }
        out.commands.push_back(std::move(c));
    }
    return true;
}

}  // namespace dl::script
