/*
 * Supplies ready-made sky settings, picks one from a material's name, and works out on the CPU two
 * things about a sky: its plain gradient colour in a direction, and the lowest row of a view where
 * it can show. Each preset other than day starts from the struct's defaults and overrides some of
 * them, so a changed default also reaches the presets that leave that field alone. The functions
 * keep no state between calls.
 */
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
    // The first match wins, so a name such as "RainyNight" gives the night sky.
    if (lower.find("night") != std::string::npos) return SkyParams::night();
    if (lower.find("rain") != std::string::npos) return SkyParams::rain();
    if (lower.find("snow") != std::string::npos) return SkyParams::snow();
    return SkyParams::day();
}

Color sky_gradient(const SkyParams& sky, Vec3 direction) {
    float y = direction.normalized().y;
    Color c;
    if (y >= 0) {
        // The power below 1 makes the colour leave the horizon's quickly: at y = 0.1 it is already
        // about a quarter of the way to the zenith's. The min guards against a normalised y
        // rounding to just over 1.
        c = lerp(sky.horizon, sky.zenith, std::pow(std::min(y, 1.0f), 0.6f));
    } else {
        // The ground colour is reached in full at y = -0.25, about 14 degrees below the horizon.
        c = lerp(sky.horizon, sky.ground, std::min(1.0f, -y * 4));
    }
    float e = sky.exposure;
    return {c.r * sky.tint.r * e, c.g * sky.tint.g * e, c.b * sky.tint.b * e, 1};
}

namespace {

// The view ray through a point of the view (x and y from -1 to 1), near plane to far plane.
Vec3 view_ray(const Mat4& inverse_view_proj, float x, float y) {
    return inverse_view_proj.transform_point({x, y, 1}) -
           inverse_view_proj.transform_point({x, y, -1});
}

}  // namespace

float lowest_sky_point(const Mat4& inverse_view_proj, float below_horizon) {
    // The clamp stops short of a quarter turn, so the sine keeps growing with the angle; a
    // negative angle counts as the horizon itself.
    const float dip = std::sin(std::clamp(below_horizon, 0.0f, 1.5f));
    auto sky_shows = [&](float x, float y) {
        const Vec3 ray = view_ray(inverse_view_proj, x, y);
        // Scaling the limit by the ray's length spares normalising the ray.
        return ray.y >= -dip * ray.length();
    };
    // Along each of a few columns (the edges among them: a tilted horizon is lowest at one)
    // the sky's lower edge is found by halving; a view whose bottom already shows sky (upside
    // down, or looking up) needs the sky everywhere.
    constexpr int kColumns = 9;
    constexpr int kHalvings = 16;
    // Lies above every row of the view, and is what the caller gets when no column shows sky.
    float lowest = 2;
    for (int c = 0; c < kColumns; ++c) {
        const float x = -1 + 2 * static_cast<float>(c) / (kColumns - 1);
        if (sky_shows(x, -1)) return -1;
        // The halving needs ground at the bottom and sky at the top, so a column without sky at
        // its top is passed over.
        if (!sky_shows(x, 1)) continue;
        // Sky shows at row `sky` and not at row `ground` throughout; 16 halvings bring the gap
        // from 2 down to about 0.00003.
        float ground = -1, sky = 1;
        for (int i = 0; i < kHalvings; ++i) {
            const float mid = (ground + sky) * 0.5f;
            (sky_shows(x, mid) ? sky : ground) = mid;
        }
        lowest = std::min(lowest, sky);
    }
    return lowest;
}

}  // namespace tg::gl
