// Waypoint paths and the follower that carries an object along one: towards each point in turn at
// `speed`, measured over the ground when a terrain lies beneath (the height then comes from the
// terrain) and along the straight line between points otherwise. It faces where it goes, turning
// at most `turnSpeed` degrees a second, and pitches with the slope. Moving the object is all it
// does, so a kinematic body on it follows along.
#include <algorithm>
#include <cmath>

#include "platform/BikeKit.h"
#include "platform/Terrain.h"
#include "platform/Time.h"

namespace dl {

DL_DESCRIBE(WaypointPath, Component) { d.field("loop", &WaypointPath::loop); }

DL_DESCRIBE(WaypointPathFollower, Component) {
    d.field("path", &WaypointPathFollower::path)
        .field("speed", &WaypointPathFollower::speed)
        .field("turnSpeed", &WaypointPathFollower::turnSpeed)
        .field("heightOffset", &WaypointPathFollower::heightOffset)
        .field("currentWaypoint", &WaypointPathFollower::currentWaypoint)
        .field("finished", &WaypointPathFollower::finished);
}

void WaypointPath::points(std::vector<Vec3>& out) const {
    out.clear();
    for (GameObject* c : gameObject().children()) out.push_back(c->position());
}

namespace {
float wrap180(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0) a += 360.0f;
    return a - 180.0f;
}
}  // namespace

void WaypointPathFollower::update() {
    WaypointPath* p = path.get();
    if (!p || finished) return;
    float dt = Time::deltaTime();
    if (dt <= 0) return;
    GameObject& pathObj = p->gameObject();
    int32_t n = static_cast<int32_t>(pathObj.childCount());
    if (n == 0) return;
    GameObject& self = gameObject();
    Vec3 start = self.position();
    Vec3 pos = start;
    bool overGround = Terrain::activeAt(pos) != nullptr;
    float budget = std::max(0.0f, speed) * dt;
    while (budget > 0) {
        if (currentWaypoint >= n || currentWaypoint < 0) {
            if (p->loop) currentWaypoint = 0;
            else { finished = true; break; }
        }
        Vec3 target = pathObj.child(static_cast<size_t>(currentWaypoint))->position();
        Vec3 d = target - pos;
        if (overGround) d.y = 0;
        float dist = d.length();
        if (dist <= budget) {
            pos = pos + d;
            budget -= dist;
            ++currentWaypoint;
            if (currentWaypoint >= n && !p->loop) { finished = true; break; }
        } else {
            pos = pos + d * (budget / dist);
            budget = 0;
        }
    }
    if (Terrain* t = Terrain::activeAt(pos)) pos.y = t->sampleHeight(pos) + heightOffset;
    Vec3 moved = pos - start;
    self.setPosition(pos);
    float flat = std::sqrt(moved.x * moved.x + moved.z * moved.z);
    if (flat < 1e-6f) return;
    float wantYaw = std::atan2(moved.x, moved.z) * kRad2Deg;
    float yaw = self.eulerAngles().y;
    float turn = wrap180(wantYaw - yaw);
    float maxTurn = turnSpeed > 0 ? turnSpeed * dt : 360.0f;
    yaw += std::max(-maxTurn, std::min(maxTurn, turn));
    float pitch = -std::atan2(moved.y, flat) * kRad2Deg;
    self.setRotation(Quat::euler(pitch, yaw, 0));
}

}  // namespace dl
