/*
 * Plain value types with public fields and small operators that return new values; in Vec3 only +=
 * and -= change their operand. Nothing here clamps, so interpolation factors and colour channels
 * outside 0..1 pass straight through. Angles go in and out in degrees, with the two constants
 * below converting at the boundary to radians. The named axes put x to the right, y up and z
 * forward. Equality compares components exactly, with no tolerance for rounding.
 */
#pragma once
// Small vector, quaternion and colour types shared by every subsystem.
#include <algorithm>
#include <cmath>
#include <numbers>

namespace tg {

inline constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
inline constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    // No guard for s == 0: the components become infinite or NaN, so callers check first, as
    // normalized() does.
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(Vec3 o) { return *this = *this + o; }
    constexpr Vec3& operator-=(Vec3 o) { return *this = *this - o; }
    constexpr bool operator==(const Vec3&) const = default;
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float sqr_length() const { return x * x + y * y + z * z; }
    // A vector of length 1e-6 or less gives the zero vector instead of a division by almost
    // nothing, so the result isn't guaranteed to have length 1.
    Vec3 normalized() const {
        float l = length();
        return l > 1e-6f ? *this / l : Vec3{};
    }
    static constexpr Vec3 zero() { return {0, 0, 0}; }
    static constexpr Vec3 one() { return {1, 1, 1}; }
    static constexpr Vec3 up() { return {0, 1, 0}; }
    static constexpr Vec3 forward() { return {0, 0, 1}; }
    static constexpr Vec3 right() { return {1, 0, 0}; }
};

constexpr Vec3 operator*(float s, Vec3 v) {
    return v * s;
}
constexpr float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Order matters: cross(right, up) gives (0, 0, 1), which is forward, and swapping the arguments
// negates it.
constexpr Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float distance(Vec3 a, Vec3 b) {
    return (a - b).length();
}
// t = 1.5 goes half the distance again past b.
constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}
constexpr Vec3 scale(Vec3 a, Vec3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    static constexpr Quat identity() { return {}; }
    static Quat angle_axis(float degrees, Vec3 axis);
    // Euler angles in degrees: X pitch, Y yaw, Z roll, applied Z, then X, then Y.
    static Quat euler(Vec3 degrees);
    static Quat euler(float x, float y, float z) { return euler({x, y, z}); }
    static Quat look_rotation(Vec3 forward, Vec3 up = Vec3::up());
    Vec3 euler_angles() const;  // each in [0, 360)

    // Not commutative: swapping the operands generally gives a different rotation.
    constexpr Quat operator*(Quat o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    Vec3 operator*(Vec3 v) const;
    // Just the conjugate, which saves dividing by the squared length; with w = 2 and the rest 0, q
    // * q.inverse() has w = 4, not 1.
    constexpr Quat inverse() const { return {-x, -y, -z, w}; }  // unit quaternions only
    Quat normalized() const;
    constexpr bool operator==(const Quat&) const = default;
};

// q and -q are the same rotation but flip this sign, so a negative result doesn't by itself mean
// the rotations are far apart.
constexpr float dot(Quat a, Quat b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
float angle_between(Quat a, Quat b);  // degrees
Quat slerp(Quat a, Quat b, float t);

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color rgba8(int r, int g, int b, int a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

constexpr Color lerp(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// Lands exactly on the target once within max_delta, so it never overshoots: 9.5 towards 10 by 1
// gives 10. A negative max_delta moves away from the target.
inline float move_towards(float current, float target, float max_delta) {
    if (std::abs(target - current) <= max_delta) return target;
    return current + (target > current ? max_delta : -max_delta);
}

// Shortest signed difference between two angles in degrees, in (-180, 180].
inline float delta_angle(float from, float to) {
    // fmod keeps the sign of its first argument, leaving d between -360 and 360, so one correction
    // is enough: 350 to 10 gives -340, then 20.
    float d = std::fmod(to - from, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    // The <= turns exactly -180 into 180, so a half turn has one answer whichever way it is asked.
    if (d <= -180.0f) d += 360.0f;
    return d;
}

}  // namespace tg
