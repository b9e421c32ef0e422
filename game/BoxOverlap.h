// Whether two box colliders overlap where they stand now, as the physics shapes them (size and
// centre scaled by the object's scale, turned with it). The game asks it between steps, when the
// physics has not yet said.
#pragma once
#include "platform/Physics.h"

bool boxesOverlap(const dl::BoxCollider& a, const dl::BoxCollider& b);
