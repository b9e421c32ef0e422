// Eases, tween handles and the tween helpers the game calls. Everything reaches the running
// engine's TweenManager; with no engine, or once the tween is gone, a handle does nothing.
#include "platform/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/tween/TweenData.h"
#include "engine/tween/TweenManager.h"
#include "platform/GameObject.h"
#include "platform/UI.h"

namespace dl {

float evaluateEase(Ease e, float t) {
    t = clamp01(t);
    switch (e) {
        case Ease::Linear:
            return t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::OutBack: {
            constexpr float c1 = 1.70158f, c3 = c1 + 1;
            float u = t - 1;
            return 1 + c3 * u * u * u + c1 * u * u;
        }
        case Ease::InQuad:
            return t * t;
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    }
    return t;
}

namespace {

TweenManager* manager() { return Engine::exists() ? &Engine::current().tweens() : nullptr; }

TweenData* lookup(uint64_t id) {
    TweenManager* m = id ? manager() : nullptr;
    return m ? m->find(id) : nullptr;
}

TweenHandle start(std::unique_ptr<TweenData> t, const Object* target) {
    TweenManager* m = manager();
    if (!m) return {};
    if (target) {
        t->hasTarget = true;
        t->target.reset(target);
    }
    return m->add(std::move(t));
}

Tweens::Values fromVec(Vec3 v) { return {v.x, v.y, v.z, 0}; }
Vec3 toVec(const Tweens::Values& v) { return {v[0], v[1], v[2]}; }

// The target angle moved by whole turns to within half a turn of the current one.
float nearestAngle(float from, float to) {
    float d = std::remainder(to - from, 360.0f);  // in [-180, 180]
    return from + d;
}

// Offset of a punch, as a fraction of the punch, at point p (0..1) of it. The motion is `swings`
// half-waves of a sine, alternating out and back; swing k reaches (swings - k) / swings of the punch,
// and the backward swings are further scaled by the elasticity. It is 0 at both ends.
float punchOffset(float p, int swings, float elasticity) {
    if (p <= 0 || p >= 1) return 0;
    float x = p * static_cast<float>(swings);
    int k = std::min(static_cast<int>(x), swings - 1);
    float amplitude = static_cast<float>(swings - k) / static_cast<float>(swings);
    if (k % 2 == 1) amplitude *= -elasticity;
    // The sine of the swing's own fraction keeps each swing on its side of the start.
    return amplitude * std::sin(kPi * (x - static_cast<float>(k)));
}

}  // namespace

// ---- TweenHandle -------------------------------------------------------------------------------

bool TweenHandle::isActive() const { return lookup(id_) != nullptr; }

TweenHandle& TweenHandle::setEase(Ease e) {
    if (TweenData* t = lookup(id_)) t->ease = e;
    return *this;
}

TweenHandle& TweenHandle::setDelay(float seconds) {
    if (TweenData* t = lookup(id_)) t->delay = std::max(seconds, 0.0f);
    return *this;
}

TweenHandle& TweenHandle::setLoops(int loops, LoopType type) {
    if (TweenData* t = lookup(id_)) {
        t->loops = loops < 0 ? -1 : std::max(loops, 1);
        t->loopType = type;
    }
    return *this;
}

TweenHandle& TweenHandle::setUnscaled(bool unscaled) {
    if (TweenData* t = lookup(id_)) t->unscaled = unscaled;
    return *this;
}

TweenHandle& TweenHandle::onComplete(std::function<void()> fn) {
    if (TweenData* t = lookup(id_)) t->onComplete = std::move(fn);
    return *this;
}

TweenHandle& TweenHandle::onUpdate(std::function<void()> fn) {
    // Never left empty, so a pass running this callback can tell it was replaced from inside.
    if (TweenData* t = lookup(id_)) t->onUpdate = fn ? std::move(fn) : std::function<void()>([] {});
    return *this;
}

TweenHandle& TweenHandle::setTarget(const Object* target) {
    if (TweenData* t = lookup(id_)) {
        t->hasTarget = target != nullptr;
        t->target.reset(target);
    }
    return *this;
}

void TweenHandle::kill(bool complete) {
    if (TweenData* t = lookup(id_)) t->finish(complete);
}

void TweenHandle::rewind() {
    if (TweenData* t = lookup(id_)) t->rewind();
}

void TweenHandle::play() {
    if (TweenData* t = lookup(id_)) t->paused = false;
}

void TweenHandle::pause() {
    if (TweenData* t = lookup(id_)) t->paused = true;
}

float TweenHandle::elapsed() const {
    TweenData* t = lookup(id_);
    return t ? static_cast<float>(t->elapsed) : 0.0f;
}

// ---- helpers -----------------------------------------------------------------------------------

namespace Tweens {

TweenHandle values(int count, Values from, Values to, float duration, std::function<void(const Values&)> apply) {
    return start(std::make_unique<TweenData>(std::clamp(count, 1, 4), from, to, duration, std::move(apply)), nullptr);
}

TweenHandle value(float from, float to, float duration, std::function<void(float)> apply) {
    return values(1, {from}, {to}, duration, [fn = std::move(apply)](const Values& v) {
        if (fn) fn(v[0]);
    });
}

TweenHandle scale(GameObject& g, Vec3 to, float duration) {
    GameObject* obj = &g;  // only touched while the target check says it exists
    return start(std::make_unique<TweenData>(3, fromVec(g.localScale), fromVec(to), duration,
                                             [obj](const Values& v) { obj->localScale = toVec(v); }),
                 &g);
}

TweenHandle rotate(GameObject& g, Vec3 eulerTo, float duration) {
    Vec3 from = g.localRotation.eulerAngles();
    Vec3 to{nearestAngle(from.x, eulerTo.x), nearestAngle(from.y, eulerTo.y), nearestAngle(from.z, eulerTo.z)};
    GameObject* obj = &g;
    return start(std::make_unique<TweenData>(3, fromVec(from), fromVec(to), duration,
                                             [obj](const Values& v) { obj->localRotation = Quat::euler(toVec(v)); }),
                 &g);
}

TweenHandle punchScale(GameObject& g, Vec3 punch, float duration, int vibrato, float elasticity) {
    Vec3 base = g.localScale;
    int swings = std::max(vibrato, 1);
    float el = clamp01(elasticity);
    GameObject* obj = &g;
    // The tweened value is the progress through the punch; the scale is worked out from it.
    auto t = std::make_unique<TweenData>(1, Values{0}, Values{1}, duration, [=](const Values& v) {
        float p = v[0];
        obj->localScale = (p <= 0 || p >= 1) ? base : base + punch * punchOffset(p, swings, el);
    });
    t->ease = Ease::Linear;  // the spring has its own shape
    return start(std::move(t), &g);
}

TweenHandle fade(AlphaGroup& group, float to, float duration) {
    AlphaGroup* a = &group;
    return start(std::make_unique<TweenData>(1, Values{group.alpha}, Values{to}, duration,
                                             [a](const Values& v) { a->alpha = v[0]; }),
                 &group);
}

size_t activeCount() {
    TweenManager* m = manager();
    return m ? m->activeCount() : 0;
}

void killAll(bool complete) {
    if (TweenManager* m = manager()) m->killAll(complete);
}

}  // namespace Tweens

}  // namespace dl
