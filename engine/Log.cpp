/*
 * Sends each message to standard error, to an optional file and to a capped queue, all under one
 * mutex. dropped_ counts the messages removed from the front, which turns a run-wide message
 * number into a queue position.
 */
#include "engine/Log.h"

#include "engine/Engine.h"

namespace dl {

Log::Log() = default;

Log::~Log() {
    if (file_) std::fclose(file_);
}

void Log::setFile(const std::filesystem::path& p) {
    std::lock_guard lock(m_);
    if (file_) std::fclose(file_);
    // Appends to what the file already holds. If opening fails, file_ is null and write() skips
    // the file.
    file_ = std::fopen(p.c_str(), "a");
}

void Log::write(Debug::Severity s, std::string_view text) {
    static const char* prefix[] = {"", "warning: ", "error: "};
    std::lock_guard lock(m_);
    const char* pre = prefix[static_cast<int>(s)];
    // The message is data, never a format: it is written with "%s" or as bytes.
    if (echoToStderr) std::fprintf(stderr, "%s%.*s\n", pre, static_cast<int>(text.size()), text.data());
    if (file_) {
        std::fprintf(file_, "%s%.*s\n", pre, static_cast<int>(text.size()), text.data());
        // Flushed after each message, so the last lines survive a crash.
        std::fflush(file_);
    }
    entries_.push_back({s, std::string(text)});
    if (entries_.size() > kCap) {
        entries_.pop_front();
        ++dropped_;
    }
}

uint64_t Log::size() const {
    std::lock_guard lock(m_);
    return dropped_ + entries_.size();
}

uint64_t Log::firstKept() const {
    std::lock_guard lock(m_);
    return dropped_;
}

bool Log::get(uint64_t index, Entry& out) const {
    std::lock_guard lock(m_);
    // With 5 dropped and 200000 kept, numbers 5 to 200004 are valid, and 5 is queue entry 0.
    if (index < dropped_ || index >= dropped_ + entries_.size()) return false;
    out = entries_[static_cast<size_t>(index - dropped_)];
    return true;
}

namespace Debug {
void write(Severity s, std::string_view message) {
    if (Engine::exists()) Engine::current().log().write(s, message);
    else std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
}
void log(std::string_view m) { write(Severity::Info, m); }
void warning(std::string_view m) { write(Severity::Warning, m); }
void error(std::string_view m) { write(Severity::Error, m); }
}  // namespace Debug

}  // namespace dl
