// The chasing animal: waits while the intro camera shows it, then runs straight at the rider's
// bike, leaps when close, and on contact crashes the bike, leaves a replacement in its place and,
// once the fall has been seen, fails the level.
#pragma once
#include "platform/Animation.h"
#include "platform/GameObject.h"

class LionMovement : public dl::Component {
    DL_COMPONENT(LionMovement)
public:
    dl::Ref<dl::GameObject> target;
    float moveSpeed = 5;
    // Scaled seconds from the catch to the fail panel.
    float caughtFailDelay = 2;
    dl::Ref<dl::Animation> anim;
    dl::Ref<dl::GameObject> cam;
    dl::Ref<dl::GameObject> Animcam;
    dl::Ref<dl::GameObject> DummyTiger;
    bool isJumping = false;
    bool isAttacking = false;
    bool isRunning = false;
    bool isEating = false;
    bool tiger = false;

    void StartRunning();
    void AnimCamOff();
    void start() override;
    void update() override;
    void onTriggerEnter(dl::Collider& other) override;

private:
    bool chasing_ = false;  // a rider was there when the chaser started
};
