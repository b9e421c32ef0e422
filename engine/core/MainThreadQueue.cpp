/*
 * Hands work from other threads to the thread that calls drain. Work arrives either through post,
 * with no set time, or under a ticket: reserve fixes when a result is due, fulfil supplies it and
 * cancel withdraws it. One mutex guards both stores; drain gathers what is due under it and runs
 * the actions after letting go. The functions in MainThread forward to the current engine's queue.
 */
#include "engine/core/MainThreadQueue.h"

#include <chrono>

#include "engine/core/Engine.h"
#include "platform/Debug.h"
#include "platform/MainThread.h"

namespace dl {

void MainThreadQueue::post(Action a) {
    std::lock_guard lock(m_);
    posted_.push_back(std::move(a));
}

uint64_t MainThreadQueue::reserve(double due) {
    std::lock_guard lock(m_);
    uint64_t t = next_++;
    reservations_[t].due = due;
    return t;
}

void MainThreadQueue::fulfil(uint64_t ticket, Action a) {
    {
        std::lock_guard lock(m_);
        auto it = reservations_.find(ticket);
        if (it == reservations_.end()) return;
        it->second.action = std::move(a);
        it->second.fulfilled = true;
    }
    cv_.notify_all();
}

void MainThreadQueue::cancel(uint64_t ticket) {
    std::lock_guard lock(m_);
    reservations_.erase(ticket);
}

size_t MainThreadQueue::pendingReservations() const {
    std::lock_guard lock(m_);
    return reservations_.size();
}

void MainThreadQueue::drain(double now) {
    std::vector<Action> run;
    {
        std::unique_lock lock(m_);
        // The map is ordered by ticket, so due actions run in the order they were reserved,
        // whatever order they were fulfilled in.
        for (auto it = reservations_.begin(); it != reservations_.end();) {
            if (it->second.due > now + 1e-9) { ++it; continue; }
            uint64_t ticket = it->first;
            // The frame waits for a delivery that is due, so results never depend on thread timing.
            bool ok = cv_.wait_for(lock, std::chrono::duration<double>(waitLimitSeconds), [&] {
                auto f = reservations_.find(ticket);
                return f == reservations_.end() || f->second.fulfilled;
            });
            // The wait releases the mutex, so the entry may be gone by now and `it` may dangle;
            // hence the fresh lookup by ticket.
            auto f = reservations_.find(ticket);
            if (f == reservations_.end()) { it = reservations_.lower_bound(ticket); continue; }
            if (!ok) {
                // The mutex is not recursive, so it is released while the error is logged.
                lock.unlock();
                Debug::error("A service result due on this frame never arrived; it is dropped.");
                lock.lock();
                reservations_.erase(ticket);
                it = reservations_.lower_bound(ticket);
                continue;
            }
            run.push_back(std::move(f->second.action));
            it = reservations_.erase(f);
        }
        for (auto& a : posted_) run.push_back(std::move(a));
        posted_.clear();
    }
    // Run without the lock, so an action may post or reserve; what it posts waits for the next
    // drain.
    for (auto& a : run)
        if (a) a();
}

namespace MainThread {
void post(Action a) { Engine::current().mainThread().post(std::move(a)); }
uint64_t reserve(double due) { return Engine::current().mainThread().reserve(due); }
void fulfil(uint64_t t, Action a) { Engine::current().mainThread().fulfil(t, std::move(a)); }
void cancel(uint64_t t) { Engine::current().mainThread().cancel(t); }
}  // namespace MainThread

}  // namespace dl
