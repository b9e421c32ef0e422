#include "engine/core/Log.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Engine.h"

namespace dl {

// Default-initialised: the pages are only touched as messages fill them.
Log::Log() : slots_(new Slot[kCap]), text_(new char[kTextCap]) {}

Log::~Log() {
    if (file_) std::fclose(file_);
}

std::filesystem::path Log::previousFile(const std::filesystem::path& p) {
    std::filesystem::path prev = p;
    prev.replace_extension();
    return prev.string() + ".1" + p.extension().string();
}

void Log::setFile(const std::filesystem::path& p) {
    std::lock_guard lock(m_);
    if (file_) std::fclose(file_);
    file_ = nullptr;
    fileBytes_ = 0;
    std::error_code ec;
    // The last start's log is what a player sends with a report of what went wrong, so it is kept.
    if (std::filesystem::exists(p, ec)) std::filesystem::rename(p, previousFile(p), ec);
    if (ec && echoToStderr) std::fprintf(stderr, "warning: cannot keep the previous log as %s: %s\n", previousFile(p).c_str(), ec.message().c_str());
    file_ = std::fopen(p.c_str(), "w");
    if (!file_ && echoToStderr) std::fprintf(stderr, "warning: cannot write the log file %s\n", p.c_str());
}

void Log::write(Debug::Severity s, std::string_view text) {
    static const char* prefix[] = {"", "warning: ", "error: "};
    std::lock_guard lock(m_);
    const char* pre = prefix[static_cast<int>(s)];
    // The message is data, never a format: it is written with "%s" or as bytes.
    if (echoToStderr) std::fprintf(stderr, "%s%.*s\n", pre, static_cast<int>(text.size()), text.data());
    if (file_) {
        const size_t line = std::strlen(pre) + text.size() + 1;
        if (fileBytes_ + line <= fileCap) {
            std::fprintf(file_, "%s%.*s\n", pre, static_cast<int>(text.size()), text.data());
            fileBytes_ += line;
        } else {
            std::fprintf(file_, "The log file reached its limit of %zu bytes; later messages are not written to it.\n", fileCap);
            std::fclose(file_);
            file_ = nullptr;
        }
        if (file_) std::fflush(file_);
    }
    // Longer than the whole ring: its end is kept.
    if (text.size() > kTextCap) text.remove_prefix(text.size() - kTextCap);
    const size_t n = text.size();
    size_t at = static_cast<size_t>(bytes_ % kTextCap), head = std::min(n, kTextCap - at);
    std::copy_n(text.data(), head, text_.get() + at);
    std::copy_n(text.data() + head, n - head, text_.get());
    slots_[static_cast<size_t>(written_ % kCap)] = Slot{bytes_, static_cast<uint32_t>(n), s};
    ++written_;
    bytes_ += n;
    while (first_ < written_ &&
           (written_ - first_ > kCap || slots_[static_cast<size_t>(first_ % kCap)].offset + kTextCap < bytes_))
        ++first_;
}

uint64_t Log::size() const {
    std::lock_guard lock(m_);
    return written_;
}

uint64_t Log::firstKept() const {
    std::lock_guard lock(m_);
    return first_;
}

bool Log::get(uint64_t index, Entry& out) const {
    std::lock_guard lock(m_);
    if (index < first_ || index >= written_) return false;
    const Slot& slot = slots_[static_cast<size_t>(index % kCap)];
    out.severity = slot.severity;
    out.text.resize(slot.length);
    size_t at = static_cast<size_t>(slot.offset % kTextCap), head = std::min<size_t>(slot.length, kTextCap - at);
    std::copy_n(text_.get() + at, head, out.text.data());
    std::copy_n(text_.get(), slot.length - head, out.text.data() + head);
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
