/*
 * Runs submitted jobs one at a time, in order, on one background thread. A mutex guards the queue
 * and the stop flag, but jobs run outside it, so a job may itself submit work. Destruction drops
 * waiting jobs, lets the running one finish and joins the thread.
 */
#include "services/SdkWorker.h"

#include <future>

#include "platform/MainThread.h"

namespace dl {

// thread_ is declared last, so the mutex, queue and flag exist before loop() touches them.
SdkWorker::SdkWorker() : thread_([this] { loop(); }) {}

SdkWorker::~SdkWorker() {
    {
        std::lock_guard lock(m_);
        stop_ = true;
        // Work not yet started is dropped: nobody is left to receive it.
        jobs_.clear();
    }
    cv_.notify_all();
    thread_.join();
}

bool SdkWorker::submit(std::function<void()> job) {
    {
        std::lock_guard lock(m_);
        if (stop_) return false;
        jobs_.push_back(std::move(job));
    }
    cv_.notify_one();
    return true;
}

void SdkWorker::runAndWait(const std::function<void()>& job) {
    // Queueing here would deadlock: the worker would wait for a job only it can run.
    if (onWorkerThread()) {
        job();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    if (!submit([&] {
            job();
            done.set_value();
        }))
        return;
    finished.wait();
}

void SdkWorker::deliverAt(double due, std::function<std::function<void()>()> work) {
    uint64_t ticket = MainThread::reserve(due);
    submit([ticket, work = std::move(work)] { MainThread::fulfil(ticket, work()); });
}

void SdkWorker::loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_);
            cv_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (stop_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

}  // namespace dl
