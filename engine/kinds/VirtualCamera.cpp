// The chase camera. Each late frame it works out where it wants to be in the follow target's
// heading frame and eases there in that frame (heading, distance and height each with their lag),
// so a bike that brakes, turns or reverses never runs into it: the camera swings round after the
// heading instead of being left behind in the world. The look direction keeps the horizon level
// (no roll, a capped look down); the ground and solid geometry in the way pull it in along the
// line of sight (never so near that the bike leaves the picture), and it eases back out once the
// way is clear. Only what is drawn and not thin pulls it in: a fence, a tree or a wall that is just
// a collider would snap it onto the rider, so the renderer thins those out in front of the bike.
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
        .field("nearestInView", &VirtualCamera::nearestInView)
        .field("thinSize", &VirtualCamera::thinSize)
        .field("seeThroughRadius", &VirtualCamera::seeThroughRadius)
        .field("seeThroughShare", &VirtualCamera::seeThroughShare)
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

bool drawn(const GameObject& g) {
    if (!g.activeSelf()) return false;
    if (auto* r = g.getComponent<Renderer>(); r && r->enabled()) return true;
    for (const GameObject* c : g.children())
        if (drawn(*c)) return true;
    return false;
}

bool countsAsBlocking(const Collider& c, const void* camera) {
    return static_cast<const VirtualCamera*>(camera)->blocksView(c);
}

}  // namespace

bool VirtualCamera::blocksView(const Collider& c) const {
    const GameObject& g = c.gameObject();
    if (!drawn(g)) return false;
    // Thin: a post, a trunk or a rail, whose two smaller sides are both small. A wall or a
    // board is thin one way only and still hides the bike.
    Vec3 s = g.lossyScale();
    float second = 1e9f;
    if (c.type().isA(&BoxCollider::staticType())) {
        Vec3 size = static_cast<const BoxCollider&>(c).size;
        float side[3] = {std::fabs(size.x * s.x), std::fabs(size.y * s.y), std::fabs(size.z * s.z)};
        std::sort(side, side + 3);
        second = side[1];
    } else if (c.type().isA(&SphereCollider::staticType())) {
        second = 2 * static_cast<const SphereCollider&>(c).radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    }
    return second >= thinSize;
}

bool VirtualCamera::seeThroughCentre(Vec3& centre) const {
    const GameObject* f = follow.get();
    if (!f) return false;
    // Just under the look point: the middle of the bike and its rider together.
    centre = f->position() + Vec3::up() * (0.9f * lookHeight);
    return true;
}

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
                if (!physics->raycastStatic(from, want, &hit, &countsAsBlocking, this)) continue;
                // The same share of the camera's own ray, less the margin, but never so near that
                // the bike leaves the picture: nearer than that it shows through what is in front.
                float clear = std::max(std::min(1.0f, nearestInView / len), hit - pullInMargin / len);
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
