// The player's motorbike: throttle drives the rear wheel collider, steer turns the front one
// (eased in and out, the lock falling with speed), brake holds both, a held brake at a standstill
// reverses, nitro burns from a tank that refills, and a roll controller keeps the two-wheeler
// upright (levelling it in the air).
// A crash puts the rider down; 2 seconds of scaled time later the kit clears the flag and, unless
// something set it again meanwhile, the rider gets back on with the bike stood upright.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/kinds/RidingTuning.h"
#include "platform/BikeKit.h"
#include "platform/Time.h"

namespace dl {

DL_DESCRIBE(MotorbikeController, Component) {
    d.field("power", &MotorbikeController::power)
        .field("handling", &MotorbikeController::handling)
        .field("braking", &MotorbikeController::braking)
        .field("nitro", &MotorbikeController::nitro)
        .field("throttle", &MotorbikeController::throttle)
        .field("steer", &MotorbikeController::steer)
        .field("brake", &MotorbikeController::brake)
        .field("boost", &MotorbikeController::boost)
        .field("crash", &MotorbikeController::crash)
        .field("crashRecoverSeconds", &MotorbikeController::crashRecoverSeconds)
        .field("crashTimer", &MotorbikeController::crashTimer)
        .field("maxMotorTorque", &MotorbikeController::maxMotorTorque)
        .field("maxBrakeTorque", &MotorbikeController::maxBrakeTorque)
        .field("maxSteerAngle", &MotorbikeController::maxSteerAngle)
        .field("maxBoost", &MotorbikeController::maxBoost)
        .field("maxSpeed", &MotorbikeController::maxSpeed)
        .field("uprightStiffness", &MotorbikeController::uprightStiffness)
        .field("uprightDamping", &MotorbikeController::uprightDamping)
        .field("airPitchStiffness", &MotorbikeController::airPitchStiffness)
        .field("maxLeanAngle", &MotorbikeController::maxLeanAngle)
        .field("yawHold", &MotorbikeController::yawHold)
        .field("steerFalloffSpeed", &MotorbikeController::steerFalloffSpeed)
        .field("steerRiseRate", &MotorbikeController::steerRiseRate)
        .field("steerRateFalloffSpeed", &MotorbikeController::steerRateFalloffSpeed)
        .field("steerReturnRate", &MotorbikeController::steerReturnRate)
        .field("lineHold", &MotorbikeController::lineHold)
        .field("standstillSpeed", &MotorbikeController::standstillSpeed)
        .field("reverseHoldSeconds", &MotorbikeController::reverseHoldSeconds)
        .field("nitroSeconds", &MotorbikeController::nitroSeconds)
        .field("nitroRefillSeconds", &MotorbikeController::nitroRefillSeconds)
        .field("steerEased", &MotorbikeController::steerEased)
        .field("nitroAmount", &MotorbikeController::nitroAmount)
        .field("boosting", &MotorbikeController::boosting)
        .field("reversing", &MotorbikeController::reversing)
        .field("riderDown", &MotorbikeController::riderDown)
        .field("frontWheel", &MotorbikeController::frontWheel)
        .field("rearWheel", &MotorbikeController::rearWheel)
        .op("Crash", &MotorbikeController::Crash);
}

namespace {
// A stat of 0 gives a third of the tuned figure, 100 all of it.
float statScale(float stat) { return (1.0f + 2.0f * clamp01(stat / 100.0f)) / 3.0f; }
constexpr float kCrashBrakeShare = 0.2f;
constexpr float kReverseTopShare = 0.3f;
constexpr float kFullDriveShare = 0.6f;
constexpr float kLeanEaseSeconds = 0.3f;
constexpr float kTippedUp = 0.9f;
constexpr float kGetUpLift = 0.3f;
constexpr float kGravity = 9.81f;
// Of the tyres' sideways grip, what a turn may use: the rest is kept for bumps and throttle.
constexpr float kCornerGripShare = 0.8f;
// Below this speed forward the rider is not holding a line; past this many degrees off it,
// something else turned the bike (a reset, a crash) and the line starts again from there.
constexpr float kHoldLineSpeed = 2;
constexpr float kHoldLineMostError = 25;
}  // namespace

MotorbikeController::MotorbikeController() { RidingTuning::apply(*this, staticType()); }

void MotorbikeController::Crash() { crash = true; }

float MotorbikeController::speed() const {
    Rigidbody* rb = gameObject().getComponent<Rigidbody>();
    if (!rb) return 0;
    return std::sqrt(rb->velocity.x * rb->velocity.x + rb->velocity.z * rb->velocity.z);
}

void MotorbikeController::start() {
    if (!frontWheel && !rearWheel) findWheels();
}

void MotorbikeController::findWheels() {
    // The rearmost and the foremost wheel below the bike, found without a list: a bike that
    // starts mid-race (a respawn) allocates nothing.
    GameObject& g = gameObject();
    Vec3 fwd = g.forward();
    Vec3 at = g.position();
    WheelCollider *rear = nullptr, *front = nullptr;
    float rearAt = 0, frontAt = 0;
    auto visit = [&](auto& self, GameObject& o) -> void {
        for (auto& c : o.components()) {
            if (!c->type().isA(&WheelCollider::staticType()) || c->engineState().destroyed) continue;
            auto* w = static_cast<WheelCollider*>(c.get());
            float ahead = (o.position() - at).dot(fwd);
            if (!rear || ahead < rearAt) rear = w, rearAt = ahead;
            if (!front || ahead >= frontAt) front = w, frontAt = ahead;
        }
        for (size_t i = 0; i < o.childCount(); ++i) self(self, *o.child(i));
    };
    visit(visit, g);
    if (!rear) return;
    rearWheel = rear;
    if (front != rear) frontWheel = front;
}

void MotorbikeController::refillNitro(float dt) {
    nitroAmount = std::min(1.0f, nitroAmount + dt / std::max(nitroRefillSeconds, 0.01f));
}

void MotorbikeController::update() {
    if (getUpPending_) {
        getUpPending_ = false;
        if (crash) {
            crashTimer = 0;  // set again since the timer cleared it: the rider stays down
        } else {
            riderDown = false;
            // Back on the bike: stood upright on its heading if it had tipped over.
            GameObject& g = gameObject();
            if ((g.rotation() * Vec3::up()).dot(Vec3::up()) < kTippedUp) {
                g.setRotation(Quat::euler(0, g.eulerAngles().y, 0));
                g.setPosition(g.position() + Vec3::up() * kGetUpLift);
                if (Rigidbody* rb = g.getComponent<Rigidbody>()) {
                    rb->velocity = Vec3{};
                    rb->angularVelocity = Vec3{};
                }
            }
        }
    }
    if (!crash) return;
    if (!riderDown) {
        riderDown = true;
        crashTimer = 0;
    }
    crashTimer += Time::deltaTime();
    if (crashTimer >= crashRecoverSeconds) {
        crash = false;
        crashTimer = 0;
        getUpPending_ = true;
    }
}

void MotorbikeController::fixedUpdate() {
    Rigidbody* rb = gameObject().getComponent<Rigidbody>();
    WheelCollider* rear = rearWheel.get();
    WheelCollider* front = frontWheel.get();
    auto setWheels = [&](float motor, float brakeTorque, float steerAngle) {
        if (rear) { rear->motorTorque = motor; rear->brakeTorque = brakeTorque; }
        if (front) { front->motorTorque = 0; front->brakeTorque = brakeTorque; front->steerAngle = steerAngle; }
    };
    float dt = Time::fixedDeltaTime();
    boosting = false;
    if (!rb || rb->isKinematic || riderDown || crash) {
        // Nobody riding: the bike rolls to a stop and may fall over.
        lean_ = 0;
        steerEased = 0;
        reversing = false;
        reverseHeld_ = 0;
        refillNitro(dt);
        setWheels(0, maxBrakeTorque * kCrashBrakeShare, 0);
        return;
    }
    float v = speed();
    float forwardSpeed = rb->velocity.dot(gameObject().forward());
    float t = std::clamp(throttle, -1.0f, 1.0f);
    // Down brakes while the bike rolls forward; held at a standstill it becomes reverse.
    float brakeShare = brake ? 1.0f : 0.0f;
    if (t < 0 && !reversing) {
        if (forwardSpeed > standstillSpeed) {
            reverseHeld_ = 0;
        } else {
            reverseHeld_ += dt;
            reversing = reverseHeld_ >= reverseHoldSeconds;
        }
        if (!reversing) {
            brakeShare = std::max(brakeShare, -t);
            t = 0;
        }
    } else if (t >= 0) {
        reversing = false;
        reverseHeld_ = 0;
    }
    boosting = boost && t > 0 && nitroAmount > 0;
    if (boosting) nitroAmount = std::max(0.0f, nitroAmount - dt / std::max(nitroSeconds, 0.01f));
    else if (!boost) refillNitro(dt);  // the tank fills once the button is let go
    float boostFactor = boosting ? 1.0f + (maxBoost - 1.0f) * clamp01(nitro / 100.0f) : 1.0f;
    // Full drive up to most of the bike's top speed (which power and the boost raise), fading to
    // nothing at it.
    float topSpeed = maxSpeed * statScale(power) * boostFactor;
    float ahead = forwardSpeed * (t < 0 ? -1.0f : 1.0f);
    float topShare = t < 0 ? kReverseTopShare : 1.0f;
    float motor = t * maxMotorTorque * statScale(power) * boostFactor * clamp01((1.0f - ahead / (topSpeed * topShare)) / (1.0f - kFullDriveShare));
    float brakeTorque = brakeShare * maxBrakeTorque * statScale(braking);

    // The bars follow the asked steering at a rate that falls with speed, and come back to centre
    // faster than they leave it: a tap nudges, a hold turns, letting go straightens.
    float want = std::clamp(steer, -1.0f, 1.0f);
    bool outwards = std::fabs(want) > std::fabs(steerEased) && want * steerEased >= 0;
    float rate = outwards ? steerRiseRate / (1.0f + v / std::max(steerRateFalloffSpeed, 0.01f)) : steerReturnRate;
    float step = rate * dt;
    steerEased += std::clamp(want - steerEased, -step, step);
    float lock = maxSteerAngle * statScale(handling) / (1.0f + v / std::max(steerFalloffSpeed, 0.01f));
    // Never sharper than the tyres can hold: a turn at speed v and rate w pulls v*w sideways, and
    // past the grip the bike slides and spins out of the turn instead of carving it.
    float base = front && rear ? std::max((front->gameObject().position() - rear->gameObject().position()).length(), 0.5f) : 1.0f;
    float maxLean = maxLeanAngle * kDeg2Rad;
    if (v > 1.0f && front && rear) {
        auto grip = [](const WheelCollider* w) { return w->sidewaysFriction.extremumValue * w->sidewaysFriction.stiffness; };
        float sideways = kCornerGripShare * kGravity * std::min(grip(front), grip(rear));
        lock = std::min(lock, std::atan(sideways * base / (v * v)) / kDeg2Rad);
    }
    setWheels(motor, brakeTorque, steerEased * lock);

    GameObject& g = gameObject();
    Quat q = g.rotation();
    Vec3 up = q * Vec3::up(), fwd = q * Vec3::forward(), right = q * Vec3::right();
    Vec3 w = rb->angularVelocity;
    // Roll towards upright about the bike's length, leaning into the turn as far as the turn asks
    // (the lean that balances the pull of the turn against gravity).
    Vec3 flatRight = Vec3{right.x, 0, right.z}.normalized();
    // The yaw rate jitters over bumps, so the lean follows it eased rather than at once.
    float wantLean = std::clamp(std::atan(v * w.y / kGravity), -maxLean, maxLean);
    lean_ += (wantLean - lean_) * clamp01(Time::fixedDeltaTime() / kLeanEaseSeconds);
    float lean = lean_;
    Vec3 wantUp = Vec3::up() * std::cos(lean) + flatRight * std::sin(lean);
    float roll = fwd.dot(up.cross(wantUp));
    rb->addTorque(fwd * (uprightStiffness * roll - uprightDamping * w.dot(fwd)), ForceMode::Acceleration);
    bool grounded = (rear && rear->isGrounded) || (front && front->isGrounded);
    // Hands off, the rider holds the line the bike was on when the bars came back to centre:
    // bumps knock the heading about, and without this it wanders off over a long straight.
    float headingNow = std::atan2(fwd.x, fwd.z);
    bool handsOff = steerEased == 0 && forwardSpeed > kHoldLineSpeed && !reversing;
    float headingError = std::remainder(heldHeading_ - headingNow, 2.0f * kPi);
    if (!handsOff || std::fabs(headingError) > kHoldLineMostError * kDeg2Rad) {
        heldHeading_ = headingNow;  // steering, slow, or turned by something else: a new line
        headingError = 0;
    }
    if (grounded && front && rear) {
        // Eases the turn toward the rate the steering asks for, so the bike straightens once the
        // steering is released instead of carrying on round.
        float wantYaw = rb->velocity.dot(fwd) * std::tan(front->steerAngle * kDeg2Rad) / base + lineHold * headingError;
        rb->addTorque(Vec3::up() * (yawHold * (wantYaw - w.y)), ForceMode::Acceleration);
    }
    if (!grounded) {
        float pitch = right.dot(up.cross(Vec3::up()));
        rb->addTorque(right * (airPitchStiffness * pitch - 0.5f * uprightDamping * w.dot(right)), ForceMode::Acceleration);
    }
}

}  // namespace dl
