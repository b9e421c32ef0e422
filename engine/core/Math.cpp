/*
 * Converts quaternions to Euler angles in degrees, and directions to rotations.
 */
#include "platform/Math.h"

namespace dl {

static float wrap360(float a) {
    a = std::fmod(a, 360.0f);
    // fmod keeps the sign, so -30 becomes 330. A tiny negative can round up to exactly 360, which
    // the next line turns into 0.
    if (a < 0) a += 360.0f;
    if (a >= 360.0f) a -= 360.0f;
    return a;
}

Vec3 Quat::eulerAngles() const {
    // Inverse of q = Ry(yaw) * Rx(pitch) * Rz(roll).
    Quat q = normalized();
    float sinPitch = 2.0f * (q.w * q.x - q.y * q.z);
    float pitch, yaw, roll;
    // Near straight up or down, yaw and roll turn about the same axis, so roll becomes 0 and yaw
    // carries both. This also keeps values just above 1 away from asin.
    if (std::fabs(sinPitch) > 0.99999f) {
        pitch = std::copysign(90.0f, sinPitch);
        yaw = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z)) * kRad2Deg;
        roll = 0;
    } else {
        pitch = std::asin(sinPitch) * kRad2Deg;
        yaw = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y)) * kRad2Deg;
        roll = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z)) * kRad2Deg;
    }
    return {wrap360(pitch), wrap360(yaw), wrap360(roll)};
}

Quat Quat::lookRotation(Vec3 dir, Vec3 up) {
    Vec3 f = dir.normalized();
    if (f.length() < 1e-6f) return {};
    float yaw = std::atan2(f.x, f.z) * kRad2Deg;
    float flat = std::sqrt(f.x * f.x + f.z * f.z);
    // Looking up is a negative pitch: (0, 1, 1) gives -45.
    float pitch = -std::atan2(f.y, flat) * kRad2Deg;
    (void)up;
    return euler(pitch, yaw, 0);
}

}  // namespace dl
