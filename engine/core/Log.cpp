#include "engine/core/Log.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "engine/core/Engine.h"

namespace dl {

namespace {

// The log whose waiting lines a crash writes out, and the handlers that were there before ours.
std::atomic<Log*> g_crashLog{nullptr};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
struct sigaction g_previous[std::size(kFatalSignals)];

void onFatalSignal(int sig, siginfo_t* info, void*) {
    // The exchange takes the log away, so a second fault during this write does not start it
    // again.
    if (Log* l = g_crashLog.exchange(nullptr)) writeOnCrash(*l);
    for (size_t i = 0; i < std::size(kFatalSignals); ++i)
        if (kFatalSignals[i] == sig) sigaction(sig, &g_previous[i], nullptr);
    // A fault happens again as this returns, now to the handler before ours; a signal that was
    // sent (abort) is sent again.
    if (!info || info->si_code <= 0) raise(sig);
}

// A sanitizer that finds a fault ends the program itself, by _exit and not by a signal, once its
// report is out; it calls this hook first, so the waiting lines still reach the file.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

void onSanitizerDeath() {
    if (Log* l = g_crashLog.exchange(nullptr)) writeOnCrash(*l);
}

void installCrashHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction sa {};
        sa.sa_sigaction = onFatalSignal;
        sa.sa_flags = SA_SIGINFO;
        sigemptyset(&sa.sa_mask);
        for (size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &sa, &g_previous[i]);
        if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(&onSanitizerDeath);
        std::atexit([] {
            if (Log* l = g_crashLog.load()) l->flush();
        });
    });
}

void writeAll(int fd, const char* p, size_t n) noexcept {
    while (n > 0) {
        // write may take only part of the bytes or be interrupted by a signal; the loop carries on
        // from where it stopped.
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;  // a full disk: the lines are lost, the game goes on
        p += w;
        n -= static_cast<size_t>(w);
    }
}

}  // namespace

// Only write(2) on the crashing thread: the lock may be held by the code that crashed.
void writeOnCrash(Log& l) noexcept {
    // The count is read without the lock, so it is checked against the buffer's size before it is
    // used.
    if (l.fd_ >= 0 && l.pendingBytes_ <= Log::kPendingCap) writeAll(l.fd_, l.pending_.get(), l.pendingBytes_);
}

// Default-initialised: the pages are only touched as messages fill them.
Log::Log() : slots_(new Slot[kCap]), text_(new char[kTextCap]), pending_(new char[kPendingCap]) {}

Log::~Log() {
    Log* self = this;
    // Withdraws only this log: another that has registered since stays in place. It comes before
    // the buffers are freed, so a later crash does not read them.
    g_crashLog.compare_exchange_strong(self, nullptr);
    std::lock_guard lock(m_);
    closeLocked();
}

std::filesystem::path Log::previousFile(const std::filesystem::path& p) {
    std::filesystem::path prev = p;
    prev.replace_extension();
    // log.txt becomes log.1.txt, and a name with no extension, such as log, becomes log.1.
    return prev.string() + ".1" + p.extension().string();
}

void Log::setFile(const std::filesystem::path& p) {
    std::lock_guard lock(m_);
    // Waiting lines belong to the old file and are flushed there first.
    closeLocked();
    fileBytes_ = 0;
    std::error_code ec;
    // The last start's log is what a player sends with a report of what went wrong, so it is kept.
    if (std::filesystem::exists(p, ec)) std::filesystem::rename(p, previousFile(p), ec);
    if (ec && echoToStderr) std::fprintf(stderr, "warning: cannot keep the previous log as %s: %s\n", previousFile(p).c_str(), ec.message().c_str());
    fd_ = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0 && echoToStderr) std::fprintf(stderr, "warning: cannot write the log file %s\n", p.c_str());
    if (fd_ >= 0) {
        installCrashHandlers();
        g_crashLog.store(this);
    }
}

