// The debug log: each message goes to standard error and log.txt, and stays in memory so tests
// and scripts can read the messages back by their text.
#pragma once
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>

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
    void setFile(const std::filesystem::path& p);
    bool echoToStderr = true;

    // Messages are numbered from 0 for the whole run; old ones beyond the cap are dropped.
    uint64_t size() const;
    bool get(uint64_t index, Entry& out) const;
    uint64_t firstKept() const;
    static constexpr size_t kCap = 200000;

private:
    mutable std::mutex m_;
    std::deque<Entry> entries_;
    uint64_t dropped_ = 0;
    std::FILE* file_ = nullptr;
};

}  // namespace dl
