// The follow camera rig: sits at `offset` in the follow target's heading frame (behind and above
// it), easing there at `damping` per second, and faces the look-at target.
#include <cmath>

#include "platform/BikeKit.h"
#include "platform/Time.h"

namespace dl {

DL_DESCRIBE(VirtualCamera, Component) {
    d.field("follow", &VirtualCamera::follow)
        .field("lookAt", &VirtualCamera::lookAt)
        .field("offset", &VirtualCamera::offset)
        .field("damping", &VirtualCamera::damping);
}

void VirtualCamera::lateUpdate() {
    GameObject& self = gameObject();
    if (GameObject* f = follow.get()) {
        Quat heading = Quat::euler(0, f->eulerAngles().y, 0);
        Vec3 want = f->position() + heading * offset;
        Vec3 p = self.position();
        if (!placed_ || damping <= 0) p = want;
        else p = p + (want - p) * (1.0f - std::exp(-damping * Time::deltaTime()));
        placed_ = true;
        self.setPosition(p);
    }
    if (GameObject* l = lookAt.get()) {
        Vec3 d = l->position() - self.position();
        if (d.length() > 1e-4f) self.setRotation(Quat::lookRotation(d));
    }
}

}  // namespace dl
