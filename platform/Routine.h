// Timed routines as C++20 coroutines. A routine waits with co_await on one of the waits below;
// the engine's scheduler resumes it from the next pass on, and drops it with its object.
#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>

namespace dl {

class AsyncOperation;

struct WaitSpec {
    enum class Kind : uint8_t { None, Frames, Seconds, RealSeconds, Async } kind = Kind::None;
    int frames = 0;
    double seconds = 0;
    std::shared_ptr<AsyncOperation> op;
};

class Routine {
public:
    struct promise_type {
        WaitSpec wait;
        Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) { if (h_) h_.destroy(); h_ = o.h_; o.h_ = {}; }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() { if (h_) h_.destroy(); }
    Handle release() { Handle h = h_; h_ = {}; return h; }

private:
    Handle h_;
};

using RoutineId = uint64_t;

struct WaitAwaiter {
    WaitSpec spec;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept { h.promise().wait = std::move(spec); }
    void await_resume() const noexcept {}
};

// co_await nextFrame();  co_await waitFrames(3);  co_await waitSeconds(1.5f);
inline WaitAwaiter nextFrame() { return {{WaitSpec::Kind::Frames, 1, 0, nullptr}}; }
inline WaitAwaiter waitFrames(int n) { return {{WaitSpec::Kind::Frames, n, 0, nullptr}}; }
// Scaled time: stands still while the time scale is 0.
inline WaitAwaiter waitSeconds(double s) { return {{WaitSpec::Kind::Seconds, 0, s, nullptr}}; }
// Unscaled time (in headless runs, the fixed frame clock).
inline WaitAwaiter waitRealSeconds(double s) { return {{WaitSpec::Kind::RealSeconds, 0, s, nullptr}}; }
WaitAwaiter waitFor(std::shared_ptr<AsyncOperation> op);

// Something that completes later: a background scene load, a service request.
class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    virtual bool isDone() const { return done_; }
    virtual float progress() const { return done_ ? 1.0f : 0.0f; }
    void complete() { done_ = true; }

protected:
    bool done_ = false;
};

inline WaitAwaiter waitFor(std::shared_ptr<AsyncOperation> op) { return {{WaitSpec::Kind::Async, 0, 0, std::move(op)}}; }

}  // namespace dl
