/*
 * Runs delayed calls and coroutines from one pass function, timed by the shared TimeState. invoke
 * and start stamp their work with the current pass number, and pass raises that number before it
 * looks for work, so what is added during a pass has to wait for a later one. Stopping and
 * cancelling only set a flag; a pass clears the flagged entries away.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace dl {

// Clock comparisons forgive float accumulation: 3.1 s of 1/60 s frames is due on frame 186.
static constexpr double kTimeEpsilon = 1e-6;

Scheduler::~Scheduler() { clear(); }

void Scheduler::clear() {
    // A coroutine may be destroyed only while it is suspended, so the frame of one that is still
    // running is left alone.
    for (auto& e : routines_)
        if (e->h && !e->running) e->h.destroy();
    routines_.clear();
    invokes_.clear();
}

void Scheduler::invoke(Component* owner, float seconds, std::function<void()> fn) {
    Invocation i;
    i.owner = owner;
    i.due = time_.time + seconds;
    // Settles ties: of two calls due at the same time, the one asked for first runs first.
    i.seq = ++seq_;
    i.pass = passCount_;
    i.fn = std::move(fn);
    invokes_.push_back(std::move(i));
}

void Scheduler::cancelInvokes(Component* owner) {
    for (auto& i : invokes_)
        if (i.owner.get() == owner) i.cancelled = true;
}

RoutineId Scheduler::start(Component* owner, Routine r) {
    // From here the scheduler holds the handle and has to destroy it itself.
    Routine::Handle h = r.release();
    if (!h) return 0;
    auto e = std::make_unique<Entry>();
    e->id = nextId_++;
    e->owner = owner;
    e->h = h;
    Entry& ref = *e;
    routines_.push_back(std::move(e));
    RoutineId id = ref.id;
    // Runs at once up to its first wait. `ref` stays valid: entries are heap-allocated.
    resume(ref);
    return id;
}

void Scheduler::stop(RoutineId id) {
    for (auto& e : routines_)
        if (e->id == id) e->dead = true;
}

void Scheduler::stopAll(Component* owner) {
    for (auto& e : routines_)
        if (e->owner.get() == owner) e->dead = true;
}

size_t Scheduler::routineCount() const {
    size_t n = 0;
    for (auto& e : routines_)
        if (!e->dead) ++n;
    return n;
}

void Scheduler::setWait(Entry& e) {
    e.pass = passCount_;
    e.frame = time_.frameCount;
    const WaitSpec& w = e.h.promise().wait;
    if (w.kind == WaitSpec::Kind::Seconds) e.due = time_.time + w.seconds;
    else if (w.kind == WaitSpec::Kind::RealSeconds) e.due = time_.unscaledTime + w.seconds;
}

void Scheduler::resume(Entry& e) {
    e.running = true;
    e.h.resume();
    e.running = false;
    if (e.h.done()) {
        e.dead = true;
        return;
    }
    setWait(e);
}

bool Scheduler::ready(const Entry& e) const {
    if (e.pass >= passCount_) return false;  // suspended during this pass
    const WaitSpec& w = e.h.promise().wait;
    switch (w.kind) {
        case WaitSpec::Kind::None: return true;
        // A wait of 0 frames still lasts one frame; a wait of 3 begun in frame 10 ends in frame
        // 13.
        case WaitSpec::Kind::Frames: return time_.frameCount - e.frame >= std::max(1, w.frames);
        case WaitSpec::Kind::Seconds: return time_.time + kTimeEpsilon >= e.due;
        case WaitSpec::Kind::RealSeconds: return time_.unscaledTime + kTimeEpsilon >= e.due;
        case WaitSpec::Kind::Async: return !w.op || w.op->isDone();
    }
    return true;
}

void Scheduler::pass() {
    ++passCount_;
    // Delayed calls that are due, earliest first; those added during this pass wait for the next.
    due_.clear();
    for (auto& i : invokes_)
        if (!i.cancelled && i.pass < passCount_ && time_.time + kTimeEpsilon >= i.due) {
            // Moved out before anything runs, because a called function may itself call invoke and
            // make invokes_ reallocate.
            due_.push_back(std::move(i));
            i.cancelled = true;
        }
    std::erase_if(invokes_, [](const Invocation& i) { return i.cancelled; });
    std::sort(due_.begin(), due_.end(), [](const Invocation& a, const Invocation& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    for (auto& i : due_)
        if (i.owner) i.fn();
    due_.clear();

    // The count is fixed first, so routines started by a resumed one are not visited in this loop.
    // Indexing keeps working when the vector grows.
    size_t n = routines_.size();
    for (size_t k = 0; k < n; ++k) {
        Entry& e = *routines_[k];
        if (e.dead) continue;
        if (!e.owner) { e.dead = true; continue; }
        if (ready(e)) resume(e);
    }
    // Drop finished and stopped routines (not one that is running further up the stack).
    std::erase_if(routines_, [](const std::unique_ptr<Entry>& e) {
        if (!e->dead || e->running) return false;
        e->h.destroy();
        return true;
    });
}

}  // namespace dl
