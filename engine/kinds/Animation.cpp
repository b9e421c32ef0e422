// Clip playback on scaled time: the shown clip advances by its speed, loops or holds at its end,
// and raises its events as playback passes their times. An event also calls the operation of the
// same name, without arguments, on the components of the object that describe one.
#include "platform/Animation.h"

#include <algorithm>

#include "platform/Debug.h"
#include "platform/Time.h"

namespace dl {

DL_DESCRIBE_RECORD(AnimationEvent) {
    d.field("time", &AnimationEvent::time).field("functionName", &AnimationEvent::functionName);
}

DL_DESCRIBE_RECORD(AnimationClip) {
    d.field("name", &AnimationClip::name)
        .field("length", &AnimationClip::length)
        .field("speed", &AnimationClip::speed)
        .field("loop", &AnimationClip::loop)
        .field("events", &AnimationClip::events);
}

DL_DESCRIBE(Animation, Component) {
    d.field("clips", &Animation::clips)
        .field("playing", &Animation::playing)
        .field("clipTime", &Animation::clipTime)
        .field("fadeRemaining", &Animation::fadeRemaining)
        .field("previous", &Animation::previous)
        .op("play", &Animation::play)
        .op("crossFade", &Animation::crossFade);
}

AnimationClip* Animation::clip(const std::string& name) {
    for (AnimationClip& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

namespace {
bool known(Animation& a, const std::string& name) {
    if (a.clip(name)) return true;
    if (a.missing_ != name) {
        a.missing_ = name;
        Debug::warning("The animation state " + name + " could not be played because it couldn't be found!");
    }
    return false;
}
}  // namespace

void Animation::play(const std::string& name) {
    if (!known(*this, name)) return;
    playing = name;
    clipTime = 0;
    fadeRemaining = 0;
    previous.clear();
    atClipStart_ = true;
}

void Animation::crossFade(const std::string& name, float fadeLength) {
    // Fading to the clip already shown changes nothing: it keeps playing where it is.
    if (playing == name) return;
    if (!known(*this, name)) return;
    previous = playing;
    playing = name;
    clipTime = 0;
    fadeRemaining = previous.empty() ? 0.0f : std::max(0.0f, fadeLength);
    atClipStart_ = true;
}

void Animation::update() {
    float dt = Time::deltaTime();
    if (dt <= 0) return;
    if (fadeRemaining > 0) {
        fadeRemaining -= dt;
        if (fadeRemaining <= 0) {
            fadeRemaining = 0;
            previous.clear();
        }
    }
    AnimationClip* c = clip(playing);
    if (!c) return;
    float len = std::max(0.0f, c->length);
    float speed = c->speed;
    bool loop = c->loop;
    const std::string shown = playing;
    // Events reached on the way from `from` to `to` (the start of the clip included when it has
    // just begun), in list order.
    auto fire = [&](float from, float to, bool withStart) {
        AnimationClip* cur = clip(shown);
        if (!cur) return;
        size_t n = cur->events.size();
        for (size_t i = 0; i < n; ++i) {
            cur = clip(shown);  // handlers may change the clips
            if (!cur || i >= cur->events.size()) return;
            float t = cur->events[i].time;
            if ((t > from || (withStart && t >= from)) && t <= to) {
                std::string fn = cur->events[i].functionName;
                onClipEvent.raise(fn);
                GameObject& g = gameObject();
                for (size_t k = 0; k < g.components().size(); ++k) {
                    Component* comp = g.components()[k].get();
                    if (comp->engineState().destroyed) continue;
                    if (const OpDesc* op = comp->type().findOp(fn); op && op->params.empty() && !op->isStatic) op->call(comp, {});
                }
            }
        }
    };
    float from = clipTime;
    bool start = atClipStart_;
    atClipStart_ = false;
    if (speed < 0) {
        // Backwards: no events, held at the start unless looping.
        float to = from + dt * speed;
        clipTime = loop && len > 0 ? to - std::floor(to / len) * len : std::max(0.0f, to);
        return;
    }
    float to = from + dt * speed;
    if (!loop || len <= 0) {
        to = std::min(to, len);
        clipTime = to;
        if (to > from || start) fire(from, to, start);
        return;
    }
    // Looping: each lap passes the end and begins again at 0, with the events at 0.
    int laps = 0;
    while (to > len && laps < 64) {
        fire(from, len, start);
        from = 0;
        to -= len;
        start = true;
        ++laps;
    }
    if (to > len) to = std::fmod(to, len);
    clipTime = to;
    fire(from, to, start);
}

}  // namespace dl
