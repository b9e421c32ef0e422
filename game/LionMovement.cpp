#include "game/LionMovement.h"

#include "game/GameManager.h"
#include "game/Player.h"
#include "platform/BikeKit.h"
#include "platform/Debug.h"
#include "platform/Input.h"
#include "platform/Physics.h"
#include "platform/Time.h"

void LionMovement::start() {
    dl::GameObject* rider = dl::findWithTag("Player");
    if (!rider) return;  // nobody to chase: the chaser stays as it is
    target = rider;
    chasing_ = true;
    anim = gameObject().getComponent<dl::Animation>();
    if (dl::Animation* a = anim.get()) {
        for (auto& clip : a->clips) clip.speed = 1;
        // Registered as on the original animal; nothing handles them, so the leap never ends.
        if (dl::AnimationClip* jump = a->clip("Jump")) jump->events.push_back({jump->length, "OnJumpEnd"});
        if (dl::AnimationClip* attack = a->clip("Attack")) attack->events.push_back({attack->length, "OnAttackEnd"});
        a->crossFade("Idle");
    }
    if (Animcam) Animcam->setActive(true);
    // The timers hold a handle and test it when they fire, because contact can destroy this object
    // before 5 or 7 seconds have passed.
    dl::Ref<LionMovement> self(this);
    invoke(7.0f, [self] {
        if (self) self->StartRunning();
    });
    invoke(5.0f, [self] {
        if (self) self->AnimCamOff();
    });
}

void LionMovement::StartRunning() { isRunning = true; }

void LionMovement::AnimCamOff() {
    if (Animcam) Animcam->setActive(false);
}

void LionMovement::update() {
    if (!chasing_) return;
    if (cam && dl::Input::getKeyDown(dl::Key::F)) cam->setActive(true);
    if (cam && dl::Input::getKeyDown(dl::Key::X)) cam->setActive(false);

    dl::Animation* a = anim.get();
    dl::GameObject* t = target.get();
    if (t && isRunning) {
        dl::GameObject& self = gameObject();
        dl::Vec3 toTarget = t->position() - self.position();
        float d = toTarget.length();
        // On the very spot of the target there is no direction, and dividing by the distance would
        // give values that are not numbers.
        dl::Vec3 dir = d > 0.00001f ? toTarget / d : dl::Vec3{};
        // Within 0.1 it neither moves nor turns, so it does not jitter on the target. At the
        // default speed of 5, a frame of 0.02 seconds moves it 0.1.
        if (d > 0.1f) {
            self.setPosition(self.position() + dir * (moveSpeed * dl::Time::deltaTime()));
            // Faces the full 3D direction, so it pitches up and down slopes.
            self.setRotation(dl::Quat::lookRotation(dir));
        }
        // Uses the distance from before this frame's step. isJumping lets the cross-fade start
        // once instead of on each frame within 5 units; while it is set, neither Run nor Idle
        // takes over, though the movement above goes on.
        if (d < 5) {
            if (!isJumping) {
                if (a) a->crossFade("Jump");
                isJumping = true;
            }
        } else if (!isAttacking && !isJumping) {
            isEating = false;
            // Asked first, so a clip already playing is not faded in again on each frame.
            if (a && !a->isPlaying("Run")) a->crossFade("Run");
        }
    } else if (!isAttacking && !isJumping) {
        if (a && !a->isPlaying("Idle")) a->crossFade("Idle");
    }
    // Holds the crash flag up on each update after contact, for as long as this object lives.
    if (tiger && t) {
        if (auto* bike = t->getComponent<dl::MotorbikeController>()) bike->crash = true;
    }
}

void LionMovement::onTriggerEnter(dl::Collider& other) {
    if (other.gameObject().tag != "Player") return;
    tiger = true;
    if (dl::GameObject* t = target.get()) {
        if (auto* bike = t->getComponent<dl::MotorbikeController>()) bike->Crash();
    }
    // One catch only: the trigger goes quiet at once.
    if (auto* box = gameObject().getComponent<dl::BoxCollider>()) box->setEnabled(false);
    if (dl::RiderAnimation* rider = dl::RiderAnimation::instance.get()) rider->isTiger = false;
    // A caught rider stays down for good, so the level is lost once the fall has been seen;
    // the controller holds the call, since this chaser is gone by then.
    if (GameManager* gm = GameManager::Instance.get()) {
        dl::Ref<GameManager> g(gm);
        dl::Ref<dl::GameObject> bike = target;
        gm->invoke(caughtFailDelay, [g, bike] {
            if (!g || g->levelDecided) return;
            if (bike && !bike->getComponent<Player>()) return;  // home before the catch
            g->FailLevel("caught");
        });
    }
    if (!DummyTiger) {
        dl::Debug::log("Prefab or target transform is not assigned!");
        return;
    }
    dl::instantiate(*DummyTiger, gameObject().position(), gameObject().rotation());
    dl::destroy(&gameObject());
}

DL_DESCRIBE(LionMovement, dl::Component) {
    d.field("target", &LionMovement::target)
        .field("moveSpeed", &LionMovement::moveSpeed)
        .field("caughtFailDelay", &LionMovement::caughtFailDelay)
        .field("anim", &LionMovement::anim)
        .field("cam", &LionMovement::cam)
        .field("Animcam", &LionMovement::Animcam)
        .field("DummyTiger", &LionMovement::DummyTiger)
        .field("isJumping", &LionMovement::isJumping)
        .field("isAttacking", &LionMovement::isAttacking)
        .field("isRunning", &LionMovement::isRunning)
        .field("isEating", &LionMovement::isEating)
        .field("tiger", &LionMovement::tiger)
        .op("StartRunning", &LionMovement::StartRunning)
        .op("AnimCamOff", &LionMovement::AnimCamOff);
}
