#include "game/BikeRecovery.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/CheckpointSingle.h"
#include "game/GameManager.h"
#include "game/Player.h"
#include "game/PlayerLine.h"
#include "game/TrackCheckpoints.h"
#include "platform/BikeKit.h"
#include "platform/Debug.h"
#include "platform/Physics.h"
#include "platform/Terrain.h"
#include "platform/Time.h"

dl::GameObject* BikeRecovery::bike() const {
    GameManager* gm = GameManager::Instance.get();
    return gm ? gm->m_selectedPlayer.get() : nullptr;
}

bool BikeRecovery::watching() const {
    GameManager* gm = GameManager::Instance.get();
    dl::GameObject* b = bike();
    if (!gm || !b || gm->levelFailed || gm->levelDecided) return false;
    // Past the finish the bike is the completion sequence's; frozen at the task panel it waits.
    if (!b->getComponent<Player>()) return false;
    auto* rb = b->getComponent<dl::Rigidbody>();
    return rb && !rb->isKinematic;
}

void BikeRecovery::start() {
    // The arena's course lives in the active level; it counts passes so "the last one" is known.
    course_ = dl::findObjectOfType<TrackCheckpoints>();
    if (course_) {
        dl::Ref<BikeRecovery> self(this);
        course_->OnPlayerCorrectCheckpoint.subscribe([self](TrackCheckpoints*, const CheckpointEventArgs&) {
            if (self) ++self->passed_;
        });
    }
    line_ = PlayerLine::active();
    showFade(0);
}

void BikeRecovery::forgetProgress() {
    hasAlong_ = false;
    gained_ = stuck_ = 0;
}

float BikeRecovery::stuckFor(dl::GameObject& b, float dt) {
    if (line_.empty()) return 0;
    float along = line_.nearest(b.position(), lineHint_).along;
    float step = hasAlong_ ? along - lastAlong_ : 0;
    lastAlong_ = along;
    hasAlong_ = true;
    // A jump no bike makes in a frame is the nearest place moving to another stretch of the line.
    if (std::fabs(step) > 10) step = 0;
    auto* m = b.getComponent<dl::MotorbikeController>();
    if (!m || m->throttle < stuckThrottle) {
        gained_ = stuck_ = 0;
        return 0;
    }
    // Only getting on counts: riding the wrong way round is going nowhere too.
    gained_ = std::max(0.0f, gained_ + step);
    if (gained_ >= stuckProgress) {
        gained_ = stuck_ = 0;
        return 0;
    }
    stuck_ += dt;
    return stuck_;
}

std::string BikeRecovery::check(float dt) {
    dl::GameObject* b = bike();
    if (!b || !watching()) {
        upsideDown_ = 0;
        forgetProgress();
        return {};
    }
    dl::Vec3 p = b->position();
    dl::Terrain* ground = dl::Terrain::activeAt(p);
    if (!ground) return "off the terrain";
    if (p.y < ground->sampleHeight(p) - belowGround) return "below the ground";
    float up = (b->rotation() * dl::Vec3::up()).y;
    upsideDown_ = up < upsideDownUp ? upsideDown_ + dt : 0;
    if (upsideDown_ >= upsideDownSeconds) return "upside down";
    if (stuckFor(*b, dt) >= stuckSeconds) return "no progress";
    return {};
}

void BikeRecovery::Recover() {
    dl::GameObject* b = bike();
    upsideDown_ = 0;
    forgetProgress();
    if (!b) return;
    const PlayerLine& line = line_;
    dl::Vec3 at = b->position();
    // In the arena the last checkpoint passed is where the rider is owed a place.
    if (course_ && passed_ > 0) {
        const auto& list = course_->checkpointSingleList;
        const auto& next = course_->nextCheckpointSingleIndexList;
        if (!list.empty() && !next.empty()) {
            int n = static_cast<int>(list.size());
            int last = ((next[0] - 1) % n + n) % n;
            if (CheckpointSingle* cp = list[static_cast<size_t>(last)].get()) at = cp->gameObject().position();
        }
    }
    float heading = b->eulerAngles().y;
    if (!line.empty()) {
        PlayerLine::Place place = line.nearest(at);
        if (!(course_ && passed_ > 0)) at = place.position;
        heading = place.heading;
    } else {
        dl::Debug::warning("Recovery: the level has no PlayerLine; the bike stays where it is");
    }
    if (dl::Terrain* ground = dl::Terrain::activeAt(at)) at.y = ground->sampleHeight(at);
    at.y += lift;
    if (auto* rb = b->getComponent<dl::Rigidbody>()) {
        rb->velocity = {};
        rb->angularVelocity = {};
        rb->wakeUp();
    }
    b->setPose(at, dl::Quat::angleAxis(heading, dl::Vec3::up()));
    ++recoveries;
    char where[112];
    std::snprintf(where, sizeof where, "Recovery: the bike is back at (%.2f, %.2f, %.2f), heading %.1f", at.x, at.y, at.z, heading);
    dl::Debug::log(where);
}

