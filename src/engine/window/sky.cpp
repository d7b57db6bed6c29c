#include "engine/window/sky.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace tg::gl {

SkyParams SkyParams::day() {
    return {};
}

SkyParams SkyParams::night() {
    SkyParams s;
    s.zenith = {0.01f, 0.015f, 0.05f, 1};
    s.horizon = {0.05f, 0.07f, 0.14f, 1};
    s.ground = {0.02f, 0.02f, 0.03f, 1};
    s.sun_direction = Vec3{-0.3f, 0.55f, -0.75f}.normalized();
    s.sun_color = {0.85f, 0.88f, 1.0f, 1};
    s.sun_size = 0.022f;
    s.sun_glow = 0.12f;
    s.stars = 1;
    s.clouds = 0.15f;
    s.cloud_color = {0.12f, 0.13f, 0.18f, 1};
    return s;
}

SkyParams SkyParams::rain() {
    SkyParams s;
    s.zenith = {0.22f, 0.24f, 0.28f, 1};
    s.horizon = {0.42f, 0.45f, 0.48f, 1};
    s.ground = {0.22f, 0.23f, 0.24f, 1};
    s.sun_color = {0.75f, 0.75f, 0.75f, 1};
    s.sun_size = 0;
    s.sun_glow = 0.04f;
    s.clouds = 0.95f;
    s.cloud_color = {0.30f, 0.32f, 0.35f, 1};
    return s;
}

SkyParams SkyParams::snow() {
    SkyParams s;
    s.zenith = {0.58f, 0.63f, 0.70f, 1};
    s.horizon = {0.84f, 0.86f, 0.89f, 1};
    s.ground = {0.70f, 0.72f, 0.75f, 1};
    s.sun_color = {0.95f, 0.95f, 0.95f, 1};
    s.sun_size = 0.02f;
    s.sun_glow = 0.1f;
    s.clouds = 0.75f;
    s.cloud_color = {0.9f, 0.91f, 0.93f, 1};
    return s;
}

SkyParams sky_for_material_name(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find("night") != std::string::npos) return SkyParams::night();
    if (lower.find("rain") != std::string::npos) return SkyParams::rain();
    if (lower.find("snow") != std::string::npos) return SkyParams::snow();
    return SkyParams::day();
}

Color sky_gradient(const SkyParams& sky, Vec3 direction) {
    float y = direction.normalized().y;
    Color c;
    if (y >= 0) {
        c = lerp(sky.horizon, sky.zenith, std::pow(std::min(y, 1.0f), 0.6f));
    } else {
        c = lerp(sky.horizon, sky.ground, std::min(1.0f, -y * 4));
    }
    float e = sky.exposure;
    return {c.r * sky.tint.r * e, c.g * sky.tint.g * e, c.b * sky.tint.b * e, 1};
}

}  // namespace tg::gl
