// The state of one running tween, owned by the TweenManager. The values run from `from` to `to`
// over `duration` after `delay`; `apply` writes the current values to whatever is animated.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/Object.h"
#include "platform/Tween.h"

namespace dl {

struct TweenData {
    uint64_t id = 0;  // set by TweenManager::add

    int count = 1;  // how many of the four values are used
    Tweens::Values from{}, to{}, current{};
    // The values as created: rewind returns here, and Incremental loops restart from the
    // current loop's `from`, which moves on each loop.
    Tweens::Values startFrom{}, startTo{};

    float duration = 0;
    float delay = 0;
    Ease ease = Ease::OutQuad;
    int loops = 1;  // -1: forever
    LoopType loopType = LoopType::Restart;
    bool unscaled = false;

    // Kept in double so that a second of 1/60 s frames adds up to a whole second.
    double delayElapsed = 0;
    double elapsed = 0;  // into the current loop
    int64_t loopsDone = 0;
    bool paused = false;
    bool killed = false;
    bool completed = false;
    uint32_t rewinds = 0;  // lets a pass notice that a callback rewound the tween under it

    std::function<void(const Tweens::Values&)> apply;
    std::function<void()> onComplete;
    std::function<void()> onUpdate;

    // Weak reference to the animated object; once it is gone the tween dies without a callback.
    bool hasTarget = false;
    RefBase target;

    TweenData() = default;
    TweenData(int n, const Tweens::Values& a, const Tweens::Values& b, float seconds,
              std::function<void(const Tweens::Values&)> fn)
        : count(n), from(a), to(b), current(a), startFrom(a), startTo(b), duration(seconds), apply(std::move(fn)) {}

    bool alive() const { return !killed && !completed; }
    // False once a target was set and no longer exists.
    bool targetAlive() const { return !hasTarget || target.object() != nullptr; }

    // The values the whole tween ends on (for endless loops: where the current loop ends).
    Tweens::Values endValues() const;
    // Sets `current` for a point `fraction` (0..1) into the current loop.
    void evaluate(double fraction);
    // Kill: with complete, jump to the end values and run the completion callback first.
    void finish(bool complete);
    // Back to the start values and the start of the delay, paused.
    void rewind();
};

}  // namespace dl
