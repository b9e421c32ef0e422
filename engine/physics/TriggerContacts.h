// Which colliders overlap a trigger volume, step by step, and the enter and exit notifications
// that follow from it. The step reports every overlapping pair it found; the difference to the
// previous step becomes the notifications, held until they are delivered after the step.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/Physics.h"

namespace dl {

class TriggerContacts {
public:
    TriggerContacts();
    // Between beginStep and endStep the step reports each overlap (any order, repeats allowed).
    void beginStep();
    void overlap(Collider& trigger, Collider& other);
    void endStep();
    // A collider left the simulation. Its pairs end; when its object is going away for good the
    // other side hears it now (the collider is still there to be named), otherwise after the next step.
    void colliderGone(Collider& c);
    // Delivers the held notifications: exits first, then enters, each in pair order.
    void deliver();
    int pairCount() const { return static_cast<int>(current_.size()); }
    bool empty() const { return current_.empty() && events_.empty(); }

private:
    struct Pair {
        // Both colliders' arrival numbers: pairs sort the same way in every run of the same game.
        uint64_t lo = 0, hi = 0;
        Ref<Collider> a, b;
        bool operator<(const Pair& o) const { return lo < o.lo || (lo == o.lo && hi < o.hi); }
        bool operator==(const Pair& o) const { return lo == o.lo && hi == o.hi; }
    };
    struct Note {
        Ref<Collider> a, b;
        bool enter;
    };
    static void notifyPair(Collider& a, Collider& b, bool enter, bool skipDying);
    static void notifyObject(GameObject& g, Collider& other, bool enter);

    std::vector<Pair> current_, next_, ended_;
    std::vector<Note> events_, delivering_;
};

}  // namespace dl
