#include "game/AI_Path.h"

#include "game/GameManager.h"
#include "game/Rotate.h"
#include "platform/BikeKit.h"
#include "platform/Physics.h"
#include "platform/UI.h"

namespace {
dl::Text* nameLabel(dl::GameObject& rider) {
    dl::GameObject* holder = rider.child(1);
    dl::GameObject* label = holder ? holder->child(0) : nullptr;
    return label ? label->getComponent<dl::Text>() : nullptr;
}
}  // namespace

void AI_Path::setWheels(int32_t constraints, bool spinning) {
    for (auto& w : Wheel) {
        if (!w) continue;
        if (auto* rb = w->getComponent<dl::Rigidbody>()) rb->constraints = constraints;
        if (auto* r = w->getComponent<Rotate>()) r->setEnabled(spinning);
    }
}

void AI_Path::start() {
    activator = false;
    if (dl::Text* label = nameLabel(gameObject())) label->setEnabled(false);
    setWheels(dl::FreezeAll, false);
    dl::Ref<AI_Path> self(this);
    invoke(3.3f, [self] {
        if (self) self->startRacing();
    });
}

void AI_Path::startRacing() {
    // The wheels may now turn about their axles; nothing else about them moves.
    setWheels(dl::FreezeAll & ~dl::FreezeRotationX, true);
    if (auto* follower = gameObject().getComponent<dl::WaypointPathFollower>()) follower->setEnabled(true);
    if (dl::Text* label = nameLabel(gameObject())) label->setEnabled(true);
    activator = true;
}

// Late, after every frame tick: the path follower, which starts later and so ticks later, pitches
// the rider with the slope, and the rider must end the frame upright.
void AI_Path::lateUpdate() {
    if (!activator) return;
    float heading = gameObject().eulerAngles().y;
    gameObject().setRotation(dl::Quat::angleAxis(heading, dl::Vec3::up()));
}

void AI_Path::onTriggerEnter(dl::Collider& other) {
    if (other.gameObject().tag != "Finish") return;
    if (auto* box = gameObject().getComponent<dl::BoxCollider>()) box->setEnabled(false);
    GameManager* gm = GameManager::Instance.get();
    if (gm) gm->AI_Decision();
    dl::Text* label = nameLabel(gameObject());
    if (gm && label) gm->StoreAIName(label->text);
    if (label) label->gameObject().setActive(false);
    setWheels(dl::FreezeAll, false);
    // The rider stays where it crossed.
    if (auto* follower = gameObject().getComponent<dl::WaypointPathFollower>()) dl::destroy(follower);
    dl::destroy(this);
}

DL_DESCRIBE(AI_Path, dl::Component) { d.field("activator", &AI_Path::activator).field("Wheel", &AI_Path::Wheel); }
