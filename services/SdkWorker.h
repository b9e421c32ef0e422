// The background thread of a local SDK. Work that a real SDK does off the main thread (reading
// creatives and documents, deciding a load, calling callbacks it does not move) runs here. A result
// due at unscaled time t is reserved on the main-thread queue before the work starts, so the first
// frame at or after t waits for it and runs never depend on thread timing.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace dl {

class SdkWorker {
public:
    SdkWorker();
    ~SdkWorker();
    SdkWorker(const SdkWorker&) = delete;
    SdkWorker& operator=(const SdkWorker&) = delete;

    // False once the worker is stopping.
    bool submit(std::function<void()> job);
    // Runs the job on the worker and waits for it; on the worker itself it runs at once.
    void runAndWait(const std::function<void()>& job);
    bool onWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

    // Main thread: reserves a delivery due at unscaled time `due`; the worker computes it with
    // `work`, whose returned action then runs on the main thread at the first frame at or after `due`.
    void deliverAt(double due, std::function<std::function<void()>()> work);

private:
    void loop();
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace dl
