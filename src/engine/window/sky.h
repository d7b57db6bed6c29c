#pragma once
// The procedural sky: a vertical gradient with a sun or moon, stars and a cloud layer.
#include <string_view>

#include "engine/window/mat4.h"
#include "platform/math.h"

namespace tg::gl {

struct SkyParams {
    Color zenith{0.22f, 0.45f, 0.85f, 1};
    Color horizon{0.68f, 0.82f, 0.96f, 1};
    Color ground{0.36f, 0.38f, 0.40f, 1};
    Vec3 sun_direction = Vec3{0.45f, 0.6f, -0.65f}.normalized();  // towards the sun or moon
    Color sun_color{1.0f, 0.95f, 0.82f, 1};
    float sun_size = 0.03f;  // angular radius, radians
    float sun_glow = 0.35f;  // halo strength around it
    float stars = 0;         // 0..1
    float clouds = 0.3f;     // coverage 0..1
    Color cloud_color{1, 1, 1, 1};
    // Adjustments a skybox material animates.
    Color tint = Color::white();
    float exposure = 1;
    float rotation = 0;  // degrees about the vertical axis

    bool operator==(const SkyParams&) const = default;

    static SkyParams day();
    static SkyParams night();
    static SkyParams rain();
    static SkyParams snow();
};

// The sky for a skybox material's name: names containing "night", "rain" or "snow" pick
// those skies (case-insensitively), anything else the day sky.
SkyParams sky_for_material_name(std::string_view name);

// The colour the sky shows looking at `direction` ignoring the sun, stars and clouds: what
// fog fades towards and what the ambient light can be derived from.
Color sky_gradient(const SkyParams& sky, Vec3 direction);

// How low in a view the sky can show, from -1 (the view's bottom edge) to 1 (its top); above 1
// when it shows nowhere. Below the horizon lowered by `below_horizon` radians the ground hides
// it, so the sky pass need not shade (or even depth-test) the rows under that.
float lowest_sky_point(const Mat4& inverse_view_proj, float below_horizon);

}  // namespace tg::gl