void Log::append(std::string_view a, std::string_view b) {
    if (pendingBytes_ == 0) pendingSince_ = std::chrono::steady_clock::now();
    for (std::string_view part : {a, b, std::string_view("\n")}) {
        // An empty view may hold no pointer at all, which memcpy must not be given.
        if (part.empty()) continue;
        if (pendingBytes_ + part.size() > kPendingCap) {
            flushLocked();
            if (part.size() > kPendingCap) {
                writeAll(fd_, part.data(), part.size());
                continue;
            }
        }
        std::memcpy(pending_.get() + pendingBytes_, part.data(), part.size());
        pendingBytes_ += part.size();
    }
}

void Log::flushLocked() {
    if (fd_ >= 0 && pendingBytes_ > 0) writeAll(fd_, pending_.get(), pendingBytes_);
    // Reset even when the write failed or no file is open: those lines are dropped and the buffer
    // is free again.
    pendingBytes_ = 0;
}

void Log::closeLocked() {
    flushLocked();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void Log::flush() {
    std::lock_guard lock(m_);
    flushLocked();
}

void Log::flushIfDue() {
    std::lock_guard lock(m_);
    if (pendingBytes_ > 0 && std::chrono::steady_clock::now() - pendingSince_ >= std::chrono::milliseconds(100)) flushLocked();
}

void Log::write(Debug::Severity s, std::string_view text) {
    static const char* prefix[] = {"", "warning: ", "error: "};
    std::lock_guard lock(m_);
    // prefix is indexed by severity, so it must follow the order of the enum.
    const char* pre = prefix[static_cast<int>(s)];
    // The message is data, never a format: it is written with "%s" or as bytes.
    if (echoToStderr) std::fprintf(stderr, "%s%.*s\n", pre, static_cast<int>(text.size()), text.data());
    if (fd_ >= 0) {
        const size_t line = std::strlen(pre) + text.size() + 1;
        if (fileBytes_ + line <= fileCap) {
            append(pre, text);
            fileBytes_ += line;
            if (s != Debug::Severity::Info || std::chrono::steady_clock::now() - pendingSince_ >= std::chrono::milliseconds(100))
                flushLocked();
        } else {
            char last[160];
            int n = std::snprintf(last, sizeof last, "The log file reached its limit of %zu bytes; later messages are not written to it.", fileCap);
            append(std::string_view(last, static_cast<size_t>(std::max(n, 0))), {});
            // This flushes the closing line and leaves fd_ at -1, so later messages skip the file
            // until setFile opens another.
            closeLocked();
        }
    }
    // Longer than the whole ring: its end is kept.
    if (text.size() > kTextCap) text.remove_prefix(text.size() - kTextCap);
    const size_t n = text.size();
    // Text that meets the end of the ring is split: with n 10 and at 1048570, head is 6 and the
    // last 4 bytes go to the start.
    size_t at = static_cast<size_t>(bytes_ % kTextCap), head = std::min(n, kTextCap - at);
    std::copy_n(text.data(), head, text_.get() + at);
    std::copy_n(text.data() + head, n - head, text_.get());
    slots_[static_cast<size_t>(written_ % kCap)] = Slot{bytes_, static_cast<uint32_t>(n), s};
    ++written_;
    bytes_ += n;
    // The oldest go when the slots run out or newer text has overwritten their start: text at
    // offset 0 stays whole until bytes_ passes 1048576. The newest message always stays, as its
    // text was cut to the ring's size.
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
    // Messages already dropped and those not yet written both give false and leave out untouched.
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
    // Without an engine there is no ring or file to write to, and the severity is not shown.
    if (Engine::exists()) Engine::current().log().write(s, message);
    else std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
}
void log(std::string_view m) { write(Severity::Info, m); }
void warning(std::string_view m) { write(Severity::Warning, m); }
void error(std::string_view m) { write(Severity::Error, m); }
}  // namespace Debug

}  // namespace dl
