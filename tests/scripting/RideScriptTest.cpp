// A ride written as a script, from a file that may come from anyone: the ride's own texts stay in
// their comments and quotes, and the script holds only the lines the writer means (found by
// fuzzing the replay reader).
#include <gtest/gtest.h>

#include <set>

#include "scripting/RideScript.h"
#include "scripting/ScriptParser.h"

namespace dl::script {
namespace {

replay::Ride strangersRide() {
    replay::Ride r;
    r.version = DL_VERSION;
    r.mode = 3;
    r.level = 0;
    r.bike = "Bike_2\nload MainMenu";
    r.prefs = {{"PlayerName", 3, 0, 0, "Ana\"\nload MainMenu"}};
    r.frames = {{1.0f / 60, 1, 0, false, false, 0}, {1.0f / 60, 1, 0.5f, false, false, 0}};
    r.presses = {{1, replay::Phase::InFrame, replay::PressKind::Button, "Canvas/\"Next\"\nload MainMenu"}};
    r.ending.outcome = replay::Outcome::Complete;
    static const char result[] = "arena level 1 complete\nCoins      0\0 10\nTime left  nan\n";
    r.ending.result.assign(result, sizeof result - 1);
    return r;
}

TEST(RideScriptTest, AStrangersTextsNeverBecomeLinesOfTheScript) {
    const std::string text = rideScript(strangersRide(), "ride\nload MainMenu.dlr");
    Script script;
    int line = 0;
    std::string error;
    ASSERT_TRUE(parseScript(text, script, line, error)) << "line " << line << ": " << error << "\n" << text;
    std::multiset<std::string> names;
    for (const Command& c : script.commands) names.insert(c.name);
    EXPECT_EQ(names.count("load"), 0u) << text;
    EXPECT_EQ(names.count("prefs-set"), 1u);
    EXPECT_EQ(names.count("click"), 1u);
    EXPECT_EQ(names.count("hold"), 2u);
    // A Coins column that is not a number gives no expectation rather than a broken one.
    EXPECT_EQ(text.find("expect pref coin"), std::string::npos) << text;
}

}  // namespace
}  // namespace dl::script
