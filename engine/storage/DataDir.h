// The data directory (preferences, log, analytics files) and the lock that keeps a second running
// Dustline from using the same directory at the same time.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

namespace dl {

// $XDG_DATA_HOME/dustline, else ~/.local/share/dustline. Empty when neither XDG_DATA_HOME nor a home
// directory is known; prepareDataDir then refuses it with a message.
std::filesystem::path defaultDataDir();

// Creates `dir` and its parents when missing (the data folder itself with mode 0700, since it holds
// the player's data) and checks that files can be created in it. On failure returns false and puts
// a message the caller can print into `message`.
bool prepareDataDir(const std::filesystem::path& dir, std::string* message);

// True when a file can be created in `dir`, tried for real so that read-only mounts, ACLs and
// permissions all count. On failure puts "Cannot write to the data directory DIR: reason" into
// `message`.
bool isWritableDir(const std::filesystem::path& dir, std::string* message);

// An exclusive flock on DIR/dustline.lock, held for the lifetime of the object. Take it before
// opening the preference store, so a store another instance is using is never touched.
class InstanceLock {
public:
    static constexpr const char* fileName = "dustline.lock";

    // Null when another process holds the lock ("Another Dustline is running with the data directory
    // DIR; close it first.") or the lock file cannot be made; the reason goes into `message`.
    static std::unique_ptr<InstanceLock> acquire(const std::filesystem::path& dir, std::string* message);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    const std::filesystem::path& file() const { return file_; }

private:
    InstanceLock(int fd, std::filesystem::path file) : fd_(fd), file_(std::move(file)) {}
    int fd_;
    std::filesystem::path file_;
};

}  // namespace dl
