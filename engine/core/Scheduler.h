// Delayed calls and timed routines. Both belong to a component: a delayed call whose component
// died does nothing; a routine stops when its object is deactivated or destroyed. Work scheduled
// during a pass runs from the next pass on.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "platform/Component.h"
#include "platform/Routine.h"

namespace dl {

struct TimeState;

class Scheduler {
public:
    // Room for many delayed calls up front: scheduling one mid-race allocates nothing.
    explicit Scheduler(const TimeState& t) : time_(t) { invokes_.reserve(1024); }
    ~Scheduler();

    void invoke(Component* owner, float seconds, std::function<void()> fn);
    void cancelInvokes(Component* owner);
    RoutineId start(Component* owner, Routine r);
    void stop(RoutineId id);
    void stopAll(Component* owner);
    // Runs the delayed calls that are due, then resumes the routines whose wait is over.
    void pass();
    size_t routineCount() const;
    size_t invokeCount() const { return invokes_.size(); }
    void clear();

private:
    struct Invocation {
        Ref<Component> owner;
        double due = 0;
        uint64_t seq = 0;
        uint64_t pass = 0;
        std::function<void()> fn;
        bool cancelled = false;
    };
    struct Entry {
        RoutineId id = 0;
        Ref<Component> owner;
        Routine::Handle h;
        uint64_t pass = 0;   // pass in which it last suspended
        int64_t frame = 0;   // frame in which it last suspended
        double due = 0;
        bool running = false;
        bool dead = false;
    };
    bool ready(const Entry& e) const;
    void resume(Entry& e);
    void setWait(Entry& e);

    const TimeState& time_;
    std::vector<Invocation> invokes_;
    std::vector<Invocation> due_;
    std::vector<std::unique_ptr<Entry>> routines_;
    uint64_t passCount_ = 0;
    uint64_t seq_ = 0;
    RoutineId nextId_ = 1;
};

}  // namespace dl
