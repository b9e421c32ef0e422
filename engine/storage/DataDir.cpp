#include "engine/storage/DataDir.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace dl {

namespace {

void setMessage(std::string* message, std::string text) {
    if (message) *message = std::move(text);
}

std::string homeDir() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    // No HOME (a service or a stripped environment): ask the password database.
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

}  // namespace

fs::path defaultDataDir() {
    // The XDG spec says a relative XDG_DATA_HOME is invalid and must be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "dustline";
    std::string home = homeDir();
    if (home.empty()) return {};
    return fs::path(home) / ".local" / "share" / "dustline";
}

bool isWritableDir(const fs::path& dir, std::string* message) {
    // A real file rather than access(W_OK): that also sees read-only mounts and the effective user.
    fs::path probe = dir / (".dustline-write-probe-" + std::to_string(getpid()));
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno == EEXIST) {
        // Left over by a killed process that had our pid: clear it and try once more.
        ::unlink(probe.c_str());
        fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    }
    if (fd < 0) {
        setMessage(message, "Cannot write to the data directory " + dir.string() + ": " + std::strerror(errno));
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

bool prepareDataDir(const fs::path& dirIn, std::string* message) {
    if (dirIn.empty()) {
        setMessage(message, "No data directory: neither XDG_DATA_HOME nor HOME is set.");
        return false;
    }
    fs::path dir = dirIn;
    if (!dir.has_filename()) dir = dir.parent_path();  // "a/b/" names the folder "a/b"

    std::error_code ec;
    if (fs::path parent = dir.parent_path(); !parent.empty()) {
        fs::create_directories(parent, ec);
        if (ec) {
            setMessage(message, "Cannot create the folder " + parent.string() + " for the data directory: " +
                                    ec.message());
            return false;
        }
    }
    if (::mkdir(dir.c_str(), 0700) == 0) {
        // mkdir's mode passes through the umask; the player's data folder is private whatever it is.
        ::chmod(dir.c_str(), 0700);
    } else if (errno != EEXIST) {
        setMessage(message, "Cannot create the data directory " + dir.string() + ": " + std::strerror(errno));
        return false;
    }
    if (!fs::is_directory(dir, ec)) {
        setMessage(message, "The data directory " + dir.string() + " exists but is not a folder.");
        return false;
    }
    return isWritableDir(dir, message);
}

std::unique_ptr<InstanceLock> InstanceLock::acquire(const fs::path& dir, std::string* message) {
    fs::path file = dir / fileName;
    // Close-on-exec so that a program we start (a browser for a link) does not inherit the lock and
    // keep it after we quit.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        setMessage(message, "Cannot create the lock file " + file.string() + ": " + std::strerror(errno));
        return nullptr;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            setMessage(message, "Another Dustline is running with the data directory " + dir.string() +
                                    "; close it first.");
        else
            setMessage(message, "Cannot lock " + file.string() + ": " + std::strerror(err));
        return nullptr;
    }
    // The holder's pid, for a person looking at the file; the lock itself is the flock, not this text.
    std::string pid = std::to_string(getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] ssize_t n = ::write(fd, pid.data(), pid.size());
    }
    return std::unique_ptr<InstanceLock>(new InstanceLock(fd, std::move(file)));
}

InstanceLock::~InstanceLock() {
    // The file stays: deleting it would let a newcomer lock a fresh file while a third process still
    // holds the old one, and both would run.
    ::close(fd_);
}

}  // namespace dl
