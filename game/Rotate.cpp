/*
 * Multiplies a small Euler step onto the local rotation each update; renormalising stops rounding
 * errors building up over many frames.
 */
#include "game/Rotate.h"

#include "platform/Time.h"

void Rotate::update() {
    dl::Vec3 e = Vector3 * (static_cast<float>(speed) * dl::Time::unscaledDeltaTime());
    gameObject().localRotation = (gameObject().localRotation * dl::Quat::euler(e)).normalized();
}

DL_DESCRIBE(Rotate, dl::Component) { d.field("speed", &Rotate::speed).field("Vector3", &Rotate::Vector3); }
