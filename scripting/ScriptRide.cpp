#include "scripting/ScriptRide.h"

#include "engine/core/Engine.h"
#include "engine/devices/InputState.h"
#include "engine/core/World.h"
#include "game/BikeRecovery.h"
#include "game/GameManager.h"
#include "platform/BikeKit.h"
#include "platform/GameObject.h"

namespace dl::script {

DL_DESCRIBE(ScriptRideFeed, dl::Component) {}

Button* findButtonByPath(Engine& engine, const std::string& path) {
    Button* inactive = nullptr;
    Button* found = nullptr;
    // An active match ends the walk. An inactive one is only remembered, since an active button
    // with the same path may still follow.
    engine.world().forEachObject([&](GameObject* o) {
        if (found) return false;
        Button* b = o->getComponent<Button>();
        if (!b) return true;
        std::string p = o->name;
        for (const GameObject* a = o->parent(); a; a = a->parent()) p = a->name + "/" + p;
        if (p != path) return true;
        if (o->activeInHierarchy()) found = b;
        else if (!inactive) inactive = b;
        return true;
    }, true);
    return found ? found : inactive;
}

bool act(Engine& engine, const RideAct& a, std::string& why) {
    if (a.kind != RideAct::Kind::Click) {
        GameManager* gm = GameManager::Instance.get();
        auto* recovery = findObjectOfType<BikeRecovery>();
        if (!gm || (a.kind == RideAct::Kind::BackToTrack && !recovery)) {
            why = "there is no race (GameManager and BikeRecovery) to move the bike in";
            return false;
        }
        if (a.kind == RideAct::Kind::Reset) gm->ResetVehicle();
        else recovery->BackToTrack();
        return true;
    }
    const std::string& path = a.path;
    Button* b = findButtonByPath(engine, path);
    if (!b) {
        why = "there is no button at " + path;
        return false;
    }
    if (!b->click()) {
        why = "the button at " + path + " refused the click";
        return false;
    }
    return true;
}

ScriptRideFeed* ScriptRideFeed::install(Engine& engine) {
    if (active_) return active_;
    GameObject* g = createObject("ScriptRideFeed");
    dontDestroyOnLoad(g);
    auto* f = g->addComponent<ScriptRideFeed>();
    f->engine_ = &engine;
    active_ = f;
    engine.input().setFrameHook(&ScriptRideFeed::onFrameStart, f);
    return f;
}

void ScriptRideFeed::onFrameStart(void* self, InputState& in) {
    auto* f = static_cast<ScriptRideFeed*>(self);
    // Disarming at once makes a hold last one frame; unarmed frames leave bike and keys untouched.
    if (f != active_ || !f->armed_) return;
    f->armed_ = false;
    GameManager* gm = GameManager::Instance.get();
    GameObject* bike = gm ? gm->m_selectedPlayer.get() : nullptr;
    if (auto* m = bike ? bike->getComponent<MotorbikeController>() : nullptr) {
        m->throttle = f->controls_.throttle;
        m->steer = f->controls_.steer;
        m->brake = f->controls_.brake;
        m->boost = f->controls_.nitro;
    }
    in.setHeldMask(f->controls_.keys);
}

void ScriptRideFeed::update() {
    // The clicks of the frame under way, in the order they were queued.
    std::vector<RideAct> now;
    now.swap(queued_);
    for (const RideAct& a : now) {
        std::string why;
        if (!act(*engine_, a, why) && failure_.empty()) failure_ = why;
    }
}

std::string ScriptRideFeed::takeFailure() {
    std::string f;
    f.swap(failure_);
    return f;
}

void ScriptRideFeed::onDestroy() {
    if (active_ != this) return;
    active_ = nullptr;
    // The hook carries a raw pointer to this object, so it must go too.
    if (engine_) engine_->input().setFrameHook(nullptr, nullptr);
}

}  // namespace dl::script
