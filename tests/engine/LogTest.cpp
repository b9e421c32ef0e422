// The debug log's memory: the messages kept read back exactly, across the end of its rings, and
// the oldest go once the message or text cap is reached; the file starts anew each start, keeps
// the last one, and stops at its cap.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <sys/mman.h>

#include "engine/core/Log.h"
#include "support/TempDir.h"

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

std::string fileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(LogTest, EachStartBeginsANewFileAndKeepsTheLastOne) {
    dl::test::TempDir dir("dl-log");
    const auto file = dir.path() / "log.txt", previous = dir.path() / "log.1.txt";
    EXPECT_EQ(Log::previousFile(file), previous);
    for (const char* start : {"first", "second", "third"}) {
        Log log;
        log.echoToStderr = false;
        log.setFile(file);
        log.write(Severity::Info, start);
        log.write(Severity::Warning, "again");
    }
    EXPECT_EQ(fileText(file), "third\nwarning: again\n");
    EXPECT_EQ(fileText(previous), "second\nwarning: again\n");
}

TEST(LogTest, TheFileStopsAtItsCapWithALastLineAndMemoryKeepsEverything) {
    dl::test::TempDir dir("dl-log");
    const auto file = dir.path() / "log.txt";
    Log log;
    log.echoToStderr = false;
    log.fileCap = 1000;
    log.setFile(file);
    for (int i = 0; i < 500; ++i) log.write(Severity::Info, "Player is on Ground " + std::to_string(i));
    const std::string text = fileText(file);
    const std::string last = "The log file reached its limit of 1000 bytes; later messages are not written to it.\n";
    ASSERT_GT(text.size(), last.size());
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
    const std::string body = text.substr(0, text.size() - last.size());
    EXPECT_LE(body.size(), 1000u);
    EXPECT_GT(body.size(), 1000u - 30);  // filled up to the line that did not fit
    EXPECT_EQ(body.substr(0, 23), "Player is on Ground 0\nP");
    EXPECT_EQ(body.back(), '\n');
    // Later messages: not in the file, still read back from memory.
    log.write(Severity::Info, "after the cap");
    EXPECT_EQ(fileText(file), text);
    Log::Entry e;
    ASSERT_TRUE(log.get(log.size() - 1, e));
    EXPECT_EQ(e.text, "after the cap");
}

TEST(LogTest, LinesReachTheFileInBatchesAndAllOfThemOnACrash) {
    dl::test::TempDir dir("dl-log");
    const auto file = dir.path() / "log.txt";
    {
        Log log;
        log.echoToStderr = false;
        log.setFile(file);
        log.write(Severity::Info, "Player is on ground!");
        log.flushIfDue();
        EXPECT_EQ(fileText(file), "");  // not yet due
        log.write(Severity::Warning, "at once");
        EXPECT_EQ(fileText(file), "Player is on ground!\nwarning: at once\n");
        log.write(Severity::Info, "later");
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        log.flushIfDue();
        EXPECT_EQ(fileText(file), "Player is on ground!\nwarning: at once\nlater\n");
        log.write(Severity::Info, "on closing");
    }
    EXPECT_EQ(fileText(file), "Player is on ground!\nwarning: at once\nlater\non closing\n");

    // A crash, by a fault or by abort, still leaves every line in the file. The fault is a store
    // to a page that cannot be written: a store to null is undefined behaviour that the sanitizer
    // build stops before it faults, ending the program without a signal, where no log can follow.
    void* locked = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(locked, MAP_FAILED);
    for (int sig : {SIGSEGV, SIGABRT}) {
        EXPECT_DEATH(
            {
                Log log;
                log.echoToStderr = false;
                log.setFile(file);
                for (int i = 0; i < 3; ++i) log.write(Severity::Info, "before the crash " + std::to_string(i));
                if (sig == SIGABRT) std::abort();
                *static_cast<volatile int*>(locked) = 1;
            },
            "");
        EXPECT_EQ(fileText(file), "before the crash 0\nbefore the crash 1\nbefore the crash 2\n") << sig;
    }
}

}  // namespace
