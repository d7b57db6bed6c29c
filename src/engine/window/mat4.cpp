/*
 * Builds and applies 4x4 transforms for column vectors, so in a product the right-hand matrix acts
 * first. The builders start from the identity a default Mat4 holds and overwrite the entries they
 * need, except perspective, which clears it first. Both view builders end in view_from_axes, which
 * turns forward into -Z, the direction the projections expect to look along.
 */
#include "engine/window/mat4.h"

#include <cmath>

namespace tg::gl {

Mat4 Mat4::translation(Vec3 t) {
    Mat4 r;
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
}

Mat4 Mat4::scaling(Vec3 s) {
    Mat4 r;
    r.at(0, 0) = s.x;
    r.at(1, 1) = s.y;
    r.at(2, 2) = s.z;
    return r;
}

// The columns are where the rotation sends the X, Y and Z axes.
Mat4 Mat4::rotation(Quat q) {
    Vec3 x = q * Vec3::right();
    Vec3 y = q * Vec3::up();
    Vec3 z = q * Vec3::forward();
    Mat4 r;
    const Vec3 axes[3] = {x, y, z};
    for (int c = 0; c < 3; ++c) {
        r.at(0, c) = axes[c].x;
        r.at(1, c) = axes[c].y;
        r.at(2, c) = axes[c].z;
    }
    return r;
}

Mat4 Mat4::trs(Vec3 position, Quat rotation_, Vec3 scale_) {
    Mat4 r = rotation(rotation_);
    const float s[3] = {scale_.x, scale_.y, scale_.z};
    // Scaling the columns equals multiplying by a scale matrix on the right, so the scale acts
    // along the object's own axes before it is turned.
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row) r.at(row, c) *= s[c];
    r.at(0, 3) = position.x;
    r.at(1, 3) = position.y;
    r.at(2, 3) = position.z;
    return r;
}

Mat4 Mat4::perspective(float fov_y_degrees, float aspect, float near_clip, float far_clip) {
    float f = 1.0f / std::tan(fov_y_degrees * kDegToRad * 0.5f);
    Mat4 r;
    r.m.fill(0);
    r.at(0, 0) = f / aspect;
    r.at(1, 1) = f;
    // Maps view z = -near to -1 and -far to 1 after the divide by w = -z. With near 1 and far 3
    // the two entries are -2 and -3: z = -1 gives (2 - 3) / 1 = -1, and z = -3 gives (6 - 3) / 3 =
    // 1.
    r.at(2, 2) = (far_clip + near_clip) / (near_clip - far_clip);
    r.at(2, 3) = 2 * far_clip * near_clip / (near_clip - far_clip);
    r.at(3, 2) = -1;
    return r;
}

Mat4 Mat4::orthographic(float left, float right, float bottom, float top, float near_clip,
                        float far_clip) {
    Mat4 r;
    // Maps each range to -1..1: with left 0 and right 200, x = 200 gives 200 * 0.01 - 1 = 1. Equal
    // bounds would divide by zero.
    r.at(0, 0) = 2 / (right - left);
    r.at(1, 1) = 2 / (top - bottom);
    r.at(2, 2) = -2 / (far_clip - near_clip);
    r.at(0, 3) = -(right + left) / (right - left);
    r.at(1, 3) = -(top + bottom) / (top - bottom);
    r.at(2, 3) = -(far_clip + near_clip) / (far_clip - near_clip);
    return r;
}

// The axes must be unit length and perpendicular, because the transpose serves as the inverse
// rotation. An eye at z = -10 looking along +Z sees the origin at view z = -10, in front of it.
static Mat4 view_from_axes(Vec3 eye, Vec3 right, Vec3 up, Vec3 forward) {
    Mat4 r;
    const Vec3 rows[3] = {right, up, -forward};
    for (int row = 0; row < 3; ++row) {
        r.at(row, 0) = rows[row].x;
        r.at(row, 1) = rows[row].y;
        r.at(row, 2) = rows[row].z;
        r.at(row, 3) = -dot(rows[row], eye);
    }
    return r;
}

Mat4 Mat4::view(Vec3 position, Quat rotation_) {
    return view_from_axes(position, rotation_ * Vec3::right(), rotation_ * Vec3::up(),
                          rotation_ * Vec3::forward());
}

Mat4 Mat4::look_along(Vec3 position, Vec3 forward, Vec3 up_hint) {
    Vec3 f = forward.normalized();
    // Looking almost along the hint would leave a cross product near zero and no usable right
    // axis.
    if (std::abs(dot(f, up_hint.normalized())) > 0.999f) up_hint = Vec3::forward();
    // Left-handed world: right = up x forward.
    Vec3 right = cross(up_hint, f).normalized();
    Vec3 up = cross(f, right);
    return view_from_axes(position, right, up, f);
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, c);
            r.at(row, c) = s;
        }
    return r;
}

Vec3 Mat4::transform_point(Vec3 p) const {
    float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
    float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
    float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
    float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
    // Keeps a point in the eye plane from dividing by zero.
    if (std::abs(w) < 1e-12f) w = 1e-12f;
    return {x / w, y / w, z / w};
}

Vec3 Mat4::transform_direction(Vec3 d) const {
    return {at(0, 0) * d.x + at(0, 1) * d.y + at(0, 2) * d.z,
            at(1, 0) * d.x + at(1, 1) * d.y + at(1, 2) * d.z,
            at(2, 0) * d.x + at(2, 1) * d.y + at(2, 2) * d.z};
}

Mat4 Mat4::inverse() const {
    // Gauss-Jordan elimination with partial pivoting on [A | I].
    float a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = at(r, c);
            a[r][c + 4] = r == c ? 1.0f : 0.0f;
        }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        // Taking the largest entry limits rounding error and gets past a zero on the diagonal.
        for (int r = col + 1; r < 4; ++r)
            if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
        if (std::abs(a[pivot][col]) < 1e-12f) return identity();
        if (pivot != col)
            for (int c = 0; c < 8; ++c) std::swap(a[col][c], a[pivot][c]);
        float inv = 1.0f / a[col][col];
        for (int c = 0; c < 8; ++c) a[col][c] *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            // Saved first, because the loop below overwrites a[r][col] while the factor is still
            // needed.
            float f = a[r][col];
            if (f == 0) continue;
            for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
        }
    }
    Mat4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.at(r, c) = a[r][c + 4];
    return out;
}

std::array<float, 9> Mat4::normal_matrix() const {
    float a = at(0, 0), b = at(0, 1), c = at(0, 2);
    float d = at(1, 0), e = at(1, 1), f = at(1, 2);
    float g = at(2, 0), h = at(2, 1), i = at(2, 2);
    float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    // A flattened axis has no inverse. A uniform scale under about 0.0001 lands here too, since
    // the determinant is its cube.
    if (std::abs(det) < 1e-12f) return {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float s = 1.0f / det;
    // Inverse transpose = cofactor matrix / det, stored column-major.
    return {(e * i - f * h) * s, (c * h - b * i) * s, (b * f - c * e) * s,
            (f * g - d * i) * s, (a * i - c * g) * s, (c * d - a * f) * s,
            (d * h - e * g) * s, (b * g - a * h) * s, (a * e - b * d) * s};
}

}  // namespace tg::gl
