// Tweens: a value, scale, rotation, punch or fade animated over time. Default ease is quadratic
// out. A tween tied to a target object dies with it. Updated once a frame after the routines.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "platform/Math.h"

namespace dl {

class GameObject;
class Object;
class AlphaGroup;

enum class Ease { OutQuad, Linear, OutBack, InQuad, InOutQuad };
enum class LoopType { Restart, Yoyo, Incremental };

float evaluateEase(Ease e, float t);  // t in 0..1

class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(uint64_t id) : id_(id) {}
    uint64_t id() const { return id_; }
    bool isActive() const;  // exists and has not completed or been killed

    TweenHandle& setEase(Ease e);
    TweenHandle& setDelay(float seconds);
    // loops: -1 forever; each loop plays the whole tween again (Incremental: from where the last ended).
    TweenHandle& setLoops(int loops, LoopType type = LoopType::Restart);
    TweenHandle& setUnscaled(bool unscaled = true);
    TweenHandle& onComplete(std::function<void()> fn);
    TweenHandle& onUpdate(std::function<void()> fn);
    // Dies with this object.
    TweenHandle& setTarget(const Object* target);

    // Kills it; with complete, first jumps to the end and runs the completion callback.
    void kill(bool complete = false);
    // Back to the start values and the start of the delay, paused.
    void rewind();
    void play();
    void pause();
    float elapsed() const;  // seconds into the current loop, delay excluded

private:
    uint64_t id_ = 0;
};

namespace Tweens {
// A tween of up to four floats from `from` to `to`; `apply` receives the current values.
using Values = std::array<float, 4>;
TweenHandle values(int count, Values from, Values to, float duration, std::function<void(const Values&)> apply);
TweenHandle value(float from, float to, float duration, std::function<void(float)> apply);
TweenHandle scale(GameObject& g, Vec3 to, float duration);
// Local rotation to the Euler angles (degrees), each axis the shorter way round.
TweenHandle rotate(GameObject& g, Vec3 eulerTo, float duration);
// Springs the local scale by `punch` and back: `vibrato` oscillations, elasticity 0..1 the
// backward swing. Linear by default; it ends exactly on the starting scale.
TweenHandle punchScale(GameObject& g, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1);
TweenHandle fade(AlphaGroup& group, float to, float duration);
// Number of tweens alive (for tests and benchmarks).
size_t activeCount();
void killAll(bool complete = false);
}  // namespace Tweens

}  // namespace dl
