// The scenario language on its own: tokens, literals and the comparison rules.
#include <gtest/gtest.h>

#include "scripting/ScriptParser.h"
#include "scripting/ScriptValue.h"

namespace dl::script {
namespace {

// Flattens tokens into one string, so a whole line is compared at once. The letter gives the kind,
// and numbers split into i: for integers and n: for the rest: `frames 3` becomes "w:frames | i:3".
std::string describe(const std::vector<Token>& toks) {
    std::string out;
    for (const Token& t : toks) {
        // Each token adds at least its two-character prefix, so `out` is empty only before the
        // first one. An empty text still shows, as "t:", and still gets its separator.
        if (!out.empty()) out += " | ";
        switch (t.kind) {
            case Token::Kind::Word: out += "w:" + t.text; break;
            case Token::Kind::Text: out += "t:" + t.text; break;
            case Token::Kind::Variable: out += "v:" + t.text; break;
            case Token::Kind::Number: out += (t.isInteger ? "i:" + std::to_string(t.integer) : "n:" + formatNumber(t.number, false)); break;
        }
    }
    return out;
}

// The cases fix the borders between kinds: # starts a comment except inside quotes, a lone - is a
// word while -2 is a number, 0x1F is the integer 31, and 1e3 counts as a real although its value
// is whole.
TEST(ScriptLexer, SplitsLinesIntoTokens) {
    struct Case { const char* line; const char* tokens; } cases[] = {
        {"expect GameManager.ai_name[2].text == \"Ana\"", "w:expect | w:GameManager.ai_name[2].text | w:== | t:Ana"},
        {"  frames 3   # three frames", "w:frames | i:3"},
        {"# only a comment", ""},
        {"x \"a \\\"b\\\" \\\\ c\\nd\" y", "w:x | t:a \"b\" \\ c\nd | w:y"},
        {"x \"has # inside\"", "w:x | t:has # inside"},
        {"x \"\"", "w:x | t:"},
        {"n -2 0.5 3.4028235e38 .5 0x1F +7 1e3", "w:n | i:-2 | n:0.5 | n:3.4028235e+38 | n:0.5 | i:31 | i:7 | n:1000"},
        {"let a = b - 2", "w:let | w:a | w:= | w:b | w:- | i:2"},
        {"expect x == $best", "w:expect | w:x | w:== | v:best"},
        {"enter ai 0 Finish", "w:enter | w:ai | i:0 | w:Finish"},
    };
    for (auto& c : cases) {
        std::vector<Token> toks;
        std::string error;
        // An ASSERT, because after a refused line the tokens mean nothing and comparing them would
        // only bury the lexer's message.
        ASSERT_TRUE(lexLine(c.line, toks, error)) << c.line << ": " << error;
        EXPECT_EQ(describe(toks), c.tokens) << c.line;
    }
}

// A malformed line must give both a false result and the exact message, since that message is what
// the writer of a scenario sees.
TEST(ScriptLexer, RefusesMalformedLinesWithTheirNumber) {
    struct Case { const char* line; const char* error; } cases[] = {
        {"x \"open", "a text is not closed with \""},
        {"x \"a\\tb\"", "unknown escape \\t in a text (use \\\", \\\\ or \\n)"},
        {"frames 3x", "bad number '3x'"},
        {"frames 1e", "bad number '1e'"},
        {"x ab\"c\"", "a quote inside the word 'ab'"},
        {"x \"a\"b", "a text must be followed by a blank"},
        {"x $", "bad variable '$'"},
    };
    for (auto& c : cases) {
        std::vector<Token> toks;
        std::string error;
        EXPECT_FALSE(lexLine(c.line, toks, error)) << c.line;
        EXPECT_EQ(error, c.error) << c.line;
    }
    std::vector<Line> lines;
    int line = 0;
    std::string error;
    // The unclosed text stands on the fourth line. The blank line and the comment line before it
    // have no tokens but still count, otherwise the number reported would be 2.
    EXPECT_FALSE(lexScript("frames 1\n\n# note\nprint \"x", lines, line, error));
    EXPECT_EQ(line, 4);
}

TEST(ScriptParser, ChecksEveryLineBeforeRunning) {
    struct Case { const char* text; int line; const char* error; } cases[] = {
        {"frames 1\nfrobnicate 2", 2, "unknown command 'frobnicate'"},
        {"frames 1.5", 1, "frames needs a whole number of frames, not 1.5"},
        {"frames", 1, "frames takes 1 argument, not 0"},
        {"seconds -1", 1, "seconds needs a number of seconds, not -1"},
        {"prefs-set coin int 1.5", 1, "prefs-set int needs a 32-bit whole number, not 1.5"},
        {"prefs-set coin int 3000000000", 1, "prefs-set int needs a 32-bit whole number, not 3000000000"},
        {"prefs-set name text Ana", 1, "prefs-set text needs a quoted text, not Ana"},
        {"prefs-set coin long 1", 1, "prefs-set needs int or float or text, not long"},
        {"expect pref coin 60", 1, "expect needs an operator (== != < <= > >=) after pref coin"},
        {"expect pref coin ==", 1, "expect: a value must follow the operator"},
        {"expect X.y == 1 \"a\"", 1, "expect: only numbers may form a list, not \"a\""},
        {"until X.y == 1 timeout", 1, "until: only numbers may form a list, not timeout"},
        {"key Enter", 1, "unknown key 'Enter'"},
        {"app-pause yes", 1, "app-pause needs true or false, not yes"},
        {"call Nothing", 1, "call needs Type.Operation"},
        {"print X", 1, "print: a reference names Type.field, not 'X'"},
        {"print X.y[a]", 1, "print: bad reference 'X.y[a]': an index is a whole number in [ ]"},
        {"print player.speed", 1, "print: player has .position, .euler and .velocity, not 'player.speed'"},
        {"let x = X.y * 2", 1, "let takes NAME = REF, REF + NUMBER or REF - NUMBER"},
        {"expect-log Ana", 1, "expect-log needs a quoted text, not Ana"},
        {"\"text\" first", 1, "a line must begin with a command, not \"text\""},
        {"enter ai x Finish", 1, "enter needs the number of an AI rider, not x"},
        // Found by fuzzing: a rider named ai with nothing after it was refused with no reason.
        {"seconds 4\nenter ai # A re0 Fini", 2, "enter needs the number of an AI rider after ai"},
        {"exit ai", 1, "exit needs the number of an AI rider after ai"},
        {"enter player", 1, "enter needs a tag, checkpoint N or chaser after the rider"},
        {"enter player checkpoint -1", 1, "enter needs the number of a checkpoint, not -1"},
        {"exit bot Finish", 1, "exit needs player or ai N, then a tag, checkpoint N or chaser"},
        {"services init maybe", 1, "services needs ok or fail, not maybe"},
        {"network sideways", 1, "network needs up or down, not sideways"},
        {"ads viewer maybe", 1, "ads needs watch or close, not maybe"},
        {"ads latency soon", 1, "ads needs a number of seconds, not soon"},
        {"ads paid Adaptive 1.5 \"USD\"", 1, "ads paid needs a whole number of millionths, not 1.5"},
        {"ads paid Adaptive 1500000", 1, "ads paid takes BannerType MICROS CURRENCY"},
    };
    for (auto& c : cases) {
        Script s;
        int line = 0;
        std::string error;
        EXPECT_FALSE(parseScript(c.text, s, line, error)) << c.text;
        EXPECT_EQ(line, c.line) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    Script s;
    int line = 0;
    std::string error;
    ASSERT_TRUE(parseScript("until pref coin >= 250 timeout 2.5\nlet best = pref t + 1.5\nprint pref \"my key\"", s, line, error)) << error;
    EXPECT_EQ(s.commands[0].ref.key, "coin");
    EXPECT_EQ(s.commands[0].op, Op::Ge);
    EXPECT_EQ(s.commands[0].timeout[0].number, 2.5);
    EXPECT_EQ(s.commands[1].letSign, 1);
    EXPECT_EQ(s.commands[2].ref.key, "my key");
}

// Turns the text after an operator into a Literal by the same two steps, lexing and then
// literalFromTokens. It uses EXPECT because gtest's ASSERT macros return without a value and so
// cannot stand in a function that returns one; after a failure the caller goes on with whatever
// `l` holds.
Literal lit(const std::string& text) {
    std::vector<Token> toks;
    std::string error;
    EXPECT_TRUE(lexLine(text, toks, error)) << error;
    Literal l;
    EXPECT_TRUE(literalFromTokens(toks, l, error)) << error;
    return l;
}

// Checks which comparisons hold when both sides are of comparable kinds. Numbers are compared with
// a relative tolerance: 100005 against 100000 differs by 5, the same proportion as 1.00005 against
// 1, and both pass, while 1.0002 does not. Lists compare number by number, and texts respect case.
TEST(ScriptCompare, NumbersTextsListsAndAbsent) {
    // An absent value gives false for `!= "250"` as well as for `== 250`, so a scenario cannot
    // pass a negated number check merely because the thing it names is missing.
    Value absent = Value::absent();
    struct Case { Value found; const char* op; const char* literal; bool holds; } cases[] = {
        {Value::integer(60), "==", "60", true},
        {Value::integer(60), "!=", "60", false},
        {Value::real(1.00005), "==", "1", true},      // within 1e-4 of 1
        {Value::real(1.0002), "==", "1", false},
        {Value::real(100005), "==", "100000", true},  // the tolerance grows with the magnitude
        {Value::real(3.4028235e38f, true), "==", "3.4028235e38", true},
        {Value::real(0.99995), "<", "1", false},      // equal within the tolerance, so not below
        {Value::real(0.99995), "<=", "1", true},
        {Value::real(2), ">", "1", true},
        {Value::real(2), ">=", "3", false},
        {Value::string("Ana"), "==", "\"Ana\"", true},
        {Value::string("Ana"), "!=", "\"ana\"", true},
        {Value::boolean(true), "==", "true", true},
        {Value::numbers({0.9240903, 1, 0, 1}, true), "==", "0.9240903 1 0 1", true},
        {Value::numbers({0.9240903, 1, 0, 1}, true), "==", "0.9240903 1 0.1 1", false},
        {Value::numbers({1, 2, 3}, true), "!=", "1 2 4", true},
        {absent, "==", "absent", true},
        {absent, "!=", "absent", false},
        {absent, "==", "250", false},  // absent equals only absent,
        {absent, "!=", "250", false},  // and no comparison with a number holds of it
        {absent, "<", "250", false},
        {Value::integer(0), "==", "absent", false},
        {Value::present(), "==", "present", true},
        {Value::present(), "!=", "absent", true},
        {absent, "==", "present", false},
    };
    for (auto& c : cases) {
        Op op;
        // `op` has no value until this succeeds, so a failure must end the test before `compare`
        // reads it.
        ASSERT_TRUE(opFromText(c.op, op));
        Comparison r = compare(c.found, op, lit(c.literal));
        // The error is checked apart from the result: a refused comparison could otherwise pass
        // for one that simply does not hold.
        EXPECT_TRUE(r.error.empty()) << formatValue(c.found) << " " << c.op << " " << c.literal << ": " << r.error;
        EXPECT_EQ(r.holds, c.holds) << formatValue(c.found) << " " << c.op << " " << c.literal;
    }
}

// Kinds are not converted into each other: the text "60" against the number 60 is a mistake in the
// script, not an unequal pair. Ordering is refused for texts, flags and absent against absent,
// whereas absent < 250 in the test above is merely false.
TEST(ScriptCompare, MismatchedSidesAreScriptErrors) {
    struct Case { Value found; const char* op; const char* literal; const char* error; } cases[] = {
        {Value::string("60"), "==", "60", "a text cannot be compared with a number (60)"},
        {Value::string("Ana"), "==", "Ana", "a text cannot be compared with a bare word (Ana)"},
        {Value::string("a"), "<", "\"b\"", "a text can only be compared with == or !=, not <"},
        {Value::integer(1), "==", "true", "a number cannot be compared with a flag (true)"},
        {Value::integer(1), "==", "\"1\"", "a number cannot be compared with a quoted text (\"1\")"},
        {Value::boolean(true), ">", "false", "a flag can only be compared with == or !=, not >"},
        {Value::numbers({1, 2, 3}), "==", "1 2", "the value has 3 numbers, the literal 2"},
        {Value::present(), "==", "1", "an object or record can only be compared with present or absent"},
        {Value::absent(), "<", "absent", "absent can only be compared with == or !=, not <"},
    };
    for (auto& c : cases) {
        Op op;
        ASSERT_TRUE(opFromText(c.op, op));
        EXPECT_EQ(compare(c.found, op, lit(c.literal)).error, c.error) << c.literal;
    }
}

// Printed values must read back as literals, so they can be copied from a message into a script.
// Quotes, backslashes and newlines therefore come out escaped as the lexer accepts them.
TEST(ScriptValue, PrintsValuesAsLiteralsWouldWriteThem) {
    // The float widened to double has further digits, which must not appear. Likewise 0.2f in the
    // list below is about 0.200000003 as a double but prints as 0.2.
    EXPECT_EQ(formatValue(Value::real(0.9240903f, true)), "0.9240903");
    EXPECT_EQ(formatValue(Value::real(3.4028235e38f, true)), "3.4028235e+38");
    EXPECT_EQ(formatValue(Value::integer(-7)), "-7");
    EXPECT_EQ(formatValue(Value::real(60.0, true)), "60");
    EXPECT_EQ(formatValue(Value::string("say \"hi\"\n")), "\"say \\\"hi\\\"\\n\"");
    EXPECT_EQ(formatValue(Value::numbers({0.2f, 1, 0.5f}, true)), "0.2 1 0.5");
}

}  // namespace
}  // namespace dl::script
