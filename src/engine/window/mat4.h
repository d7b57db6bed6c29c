#pragma once
// Column-major 4x4 matrices for the renderer. The game's world has X right, Y up and Z
// forward; views map a camera's forward to -Z as OpenGL expects, which mirrors handedness,
// so scene passes treat clockwise screen triangles as front faces.
#include <array>

#include "platform/math.h"

namespace tg::gl {

struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
    const float* data() const { return m.data(); }

    static Mat4 identity() { return {}; }
    static Mat4 translation(Vec3 t);
    static Mat4 scaling(Vec3 s);
    static Mat4 rotation(Quat q);
    // Translation * rotation * scale, as a transform's world matrix.
    static Mat4 trs(Vec3 position, Quat rotation, Vec3 scale);
    static Mat4 perspective(float fov_y_degrees, float aspect, float near_clip, float far_clip);
    static Mat4 orthographic(float left, float right, float bottom, float top, float near_clip,
                             float far_clip);
    // The view of an eye at `position` whose forward, up and right come from `rotation`.
    static Mat4 view(Vec3 position, Quat rotation);
    // The view of an eye looking along `forward` (any up that is not parallel).
    static Mat4 look_along(Vec3 position, Vec3 forward, Vec3 up_hint = Vec3::up());

    Mat4 operator*(const Mat4& o) const;
    Vec3 transform_point(Vec3 p) const;  // with perspective divide
    Vec3 transform_direction(Vec3 d) const;
    Mat4 inverse() const;  // identity when singular
    // The inverse transpose of the upper 3x3, for normals under non-uniform scale.
    std::array<float, 9> normal_matrix() const;
};

}  // namespace tg::gl
