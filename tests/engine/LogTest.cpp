// The debug log's memory: the messages kept read back exactly, across the end of its rings, and
// the oldest go once the message or text cap is reached.
#include <gtest/gtest.h>

#include <string>

#include "engine/Log.h"

namespace {

using dl::Debug::Severity;
using dl::Log;

// Message i: a length that varies (0 to 60 bytes, so some cross the ring's end) and a text that
// names it.
std::string messageFor(uint64_t i) {
    std::string s = "m" + std::to_string(i) + "\n";
    s.resize(i % 61, static_cast<char>('a' + i % 26));
    return s;
}

Severity severityFor(uint64_t i) { return static_cast<Severity>(i % 3); }

void expectKeptExactly(const Log& log, uint64_t written) {
    ASSERT_EQ(log.size(), written);
    Log::Entry e;
    EXPECT_FALSE(log.get(written, e));
    if (log.firstKept() > 0) EXPECT_FALSE(log.get(log.firstKept() - 1, e));
    for (uint64_t i = log.firstKept(); i < written; ++i) {
        ASSERT_TRUE(log.get(i, e)) << i;
        ASSERT_EQ(e.text, messageFor(i)) << i;
        ASSERT_EQ(e.severity, severityFor(i)) << i;
    }
}

TEST(LogTest, KeepsTheNewestMessagesExactlyWithinItsCaps) {
    Log log;
    log.echoToStderr = false;
    // Short messages: the message cap binds first.
    uint64_t n = 0;
    for (; n < 1000; ++n) log.write(severityFor(n), messageFor(n));
    EXPECT_EQ(log.firstKept(), 0u);
    expectKeptExactly(log, n);
    // Past both caps, several times round the rings.
    for (; n < 3 * Log::kCap + 17; ++n) log.write(severityFor(n), messageFor(n));
    EXPECT_GT(log.firstKept(), 0u);
    EXPECT_LE(log.size() - log.firstKept(), Log::kCap);
    expectKeptExactly(log, n);
}

TEST(LogTest, LongMessagesAreBoundByTheTextCap) {
    Log log;
    log.echoToStderr = false;
    const std::string big(1000, 'x');
    for (int i = 0; i < 5000; ++i) log.write(Severity::Info, big + std::to_string(i));
    uint64_t kept = log.size() - log.firstKept();
    EXPECT_LE(kept * 1000, Log::kTextCap);
    EXPECT_GE(kept * 1004 + 1004, Log::kTextCap);
    Log::Entry e;
    ASSERT_TRUE(log.get(log.size() - 1, e));
    EXPECT_EQ(e.text, big + "4999");
    ASSERT_TRUE(log.get(log.firstKept(), e));
    EXPECT_EQ(e.text, big + std::to_string(log.firstKept()));

    // One message longer than the whole ring keeps its end, alone.
    std::string huge(Log::kTextCap + 10, 'h');
    huge.replace(huge.size() - 3, 3, "end");
    log.write(Severity::Warning, huge);
    EXPECT_EQ(log.firstKept(), log.size() - 1);
    ASSERT_TRUE(log.get(log.size() - 1, e));
    EXPECT_EQ(e.text.size(), Log::kTextCap);
    EXPECT_EQ(e.text.substr(e.text.size() - 3), "end");
    EXPECT_EQ(e.severity, Severity::Warning);

    // An empty message after it is kept too.
    log.write(Severity::Info, "");
    ASSERT_TRUE(log.get(log.size() - 1, e));
    EXPECT_EQ(e.text, "");
}

}  // namespace
