// Matrices, skies by material name and particle emitters.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/window/mat4.h"
#include "engine/window/particle_field.h"
#include "engine/window/sky.h"

namespace tg::gl {
namespace {

// Compares component by component, so a failure shows which axis is off; the default tolerance
// leaves room for float rounding in chained matrix products.
void expect_near(Vec3 got, Vec3 want, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST(Mat4, ViewPutsWhatACameraFacesInFrontAndToTheRightOnTheRight) {
    // A camera turned 90 degrees to face +X, as a transform's rotation describes it.
    Quat facing_x = Quat::euler(0, 90, 0);
    Mat4 view = Mat4::view({10, 0, 0}, facing_x);
    Vec3 ahead = view.transform_point({20, 0, 0});
    EXPECT_LT(ahead.z, 0) << "in front is -Z in view space";
    // The last 5 along +X only moves the point in front of the camera. Its sideways offset comes
    // from the rotated right vector, so x in view space should be about 5.
    Vec3 right =
        view.transform_point(Vec3{10, 0, 0} + facing_x * Vec3::right() * 5 + Vec3{5, 0, 0});
    EXPECT_GT(right.x, 0);
    // Builds the same camera from a direction instead of a rotation. The probe point is off the
    // axis in both y and z, so a flipped or rolled axis would show up.
    Mat4 same = Mat4::look_along({10, 0, 0}, {1, 0, 0});
    expect_near(same.transform_point({20, 3, 1}), view.transform_point({20, 3, 1}));
}

TEST(Mat4, InverseAndNormalMatrix) {
    Mat4 m = Mat4::trs({1, 2, 3}, Quat::euler(10, 20, 30), {2, 0.5f, 3});
    Mat4 id = m * m.inverse();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(id.at(r, c), r == c ? 1.0f : 0.0f, 1e-4f);
    // Normals stay perpendicular to surfaces under non-uniform scale.
    Mat4 squash = Mat4::scaling({4, 1, 1});
    // The nine values are read column by column: n[0] and n[3] feed x, n[1] and n[4] feed y.
    auto n = squash.normal_matrix();
    Vec3 surface_normal = Vec3{1, 1, 0}.normalized();
    Vec3 mapped{n[0] * surface_normal.x + n[3] * surface_normal.y,
                n[1] * surface_normal.x + n[4] * surface_normal.y, 0};
    // The tangent becomes (4, -1, 0). A normal scaled by 1/4 in x, proportional to (0.25, 1, 0),
    // gives 1 - 1 = 0, while one scaled like the surface, (4, 1, 0), would give 15.
    Vec3 tangent = squash.transform_direction({1, -1, 0});
    EXPECT_NEAR(dot(mapped, tangent), 0, 1e-5f);
    EXPECT_EQ(Mat4::scaling({0, 1, 1}).inverse().at(0, 0), 1) << "singular gives identity";
}

TEST(Sky, MaterialNamesChooseTheWeather) {
    struct Case {
        const char* name;
        float stars;
        float clouds_at_least;
    };
    // The names vary in case and in where the keyword sits; the empty name must also give a
    // starless sky.
    const Case cases[] = {
        {"Skybox_Night", 1, 0}, {"NIGHT sky", 1, 0},  {"RainSkybox", 0, 0.8f},
        {"snow", 0, 0.7f},      {"Skybox_Day", 0, 0}, {"", 0, 0},
    };
    for (const Case& c : cases) {
        SkyParams sky = sky_for_material_name(c.name);
        EXPECT_EQ(sky.stars, c.stars) << c.name;
        EXPECT_GE(sky.clouds, c.clouds_at_least) << c.name;
    }
    SkyParams day = SkyParams::day();
    Color up = sky_gradient(day, {0, 1, 0});
    EXPECT_NEAR(up.b, day.zenith.b, 1e-5f);
    day.exposure = 0.5f;
    EXPECT_NEAR(sky_gradient(day, {0, 1, 0}).b, day.zenith.b * 0.5f, 1e-5f);
}

TEST(Sky, LowestPointTheSkyCanShowFollowsTheHorizon) {
    // Half of the 60 degree vertical field passed to the projection below; change both together,
    // or the expected values no longer fit.
    const float tan_half_fov = std::tan(30 * std::numbers::pi_v<float> / 180);
    const float aspect = 16.0f / 9.0f;
    const Mat4 projection = Mat4::perspective(60, aspect, 0.3f, 1000);
    struct Case {
        const char* what;
        Quat rotation;
        float below_horizon;
        // Height on screen, from -1 at the bottom edge to 1 at the top.
        float lowest;  // above 1: nowhere
    };
    const float degree = std::numbers::pi_v<float> / 180;
    // With tan_half_fov about 0.577, the margin case expects about -0.249 at the side edges,
    // against -0.174 in the middle column. Looking 10 degrees down gives 0.176 / 0.577, about
    // 0.305.
    const Case cases[] = {
        {"level: the middle row", Quat::identity(), 0, 0},
        // Lowest at the side edges, where a ray at that angle under the horizon meets the view.
        {"level, a margin under the horizon", Quat::identity(), 0.1f,
         -std::tan(0.1f) * std::hypot(1.0f, aspect * tan_half_fov) / tan_half_fov},
        {"looking 10 degrees down: above the middle", Quat::euler(10, 0, 0), 0,
         std::tan(10 * degree) / tan_half_fov},
        {"rolled: lowest at a side edge", Quat::euler(0, 40, 20), 0,
         -std::tan(20 * degree) * aspect},
        {"looking 45 degrees up: everywhere", Quat::euler(-45, 0, 0), 0, -1},
        {"straight down: nowhere", Quat::euler(90, 0, 0), 0, 2},
    };
    for (const Case& c : cases) {
        // The camera position is arbitrary and appears in none of the expected values: only the
        // direction of view decides where sky shows.
        const Mat4 view_proj = projection * Mat4::view({5, 3, 7}, c.rotation);
        EXPECT_NEAR(lowest_sky_point(view_proj.inverse(), c.below_horizon), c.lowest, 0.01f)
            << c.what;
    }
    // A view from above, all of it looking the same way.
    const Mat4 flat = Mat4::orthographic(-10, 10, -10, 10, 0.3f, 100);
    // Parallel rays make the answer all or nothing: straight down shows no sky, while a level view
    // counts as sky down to the bottom edge.
    EXPECT_GT(lowest_sky_point((flat * Mat4::view({0, 50, 0}, Quat::euler(90, 0, 0))).inverse(), 0),
              1);
    EXPECT_EQ(lowest_sky_point((flat * Mat4::view({0, 5, 0}, Quat::identity())).inverse(), 0), -1);
}

TEST(ParticleField, RainStaysInItsBoxUpToTheMaximumAndDrainsWhenStopped) {
    ParticleSettings s;
    s.effect = ParticleEffect::rain;
    s.centre = {0, 10, 0};
    s.extent = {20, 10, 20};
    s.emission_rate = 5000;
    s.max_particles = 800;
    ParticleField rain(s, 3);
    // Two seconds at 5000 a second would emit 10000 drops, so the cap of 800 is what limits the
    // count.
    for (int i = 0; i < 60; ++i) rain.update(1.0f / 30);
    EXPECT_EQ(rain.particle_count(), 800u);
    DrawList list;
    rain.append_to(list);
    ASSERT_EQ(list.particles.size(), 1u);
    EXPECT_EQ(list.particles[0].shape, ParticleShape::streak);
    for (const Particle& p : list.particles[0].particles) {
        // The extent is a full size, so x reaches 10 either side of the centre and y goes down to
        // 10 - 5 = 5; the extra 0.5 is slack.
        EXPECT_LE(std::abs(p.position.x), 10.5f);
        EXPECT_GE(p.position.y, 4.5f);
        EXPECT_LT(p.velocity.y, 0);
    }
    rain.stop();
    // Four seconds without emission, enough for the remaining drops to expire; the field counts as
    // alive until then.
    for (int i = 0; i < 120; ++i) rain.update(1.0f / 30);
    EXPECT_FALSE(rain.alive());
}

TEST(ParticleField, LightningFlashesTheViewAndFades) {
    ParticleSettings s;
    s.effect = ParticleEffect::lightning;
    s.emission_rate = 30;  // at least one flash in a frame of 1/30 s
    ParticleField lightning(s, 1);
    lightning.update(1.0f / 30);
    DrawList list;
    lightning.append_to(list);
    // Lightning reaches the draw list as a screen tint alone, with no particle batch.
    EXPECT_GT(list.screen_flash.a, 0.4f);
    EXPECT_TRUE(list.particles.empty());
    // Stopping comes first, because at 30 flashes a second a new one would keep the screen lit
    // during the half second of fading.
    lightning.stop();
    for (int i = 0; i < 15; ++i) lightning.update(1.0f / 30);
    // A fresh list is needed, since the first one still holds the bright flash.
    DrawList later;
    lightning.append_to(later);
    EXPECT_EQ(later.screen_flash.a, 0);
}

}  // namespace
}  // namespace tg::gl