// Callers may pass values outside 0 to 1, as the last step of a fade does. The overlay's object is
// active only while something of it shows, and is switched only on a change.
void BikeRecovery::showFade(float alpha) {
    if (!fade) return;
    fade->alpha = dl::clamp01(alpha);
    dl::GameObject& g = fade->gameObject();
    bool on = alpha > 0;
    if (g.activeSelf() != on) g.setActive(on);
}

void BikeRecovery::begin(const std::string& why) {
    lastReason = why;
    dl::Debug::log("Recovery: " + why);
    phase_ = Phase::Out;
    phaseTime_ = 0;
    // A bike falling out of the world stops falling while the screen goes dark.
    if (dl::GameObject* b = bike())
        if (auto* rb = b->getComponent<dl::Rigidbody>(); rb && why != "upside down") rb->velocity = {};
}

void BikeRecovery::BackToTrack() {
    if (!watching()) {
        dl::Debug::log("Recovery: back to the track refused: the bike is not being ridden");
        return;
    }
    if (phase_ != Phase::Idle) return;  // on its way already
    begin("back to the track");
}

void BikeRecovery::update() {
    float dt = dl::Time::deltaTime();
    switch (phase_) {
        case Phase::Idle: {
            std::string why = check(dt);
            if (why.empty()) return;
            begin(why);
            [[fallthrough]];
        }
        case Phase::Out:
            phaseTime_ += dt;
            showFade(fadeOutSeconds > 0 ? phaseTime_ / fadeOutSeconds : 1);
            if (phaseTime_ >= fadeOutSeconds) {
                Recover();
                phase_ = Phase::Hold;
                phaseTime_ = 0;
            }
            break;
        case Phase::Hold:
            phaseTime_ += dt;
            showFade(1);
            if (phaseTime_ >= holdSeconds) {
                phase_ = Phase::In;
                phaseTime_ = 0;
            }
            break;
        case Phase::In:
            phaseTime_ += dt;
            showFade(fadeInSeconds > 0 ? 1 - phaseTime_ / fadeInSeconds : 0);
            if (phaseTime_ >= fadeInSeconds) {
                showFade(0);
                phase_ = Phase::Idle;
            }
            break;
    }
}

DL_DESCRIBE(BikeRecovery, dl::Component) {
    d.field("upsideDownSeconds", &BikeRecovery::upsideDownSeconds)
        .field("upsideDownUp", &BikeRecovery::upsideDownUp)
        .field("belowGround", &BikeRecovery::belowGround)
        .field("fadeOutSeconds", &BikeRecovery::fadeOutSeconds)
        .field("holdSeconds", &BikeRecovery::holdSeconds)
        .field("fadeInSeconds", &BikeRecovery::fadeInSeconds)
        .field("lift", &BikeRecovery::lift)
        .field("stuckSeconds", &BikeRecovery::stuckSeconds)
        .field("stuckProgress", &BikeRecovery::stuckProgress)
        .field("stuckThrottle", &BikeRecovery::stuckThrottle)
        .field("fade", &BikeRecovery::fade)
        .field("recoveries", &BikeRecovery::recoveries)
        .field("lastReason", &BikeRecovery::lastReason);
    d.op("Recover", &BikeRecovery::Recover).op("BackToTrack", &BikeRecovery::BackToTrack);
}
