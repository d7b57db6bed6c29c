/*
 * Builds, converts and blends rotations held as quaternions, with angles in degrees at the
 * interface and radians inside. euler and euler_angles are a pair and must keep the same axis
 * order. The rotation formulas expect unit quaternions.
 */
#include "platform/math.h"

namespace tg {

// A quaternion holds half the angle: 90 degrees about (0, 1, 0) gives (0, 0.707, 0, 0.707).
Quat Quat::angle_axis(float degrees, Vec3 axis) {
    Vec3 n = axis.normalized();
    float half = degrees * kDegToRad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::euler(Vec3 d) {
    // Roll about Z first, then pitch about X, then yaw about Y.
    return angle_axis(d.y, Vec3::up()) * angle_axis(d.x, Vec3::right()) *
           angle_axis(d.z, Vec3::forward());
}

Vec3 Quat::operator*(Vec3 v) const {
    Vec3 u{x, y, z};
    Vec3 t = cross(u, v) * 2.0f;
    return v + t * w + cross(u, t);
}

Quat Quat::normalized() const {
    float l = std::sqrt(dot(*this, *this));
    if (l < 1e-9f) return identity();
    return {x / l, y / l, z / l, w / l};
}

static float wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // fmod keeps the sign, so -90 became 270 above. A tiny negative plus 360 can round to exactly
    // 360, which this brings back to 0.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

Vec3 Quat::euler_angles() const {
    // Inverse of euler(): R = Ry * Rx * Rz.
    float sinx = 2.0f * (w * x - y * z);
    // Rounding can push the value just past 1, where asin would give NaN.
    sinx = std::clamp(sinx, -1.0f, 1.0f);
    float ex = std::asin(sinx);
    float ey, ez;
    if (std::abs(sinx) < 0.9999f) {
        ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
        ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
    } else {
        // With pitch near 90 degrees up or down, yaw and roll turn about the same axis. Roll is
        // set to 0 and yaw takes the whole turn.
        ey = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
        ez = 0;
    }
    return {wrap360(ex * kRadToDeg), wrap360(ey * kRadToDeg), wrap360(ez * kRadToDeg)};
}

Quat Quat::look_rotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.normalized();
    if (f.sqr_length() < 1e-12f) return identity();
    Vec3 r = cross(up, f).normalized();
    // up is parallel to forward here, so the cross product vanished; another axis is tried, then a
    // fixed one.
    if (r.sqr_length() < 1e-12f) r = cross(Vec3::forward(), f).normalized();
    if (r.sqr_length() < 1e-12f) r = Vec3::right();
    Vec3 u = cross(f, r);
    // Rotation matrix columns r, u, f -> quaternion.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    // Each branch divides by four times the component it takes from the diagonal, chosen so that s
    // stays well away from 0. For the identity, trace is 3, s is 4 and w is 1.
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

float angle_between(Quat a, Quat b) {
    // q and -q are the same rotation, hence abs; min keeps acos within its domain.
    float d = std::min(std::abs(dot(a, b)), 1.0f);
    return 2.0f * std::acos(d) * kRadToDeg;
}

Quat slerp(Quat a, Quat b, float t) {
    float d = dot(a, b);
    if (d < 0) {
        // Negating b keeps its rotation but makes the blend take the shorter way round.
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // For nearly equal rotations sin(theta) comes close to 0 and the division below would lose
    // precision, so a straight blend is used.
    if (d > 0.9995f) {
        Quat q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
               a.w + (b.w - a.w) * t};
        return q.normalized();
    }
    float theta = std::acos(d);
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .normalized();
}

}  // namespace tg
