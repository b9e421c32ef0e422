#include "engine/physics/TriggerContacts.h"

#include <algorithm>

namespace dl {

namespace {


// Going away for good: the component or an object up its chain is queued for destruction.
bool dying(const Collider& c) {
    if (const_cast<Collider&>(c).engineState().destroyQueued) return true;
    for (const GameObject* g = &c.gameObject(); g; g = g->parent())
        if (g->destroyQueued) return true;
    return false;
}

}  // namespace

TriggerContacts::TriggerContacts() {
    current_.reserve(64);
    next_.reserve(64);
    ended_.reserve(16);
    events_.reserve(32);
    delivering_.reserve(32);
}

void TriggerContacts::beginStep() { next_.clear(); }

void TriggerContacts::overlap(Collider& trigger, Collider& other) {
    if (&trigger == &other) return;
    Pair p;
    uint64_t x = trigger.link_.serial, y = other.link_.serial;
    p.lo = std::min(x, y);
    p.hi = std::max(x, y);
    // The volume's side hears first; between two volumes the one that came first.
    bool swap = other.isTrigger && y < x;
    p.a = swap ? &other : &trigger;
    p.b = swap ? &trigger : &other;
    next_.push_back(p);
}

void TriggerContacts::endStep() {
    std::sort(next_.begin(), next_.end());
    next_.erase(std::unique(next_.begin(), next_.end()), next_.end());
    // Both lists are sorted by key: one walk finds the pairs that ended and the ones that began.
    size_t i = 0, j = 0;
    size_t firstEnter = events_.size();
    auto push = [&](const Pair& p, bool enter) {
        Note n{p.a, p.b, enter};
        if (enter) events_.push_back(n);
        else events_.insert(events_.begin() + static_cast<long>(firstEnter++), n);
    };
    while (i < current_.size() || j < next_.size()) {
        if (j == next_.size() || (i < current_.size() && current_[i] < next_[j])) push(current_[i++], false);
        else if (i == current_.size() || next_[j] < current_[i]) push(next_[j++], true);
        else { ++i; ++j; }
    }
    current_.swap(next_);
}

void TriggerContacts::colliderGone(Collider& c) {
    bool now = dying(c);
    ended_.clear();
    for (size_t i = 0; i < current_.size();) {
        if (current_[i].a.get() == &c || current_[i].b.get() == &c) {
            ended_.push_back(current_[i]);
            current_.erase(current_.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    for (const Pair& p : ended_) {
        if (now) {
            Collider* a = p.a.get();
            Collider* b = p.b.get();
            if (a && b) notifyPair(*a, *b, false, true);
        } else {
            events_.push_back({p.a, p.b, false});
        }
    }
    ended_.clear();
}

void TriggerContacts::deliver() {
    if (events_.empty()) return;
    // Handlers may end more pairs while this runs; those wait for the next delivery.
    delivering_.swap(events_);
    events_.clear();
    for (size_t i = 0; i < delivering_.size(); ++i) {
        Collider* a = delivering_[i].a.get();
        Collider* b = delivering_[i].b.get();
        if (a && b) notifyPair(*a, *b, delivering_[i].enter, false);
    }
    delivering_.clear();
}

void TriggerContacts::notifyPair(Collider& a, Collider& b, bool enter, bool skipDying) {
    Ref<Collider> ra(a), rb(b);
    if (!skipDying || !dying(a)) {
        notifyObject(a.gameObject(), b, enter);
        if (Rigidbody* body = a.attachedRigidbody(); body && rb && &body->gameObject() != &a.gameObject())
            notifyObject(body->gameObject(), b, enter);
    }
    // The first side's handlers may have destroyed components; both must still be there.
    if (!ra || !rb) return;
    if (!skipDying || !dying(b)) {
        notifyObject(b.gameObject(), a, enter);
        if (Rigidbody* body = b.attachedRigidbody(); body && ra && &body->gameObject() != &b.gameObject())
            notifyObject(body->gameObject(), a, enter);
    }
}

void TriggerContacts::notifyObject(GameObject& g, Collider& other, bool enter) {
    if (!g.activeInHierarchy()) return;
    Ref<Collider> keep(other);
    // Every component hears it, a disabled one too; one added by a handler joins in.
    for (size_t i = 0; i < g.components().size() && keep; ++i) {
        Component* c = g.components()[i].get();
        auto& st = c->engineState();
        if (!st.awoken || st.destroyed) continue;
        if (enter) c->onTriggerEnter(other);
        else c->onTriggerExit(other);
    }
}

}  // namespace dl
