// The main-thread action queue (see platform/MainThread.h). Drained once a frame.
#pragma once
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace dl {

class MainThreadQueue {
public:
    using Action = std::function<void()>;
    void post(Action a);
    uint64_t reserve(double due);
    void fulfil(uint64_t ticket, Action a);
    void cancel(uint64_t ticket);
    // Runs the reservations due by `now` (waiting for any not yet fulfilled), then what was posted.
    void drain(double now);
    size_t pendingReservations() const;
    // How long a frame waits for a promised delivery before giving up on it.
    double waitLimitSeconds = 30;

private:
    struct Reservation {
        double due = 0;
        bool fulfilled = false;
        Action action;
    };
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::vector<Action> posted_;
    std::map<uint64_t, Reservation> reservations_;
    uint64_t next_ = 1;
};

}  // namespace dl
