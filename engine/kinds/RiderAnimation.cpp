// The rider's animation state: down while the bike kit has the rider off the bike, and for good
// once a chaser has caught the rider (`isTiger` false).
#include "platform/BikeKit.h"

namespace dl {

Ref<RiderAnimation> RiderAnimation::instance;

DL_DESCRIBE(RiderAnimation, Component) {
    d.field("isTiger", &RiderAnimation::isTiger).field("fallen", &RiderAnimation::fallen).staticField("instance", &RiderAnimation::instance);
}

void RiderAnimation::awake() { instance = this; }

void RiderAnimation::update() {
    MotorbikeController* bike = gameObject().getComponentInParent<MotorbikeController>();
    fallen = !isTiger || (bike && bike->riderDown);
}

}  // namespace dl
