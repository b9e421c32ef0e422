// The chase camera. Each late frame it works out where it wants to be in the follow target's
// heading frame and eases there in that frame (heading, distance and height each with their lag),
// so a bike that brakes, turns or reverses never runs into it: the camera swings round after the
// heading instead of being left behind in the world. The look direction keeps the horizon level
// (no roll, a capped look down); the ground and solid geometry in the way pull it in along the
// line of sight, and it eases back out once the way is clear.
#include <algorithm>
#include <cmath>

#include "engine/kinds/RidingTuning.h"
#include "engine/physics/BulletPhysics.h"
#include "platform/BikeKit.h"
#include "platform/Rendering.h"
#include "platform/Terrain.h"
#include "platform/Time.h"

namespace dl {

DL_DESCRIBE(VirtualCamera, Component) {
    d.field("follow", &VirtualCamera::follow)
        .field("lookAt", &VirtualCamera::lookAt)
        .field("offset", &VirtualCamera::offset)
        .field("damping", &VirtualCamera::damping)
        .field("turnDamping", &VirtualCamera::turnDamping)
        .field("lookHeight", &VirtualCamera::lookHeight)
        .field("minDistance", &VirtualCamera::minDistance)
        .field("maxLag", &VirtualCamera::maxLag)
        .field("maxLookDown", &VirtualCamera::maxLookDown)
        .field("groundClearance", &VirtualCamera::groundClearance)
        .field("pullInMargin", &VirtualCamera::pullInMargin)
        .field("pullOutRate", &VirtualCamera::pullOutRate)
        .field("nitroFieldOfView", &VirtualCamera::nitroFieldOfView)
        .field("fieldOfViewRate", &VirtualCamera::fieldOfViewRate);
}

namespace {


float wrapDegrees(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0) a += 360.0f;
    return a - 180.0f;
}

// The heading the target's nose points along, degrees; its last one while the nose points
// straight up or down (a wheelie, a fall) and has no heading.
float headingOf(const GameObject& g, float last) {
    Vec3 f = g.rotation() * Vec3::forward();
    if (f.x * f.x + f.z * f.z < 0.01f) return last;
    return std::atan2(f.x, f.z) * kRad2Deg;
}

float ease(float rate, float dt) { return rate <= 0 ? 1.0f : 1.0f - std::exp(-rate * dt); }

}  // namespace

VirtualCamera::VirtualCamera() { RidingTuning::apply(*this, staticType()); }

void VirtualCamera::lateUpdate() {
    GameObject& self = gameObject();
    GameObject* f = follow.get();
    GameObject* l = lookAt.get();
    float dt = Time::deltaTime();
    Vec3 focus = (l ? l->position() : f ? f->position() : self.position()) + Vec3::up() * lookHeight;
    if (f) {
        float distance = std::max(std::hypot(offset.x, offset.z), minDistance);
        float wantHeading = headingOf(*f, heading_);
        Vec3 base = f->position();
        if (!placed_ || damping <= 0) {
            heading_ = wantHeading;
            anchor_ = base;
            pulled_ = 1;
        } else {
            heading_ = wrapDegrees(heading_ + wrapDegrees(wantHeading - heading_) * ease(turnDamping, dt));
            anchor_ = anchor_ + (base - anchor_) * ease(damping, dt);
            Vec3 lag = anchor_ - base;
            if (lag.length() > maxLag) anchor_ = base + lag.normalized() * maxLag;
            pulled_ += (1 - pulled_) * ease(pullOutRate, dt);
        }
        placed_ = true;
        // Behind (and to the side, when the offset says so) in the heading's frame, from the
        // eased point that trails the target.
        Quat heading = Quat::euler(0, heading_, 0);
        Vec3 flat = Vec3{offset.x, 0, offset.z};
        Vec3 back = heading * (flat.length() > 1e-4f ? flat.normalized() : Vec3{0, 0, -1});
        Vec3 want = anchor_ + back * distance + Vec3::up() * offset.y;
        // A target coming at the camera (reversing, a hard stop) pushes it back, never runs into it.
        Vec3 fromBase = want - base;
        float along = fromBase.x * back.x + fromBase.z * back.z;
        if (along < minDistance) want = want + back * (minDistance - along);
        // Above the ground under it.
        auto clearGround = [&](Vec3 p) {
            if (Terrain* t = Terrain::activeAt(p)) p.y = std::max(p.y, t->sampleHeight(p) + groundClearance);
            return p;
        };
        want = clearGround(want);
        // Something solid between the target and the camera: in front of it, along the line of sight.
        Vec3 ray = want - focus;
        float out = pulled_;
        if (BulletPhysics* physics = BulletPhysics::current()) {
            // From the look point and from lower on the target, so neither its top nor its middle
            // hides behind an edge.
            float len = std::max(ray.length(), 1e-4f);
            for (Vec3 from : {focus, base + Vec3::up() * (0.5f * lookHeight)}) {
                float hit = 1;
                if (!physics->raycastStatic(from, want, &hit)) continue;
                // The same share of the camera's own ray, less the margin.
                float clear = std::max(0.0f, hit - pullInMargin / len);
                out = std::min(out, clear);
            }
            pulled_ = out;
        }
        Vec3 p = clearGround(focus + ray * out);
        self.setPosition(p);
    }
    Vec3 d = focus - self.position();
    float flatLen = std::hypot(d.x, d.z);
    if (d.length() > 1e-4f && flatLen > 1e-4f) {
        // Level horizon: no roll, and never looking down so steeply that the horizon leaves the picture.
        float minY = -flatLen * std::tan(maxLookDown / kRad2Deg);
        if (d.y < minY) d.y = minY;
        self.setRotation(Quat::lookRotation(d));
    }
    // The nitro widens the view while it fires.
    if (Camera* cam = self.getComponent<Camera>()) {
        if (baseFov_ < 0) baseFov_ = cam->fieldOfView;
        auto* bike = f ? f->getComponent<MotorbikeController>() : nullptr;
        float wantFov = baseFov_ + (bike && bike->boosting ? nitroFieldOfView : 0.0f);
        cam->fieldOfView += (wantFov - cam->fieldOfView) * ease(fieldOfViewRate, dt);
    }
}

}  // namespace dl
