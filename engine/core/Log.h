// The debug log: each message goes to standard error and log.txt, and stays in memory so tests
// and scripts can read the messages back by their text. The file is bounded: each start begins a
// new one and keeps the previous start's as log.1.txt, and writing stops (with a last line saying
// so) once a file reaches its cap, so a player's data directory never grows with the hours played.
// Lines reach the file in batches (a game may log every frame, and a write to the disk each time
// cost more than the frame's simulation): warnings and errors at once, the rest within a tenth of
// a second, at the next message or frame; what waits is written on a crash and on exit too.
#pragma once
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <memory>

#include "platform/Debug.h"

namespace dl {

class Log {
public:
    struct Entry {
        Debug::Severity severity;
        std::string text;
    };
    Log();
    ~Log();
    void write(Debug::Severity s, std::string_view text);
    // Writes the lines that have waited their tenth of a second (the engine asks every frame).
    void flushIfDue();
    void flush();
    // Starts a new log file at p; an existing one is kept beside it as its ".1" (log.1.txt).
    void setFile(const std::filesystem::path& p);
    bool echoToStderr = true;
    // Bytes a log file may take; the closing line is allowed beyond it.
    size_t fileCap = kFileCap;
    static constexpr size_t kFileCap = size_t{8} << 20;
    static std::filesystem::path previousFile(const std::filesystem::path& p);

    // Messages are numbered from 0 for the whole run; the oldest are dropped once more than kCap
    // messages or kTextCap bytes of text are kept.
    uint64_t size() const;
    bool get(uint64_t index, Entry& out) const;
    uint64_t firstKept() const;
    static constexpr size_t kCap = 50000;
    static constexpr size_t kTextCap = size_t{1} << 20;

private:
    // The kept messages live in two fixed rings allocated with the log, so a game that logs every
    // frame neither allocates per message nor grows without end (untouched pages cost no memory).
    struct Slot {
        uint64_t offset;  // where its text starts in the stream of all text written
        uint32_t length;
        Debug::Severity severity;
    };
    mutable std::mutex m_;
    std::unique_ptr<Slot[]> slots_;  // message i at i % kCap
    std::unique_ptr<char[]> text_;   // stream byte b at b % kTextCap
    uint64_t written_ = 0;           // messages
    uint64_t first_ = 0;             // the oldest kept
    uint64_t bytes_ = 0;             // text
    int fd_ = -1;
    size_t fileBytes_ = 0;
    // Lines not yet in the file; only write(2) touches them, so a crash handler can send them too.
    static constexpr size_t kPendingCap = size_t{16} << 10;
    std::unique_ptr<char[]> pending_;
    size_t pendingBytes_ = 0;
    std::chrono::steady_clock::time_point pendingSince_;
    void append(std::string_view a, std::string_view b);
    void flushLocked();
    void closeLocked();
    friend void writeOnCrash(Log&) noexcept;
};

}  // namespace dl
