// The tween pass and the per-tween stepping: delay, then the loops, then the completion callback.
// Callbacks may create or kill tweens (the running one too) at any point, so nothing is erased
// while a pass is running: dead tweens are swept out once it ends, and tweens created during a
// pass wait for the next one.
#include "engine/tween/TweenManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/tween/TweenData.h"

namespace dl {

namespace {

float lerp(float a, float b, float p) {
    // This form gives exactly a at 0 and exactly b at 1.
    return (1 - p) * a + p * b;
}

bool backwardLoop(const TweenData& t) { return t.loopType == LoopType::Yoyo && (t.loopsDone % 2) == 1; }

// Incremental loops are placed from the start values each time, so no error builds up over loops.
void placeLoop(TweenData& t) {
    if (t.loopType != LoopType::Incremental) return;
    for (int i = 0; i < t.count; ++i) {
        float change = t.startTo[i] - t.startFrom[i];
        t.from[i] = t.startFrom[i] + change * static_cast<float>(t.loopsDone);
        t.to[i] = t.startFrom[i] + change * static_cast<float>(t.loopsDone + 1);
    }
}

// Runs a callback moved out of its slot, so the callback may replace itself or kill its tween safely.
void call(std::function<void()>& slot) {
    if (!slot) return;
    std::function<void()> fn = std::move(slot);
    slot = nullptr;
    fn();
    if (!slot) slot = std::move(fn);
}

}  // namespace

Tweens::Values TweenData::endValues() const {
    Tweens::Values v = current;
    bool endless = loops < 0;
    for (int i = 0; i < count; ++i) {
        switch (loopType) {
            case LoopType::Restart:
                v[i] = endless ? to[i] : startTo[i];
                break;
            case LoopType::Yoyo: {
                bool endsAtStart = endless ? backwardLoop(*this) : (loops % 2) == 0;
                v[i] = endsAtStart ? startFrom[i] : startTo[i];
                break;
            }
            case LoopType::Incremental:
                v[i] = endless ? to[i] : startFrom[i] + (startTo[i] - startFrom[i]) * static_cast<float>(loops);
                break;
        }
    }
    return v;
}

void TweenData::evaluate(double fraction) {
    float f = clamp01(static_cast<float>(fraction));
    float p = evaluateEase(ease, backwardLoop(*this) ? 1 - f : f);
    for (int i = 0; i < count; ++i) current[i] = lerp(from[i], to[i], p);
}

void TweenData::finish(bool complete) {
    if (!alive()) return;
    if (!complete || !targetAlive()) {
        killed = true;
        return;
    }
    current = endValues();
    completed = true;
    if (apply) apply(current);
    std::function<void()> fn = std::move(onComplete);
    onComplete = nullptr;
    if (fn) fn();
}

void TweenData::rewind() {
    if (!alive()) return;
    if (!targetAlive()) {
        killed = true;
        return;
    }
    from = startFrom;
    to = startTo;
    current = startFrom;
    loopsDone = 0;
    elapsed = 0;
    delayElapsed = 0;
    paused = true;
    ++rewinds;
    if (apply) apply(current);
}

TweenManager::TweenManager() { tweens_.reserve(64); dead_.reserve(64); }
TweenManager::~TweenManager() = default;

TweenHandle TweenManager::add(std::unique_ptr<TweenData> t) {
    if (!t) return {};
    t->id = nextId_++;
    t->count = std::clamp(t->count, 1, 4);
    tweens_.push_back(std::move(t));
    return TweenHandle(tweens_.back()->id);
}

TweenData* TweenManager::find(uint64_t id) {
    auto it = std::lower_bound(tweens_.begin(), tweens_.end(), id,
                               [](const std::unique_ptr<TweenData>& t, uint64_t v) { return t->id < v; });
    if (it == tweens_.end() || (*it)->id != id || !(*it)->alive()) return nullptr;
    return it->get();
}

size_t TweenManager::activeCount() const {
    return static_cast<size_t>(std::count_if(tweens_.begin(), tweens_.end(), [](auto& t) { return t->alive(); }));
}

void TweenManager::killAll(bool complete) {
    ++busy_;
    // Tweens started by the completion callbacks survive: they belong to whatever comes next.
    size_t n = tweens_.size();
    for (size_t i = 0; i < n; ++i) tweens_[i]->finish(complete);
    --busy_;
    compact();
}

void TweenManager::update(float dt, float unscaledDt) {
    ++busy_;
    size_t n = tweens_.size();  // tweens added during the pass start with the next one
    for (size_t i = 0; i < n; ++i) {
        TweenData& t = *tweens_[i];
        if (!t.alive()) continue;
        advance(t, t.unscaled ? unscaledDt : dt);
    }
    --busy_;
    compact();
}

void TweenManager::advance(TweenData& t, float dt) {
    if (!t.targetAlive()) {
        t.killed = true;
        return;
    }
    if (t.paused) return;
    double step = dt > 0 ? dt : 0;
    if (t.delayElapsed < t.delay) {
        t.delayElapsed += step;
        if (t.delayElapsed < t.delay) return;
        step = t.delayElapsed - t.delay;  // what is left of the frame goes to the value
        t.delayElapsed = t.delay;
    }
    t.elapsed += step;

    bool finished = false;
    if (t.elapsed >= t.duration) {
        // One or more loops ended this frame; skip whole loops at once rather than one by one.
        int64_t ended = t.duration > 0 ? static_cast<int64_t>(std::floor(t.elapsed / t.duration)) : 1;
        int64_t total = t.loops < 0 ? INT64_MAX : std::max(t.loops, 1);
        if (t.loopsDone + ended >= total) {
            finished = true;
            t.loopsDone = total - 1;
            t.elapsed = t.duration;
        } else {
            t.loopsDone += ended;
            t.elapsed = t.duration > 0 ? std::clamp(t.elapsed - ended * static_cast<double>(t.duration), 0.0,
                                                    std::nextafter(static_cast<double>(t.duration), 0.0))
                                       : 0;
            placeLoop(t);
        }
    }

    if (finished) t.current = t.endValues();
    else t.evaluate(t.duration > 0 ? t.elapsed / t.duration : 0);

    uint32_t rewinds = t.rewinds;
    if (t.apply) t.apply(t.current);
    if (!t.alive() || t.rewinds != rewinds) return;
    call(t.onUpdate);
    if (!t.alive() || t.rewinds != rewinds || !finished) return;
    t.completed = true;
    std::function<void()> fn = std::move(t.onComplete);
    t.onComplete = nullptr;
    if (fn) fn();
}

void TweenManager::compact() {
    if (busy_ > 0) return;
    ++busy_;
    size_t w = 0;
    for (size_t r = 0; r < tweens_.size(); ++r) {
        if (tweens_[r]->alive()) {
            if (w != r) tweens_[w] = std::move(tweens_[r]);
            ++w;
        } else {
            dead_.push_back(std::move(tweens_[r]));
        }
    }
    tweens_.resize(w);
    // Destroyed only now: a captured object's destructor may start a tween of its own.
    dead_.clear();
    --busy_;
}

}  // namespace dl
