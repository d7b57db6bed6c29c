// Rendering into a hidden window and reading the picture back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/window/ui_effects.h"
#include "support/showcase_scene.h"
#include "window/offscreen_window.h"

namespace tg::gl {
namespace {

using testing::keep_picture;
using testing::mean_colour;

// How many bytes of two pictures of one size differ by more than `tolerance`.
std::size_t bytes_differing(const Image& a, const Image& b, int tolerance) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i)
        if (std::abs(int{a.rgba[i]} - int{b.rgba[i]}) > tolerance) ++count;
    return count;
}

// A red box on a green plane, seen from above and behind, under the given sky.
DrawList box_on_plane(Renderer& renderer, const SkyParams& sky) {
    DrawList list;
    list.environment.sky = sky;
    MeshDraw plane;
    plane.mesh = renderer.mesh(MeshKind::plane);
    plane.world = Mat4::scaling({4, 1, 4});
    plane.material.color = {0.2f, 0.7f, 0.2f, 1};
    list.meshes.push_back(plane);
    MeshDraw box;
    box.mesh = renderer.mesh(MeshKind::box);
    box.world = Mat4::trs({0, 1, 0}, Quat::euler(0, 30, 0), {2, 2, 2});
    box.material.color = {0.9f, 0.1f, 0.1f, 1};
    list.meshes.push_back(box);
    CameraView camera;
    camera.position = {0, 4, -9};
    camera.rotation = Quat::look_rotation(Vec3{0, 1.5f, 0} - camera.position);
    list.cameras.push_back(camera);
    return list;
}

TEST(Render, BoxOnPlaneUnderDaySkyShowsSkyBoxAndGround) {
    TG_REQUIRE_WINDOW(window);
    DrawList list = box_on_plane(window->renderer(), SkyParams::day());
    window->draw(list);
    Image image = window->capture();
    keep_picture(*window, "box_on_plane_day");
    const int w = image.width, h = image.height;
    ASSERT_EQ(w, window->width());

    auto sky = mean_colour(image, 0, 0, w, h / 10);
    auto box = mean_colour(image, w / 2 - 8, h / 2 - 4, 16, 16);
    auto ground = mean_colour(image, 0, h - h / 10, w, h / 10);
    EXPECT_GT(sky.b, sky.r) << "the day sky is blue at the top";
    EXPECT_GT(sky.brightness(), 0.4);
    EXPECT_GT(box.r, 2 * box.g) << "the red box is in the middle of the view";
    EXPECT_GT(ground.g, ground.r) << "the green plane fills the bottom";
    EXPECT_GT(ground.g, ground.b);
}

// Over a ground out to the horizon the sky is drawn only above it: the picture must not change,
// whether the view is level, tilted, rolled or sees no further than a mirror does.
TEST(Render, ASkyDrawnOnlyAboveTheGroundLooksTheSame) {
    TG_REQUIRE_WINDOW(window);
    struct Case {
        const char* name;
        Quat rotation;
        float far_clip;
    };
    const Case cases[] = {
        {"sky_rows_level", Quat::identity(), 1000},
        {"sky_rows_rolled", Quat::euler(8, 30, 25), 1000},
        {"sky_rows_short_view", Quat::euler(-5, 200, -10), 120},
    };
    for (const Case& c : cases) {
        DrawList list = box_on_plane(window->renderer(), SkyParams::day());
        list.meshes.front().world = Mat4::scaling({600, 1, 600});  // 6 km across
        list.cameras.front().rotation = c.rotation;
        list.cameras.front().far_clip = c.far_clip;
        window->draw(list);
        const Image everywhere = window->capture();
        list.environment.ground_height = 0;
        window->draw(list);
        const Image above = window->capture();
        keep_picture(*window, c.name);
        ASSERT_EQ(everywhere.rgba.size(), above.rgba.size());
        EXPECT_EQ(bytes_differing(above, everywhere, 2), 0u) << c.name;
    }
}

TEST(Render, DayAndNightSkiesHaveClearlyDifferentColours) {
    TG_REQUIRE_WINDOW(window);
    auto sky_mean = [&](const SkyParams& sky, const char* name) {
        DrawList list = box_on_plane(window->renderer(), sky);
        window->draw(list);
        keep_picture(*window, name);
        Image image = window->capture();
        return mean_colour(image, 0, 0, image.width, image.height / 4);
    };
    auto day = sky_mean(SkyParams::day(), "sky_day");
    auto night = sky_mean(SkyParams::night(), "sky_night");
    auto rain = sky_mean(SkyParams::rain(), "sky_rain");
    SkyParams dim = SkyParams::day();
    dim.exposure = 0.5f;  // as a skybox material's "_Exposure" tween sets it
    auto dimmed = sky_mean(dim, "sky_dimmed");
    EXPECT_NEAR(dimmed.brightness() / day.brightness(), 0.5, 0.05);
    EXPECT_GT(day.brightness() - night.brightness(), 0.35);
    EXPECT_LT(night.brightness(), 0.15);
    // Overcast is grey: no channel stands out the way the clear day's blue does.
    EXPECT_LT(rain.b - rain.r, (day.b - day.r) * 0.5);
}

// Looking straight along a direction, the middle of the view shows the sky's gradient and
// the sun's glow as worked out for that direction, wherever it lies round the compass: on
// the panorama's seam, behind, in between, straight up and down, and turned by the rotation a
// material animates.
TEST(Render, TheSkyShowsEachDirectionsOwnColour) {
    TG_REQUIRE_WINDOW(window);
    struct Case {
        const char* where;
        Vec3 sun, view;
        float rotation;
    };
    const Vec3 east{1, 0.25f, 0};
    const Case cases[] = {
        {"at the sun on the seam", east, east, 0},
        {"away from the sun on the seam", east, {-1, 0.25f, 0}, 0},
        {"at the sun behind", {0, 0.3f, -1}, {0, 0.3f, -1}, 0},
        {"at the sun between", {-0.7f, 0.5f, 0.5f}, {-0.7f, 0.5f, 0.5f}, 0},
        {"beside the sun", {-0.7f, 0.5f, 0.5f}, {-0.6f, 0.55f, 0.5f}, 0},
        {"straight up", east, {0, 1, 0}, 0},
        {"below the horizon", east, {0.3f, -0.2f, 1}, 0},
        {"straight down", east, {0, -1, 0}, 0},
        {"at the sun turned a quarter", {0, 0.25f, 1}, east, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        SkyParams sky = SkyParams::day();
        sky.sun_direction = c.sun.normalized();
        sky.sun_size = 0;
        sky.clouds = 0;
        sky.tint = {0.9f, 0.8f, 1.0f, 1};
        sky.exposure = 0.8f;
        sky.rotation = c.rotation;
        DrawList list;
        list.environment.sky = sky;
        CameraView camera;
        camera.rotation = Quat::look_rotation(c.view);
        list.cameras.push_back(camera);
        window->draw(list);
        Image image = window->capture();
        auto seen = mean_colour(image, image.width / 2 - 1, image.height / 2 - 1, 2, 2);

        // What the sky shows there: its content is turned by the rotation about the vertical.
        const float turn = c.rotation * std::numbers::pi_v<float> / 180;
        const Vec3 v = c.view.normalized();
        const Vec3 turned{std::cos(turn) * v.x - std::sin(turn) * v.z, v.y,
                          std::sin(turn) * v.x + std::cos(turn) * v.z};
        const float d = std::max(dot(turned, sky.sun_direction), 0.0f);
        const float glow = sky.sun_glow * (std::pow(d, 48.0f) + 0.25f * std::pow(d, 6.0f)) *
                           (v.y > 0.06f ? 1.0f : 0.0f);
        SkyParams plain = sky;  // the panorama holds the sky before its tint and exposure
        plain.tint = Color::white();
        plain.exposure = 1;
        const Color base = sky_gradient(plain, v);
        auto shown = [&](float sky_channel, float sun_channel, float tint_channel) {
            return std::min(1.0f, sky_channel + sun_channel * glow) * tint_channel * sky.exposure;
        };
        EXPECT_NEAR(seen.r, shown(base.r, sky.sun_color.r, sky.tint.r), 0.02);
        EXPECT_NEAR(seen.g, shown(base.g, sky.sun_color.g, sky.tint.g), 0.02);
        EXPECT_NEAR(seen.b, shown(base.b, sky.sun_color.b, sky.tint.b), 0.02);
    }
}

TEST(Render, GlossyPaintReflectsTheSky) {
    TG_REQUIRE_WINDOW(window);
    auto box_brightness = [&](Color reflection) {
        DrawList list = box_on_plane(window->renderer(), SkyParams::day());
        list.meshes[1].material.reflection = reflection;
        window->draw(list);
        Image image = window->capture();
        return mean_colour(image, image.width / 2 - 8, image.height / 2 - 4, 16, 16);
    };
    auto matt = box_brightness(Color::black());
    auto glossy = box_brightness({0.6f, 0.6f, 0.6f, 1});
    EXPECT_GT(glossy.b - matt.b, 0.05) << "the blue-white sky shows on the red paint";
}

// An orthographic view straight down on the 1 m square round `centre`, from 5 m above it.
CameraView metre_square_from_above(Vec3 centre) {
    CameraView camera;
    camera.position = centre + Vec3{0, 5, 0};
    camera.rotation = Quat::euler(90, 0, 0);
    camera.orthographic = true;
    camera.orthographic_size = 0.5f;
    camera.clear = CameraClear::solid_color;
    return camera;
}

// The white plane alone, lit by nothing but the lamps a test adds, seen straight down from
// 12 m above `over`.
DrawList dark_plane_from_above(Renderer& renderer, Vec3 over) {
    DrawList list = box_on_plane(renderer, SkyParams::night());
    list.meshes.pop_back();
    list.meshes[0].material.color = Color::white();
    list.environment.ambient_intensity = 0;
    list.environment.light.intensity = 0;
    CameraView& camera = list.cameras[0];
    camera.position = over + Vec3{0, 12, 0};
    camera.rotation = Quat::euler(90, 0, 0);
    camera.clear = CameraClear::solid_color;
    return list;
}

TEST(Render, SpotLightLightsOnlyItsCone) {
    TG_REQUIRE_WINDOW(window);
    DrawList list = dark_plane_from_above(window->renderer(), {0, 0, 0});
    LocalLight spot;
    spot.position = {0, 4, 0};
    spot.direction = {0, -1, 0};
    spot.range = 10;
    spot.spot_angle = 40;
    spot.intensity = 2;
    list.local_lights.push_back(spot);
    LocalLight far_away = spot;
    far_away.position = {0, 4, 100};  // out of reach of the plane
    list.local_lights.push_back(far_away);
    window->draw(list);
    Image image = window->capture();
    keep_picture(*window, "spot_light");
    const int w = image.width, h = image.height;
    auto centre = mean_colour(image, w / 2 - 5, h / 2 - 5, 10, 10);
    auto edge = mean_colour(image, w / 2 - 5, 2, 10, 10);
    EXPECT_GT(centre.brightness(), 0.6);
    EXPECT_LT(edge.brightness(), 0.05) << "outside the cone stays dark";
}

// A facade's windows at night: a grid of 8 x 8 windows on a black wall seen straight on, lit
// by its emission. Which of them are lit is chance, but the share follows the material, a wall
// elsewhere lights others, and without emission (by day) none is.
TEST(Render, WindowsLightByChanceWithTheShareTheMaterialAsks) {
    TG_REQUIRE_WINDOW(window);
    auto lit_cells = [&](Color emission, float share, float x) {
        DrawList list;
        MeshDraw wall;
        wall.mesh = window->renderer().mesh(MeshKind::plane);
        wall.world = Mat4::trs({x, 0, 0}, Quat::identity(), {0.1f, 1, 0.1f});  // 1 m square
        wall.material.color = {0, 0, 0, 1};
        wall.material.emission = emission;
        wall.material.window_cells = {8, 8};
        wall.material.lit_windows = share;
        wall.cast_shadows = false;
        list.meshes.push_back(wall);
        list.environment.ambient_intensity = 0;
        list.environment.light.intensity = 0;
        list.cameras.push_back(metre_square_from_above({x, 0, 0}));
        window->draw(list);
        Image image = window->capture();
        std::vector<bool> lit;
        const int w = image.width, h = image.height;
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i) {
                const int px = w / 2 - h / 2 + (2 * i + 1) * h / 16, py = (2 * j + 1) * h / 16;
                lit.push_back(mean_colour(image, px - 2, py - 2, 4, 4).brightness() > 0.3);
            }
        return lit;
    };
    auto count = [](const std::vector<bool>& v) { return std::count(v.begin(), v.end(), true); };
    const Color night{1, 0.9f, 0.7f, 1};
    const auto half = lit_cells(night, 0.5f, 0);
    EXPECT_GT(count(half), 16);
    EXPECT_LT(count(half), 48);
    EXPECT_EQ(count(lit_cells(night, 1, 0)), 64);
    EXPECT_EQ(count(lit_cells(Color::black(), 1, 0)), 0) << "by day no window shines";
    EXPECT_NE(lit_cells(night, 0.5f, 37), half) << "another building, other windows";
}

// A textured floor whose normal map leans every normal one way: lit by a sun low on one side,
// it is brighter where its relief faces that sun. The texture's u runs along x, v along z.
TEST(Render, ANormalMapBendsTheLightTheWayItsReliefFaces) {
    TG_REQUIRE_WINDOW(window);
    Renderer& renderer = window->renderer();
    auto solid = [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        Image image{4, 4, {}};
        for (int i = 0; i < 16; ++i) image.rgba.insert(image.rgba.end(), {r, g, b, 255});
        return renderer.upload_texture(image, true, Renderer::Mipmaps::none);
    };
    const TextureId white = solid(255, 255, 255);
    auto brightness = [&](TextureId normal_map, Vec3 sun_from) {
        DrawList list;
        MeshDraw floor;
        floor.mesh = renderer.mesh(MeshKind::plane);
        floor.world = Mat4::scaling({0.2f, 1, 0.2f});  // 2 m square
        floor.material.color = {0.6f, 0.6f, 0.6f, 1};
        floor.material.main_texture = white;
        floor.material.normal_texture = normal_map;
        floor.cast_shadows = false;
        list.meshes.push_back(floor);
        list.environment.ambient_intensity = 0;
        list.environment.light.direction = (sun_from * -1.0f).normalized();
        list.environment.light.intensity = 1;
        list.environment.light.shadows = false;
        list.cameras.push_back(metre_square_from_above({0, 0, 0}));
        window->draw(list);
        Image image = window->capture();
        return mean_colour(image, image.width / 2 - 8, image.height / 2 - 8, 16, 16).brightness();
    };
    // Leaning 45 degrees along +u, -u, +v and -v (the map's x right and y up), and flat.
    const TextureId east = solid(218, 128, 218), west = solid(38, 128, 218);
    const TextureId north = solid(128, 218, 218), south = solid(128, 38, 218);
    const TextureId flat = solid(128, 128, 255);
    struct Case {
        Vec3 sun_from;
        TextureId towards, away;
    };
    for (Case c : {Case{{1, 1, 0}, east, west}, Case{{0, 1, 1}, north, south}}) {
        SCOPED_TRACE(c.sun_from.x);
        const float level = brightness(flat, c.sun_from);
        EXPECT_NEAR(brightness(0, c.sun_from), level, 0.02f) << "a flat map changes nothing";
        EXPECT_GT(brightness(c.towards, c.sun_from), level + 0.08f);
        EXPECT_LT(brightness(c.away, c.sun_from), level - 0.15f);
    }
}

// Copies of a small mesh with one look go in one draw; a copy of another colour has its own.
// Each copy stands, turns and stretches as its own matrix says: the picture is the one drawn
// copy by copy (the copies told apart by a texture offset that nothing samples).
TEST(Render, CopiesOfOneLookAreDrawnTogetherAsEachWouldBeAlone) {
    TG_REQUIRE_WINDOW(window);
    auto street = [&](bool tell_apart) {
        DrawList list = box_on_plane(window->renderer(), SkyParams::day());
        list.meshes.pop_back();
        for (int i = 0; i < 6; ++i) {
            MeshDraw post;
            post.mesh = window->renderer().mesh(MeshKind::box);
            const float x = -3.0f + static_cast<float>(i) * 1.2f;
            post.world = Mat4::trs({x, 0.6f, static_cast<float>(i % 2)},
                                   Quat::euler(0, 20.0f * static_cast<float>(i), 0),
                                   {0.5f, 1.2f + 0.2f * static_cast<float>(i), 0.5f});
            post.material.color = i == 3 ? Color{0.1f, 0.2f, 0.9f, 1} : Color{0.9f, 0.6f, 0.1f, 1};
            if (tell_apart) post.material.texture_offset = {static_cast<float>(i), 0};
            list.meshes.push_back(post);
        }
        window->draw(list);
        return std::pair{window->capture(), window->renderer().stats().draw_calls};
    };
    street(false);  // the sky is baked on the first frame only
    const auto [together, together_draws] = street(false);
    keep_picture(*window, "copies_together");
    const auto [alone, alone_draws] = street(true);
    EXPECT_EQ(together_draws, alone_draws - 4) << "five copies in one draw";
    ASSERT_EQ(together.rgba.size(), alone.rgba.size());
    int worst = 0;
    for (std::size_t i = 0; i < together.rgba.size(); ++i)
        worst = std::max(worst, std::abs(int{together.rgba[i]} - int{alone.rgba[i]}));
    EXPECT_LE(worst, 2) << "the copies drawn together look as they do one by one";
}

TEST(Render, LampsBehindTheCameraLeaveTheirPlacesToALampInView) {
    TG_REQUIRE_WINDOW(window);
    DrawList list = dark_plane_from_above(window->renderer(), {0, 0, 0});
    // More small lamps than the shader takes, all nearer than the one in view but behind
    // the camera, where they light nothing on screen.
    for (int i = 0; i < 12; ++i) {
        LocalLight behind;
        behind.position = {static_cast<float>(i % 3) * 0.1f, 12.5f, static_cast<float>(i) * 0.1f};
        behind.range = 0.4f;
        list.local_lights.push_back(behind);
    }
    LocalLight lamp;
    lamp.position = {0, 3, 0};
    lamp.range = 8;
    lamp.intensity = 2;
    list.local_lights.push_back(lamp);
    window->draw(list);
    Image image = window->capture();
    keep_picture(*window, "lamp_in_view");
    auto centre = mean_colour(image, image.width / 2 - 5, image.height / 2 - 5, 10, 10);
    EXPECT_GT(centre.brightness(), 0.3) << "the lamp in view lights the ground under it";
}

// A mesh is given only the lamps that reach it, judged by its bounds in the world: a lamp
// near the edge of a wide ground, far from the ground's middle, still lights it there.
// A plane drawn far wider than it is made is cut into tiles, each culled and lit on its own: a
// textured ground must look as it would drawn whole (the same plane as a mesh of its own).
TEST(Render, AWidePlaneDrawnInTilesLooksAsItWouldWhole) {
    TG_REQUIRE_WINDOW(window);
    Renderer& renderer = window->renderer();
    Image checker{8, 8, {}};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const std::uint8_t v = (x / 2 + y / 2) % 2 ? 230 : 40;
            checker.rgba.insert(checker.rgba.end(),
                                {v, static_cast<std::uint8_t>(255 - v), 90, 255});
        }
    const TextureId texture = renderer.upload_texture(checker, true, Renderer::Mipmaps::now);
    const MeshId whole = renderer.upload_mesh(build_mesh(MeshKind::plane));
    DrawList list = box_on_plane(renderer, SkyParams::day());
    MeshDraw& ground = list.meshes.front();
    ground.world = Mat4::trs({20, 0, 30}, Quat::euler(0, 20, 0), {40, 1, 25});  // 400 x 250 m
    ground.material.main_texture = texture;
    ground.material.texture_scale = {37, 23};
    ground.material.texture_offset = {0.3f, 0.6f};
    list.environment.light.direction = Vec3{-0.6f, -1, -0.5f}.normalized();
    window->draw(list);
    const Image tiles = window->capture();
    const int tiled_draws = renderer.stats().draw_calls;
    keep_picture(*window, "wide_plane_tiles");
    ground.mesh = whole;
    window->draw(list);
    const Image one = window->capture();
    EXPECT_GT(tiled_draws, renderer.stats().draw_calls) << "the built-in plane was cut into tiles";
    ASSERT_EQ(tiles.rgba.size(), one.rgba.size());
    EXPECT_LT(bytes_differing(one, tiles, 8), one.rgba.size() / 400)
        << "at most a few pixels along the seams";
}

// The shadow lookup is left out only for draws wholly outside the shadow map's box: a ground
// far wider than the box, its middle far off, still shows the box's shadow near the camera.
TEST(Render, AWideGroundReachingIntoTheShadowsBoxReceivesShadows) {
    TG_REQUIRE_WINDOW(window);
    DrawList list = box_on_plane(window->renderer(), SkyParams::day());
    list.meshes[0].world = Mat4::trs({140, 0, 0}, Quat::identity(), {30, 1, 30});
    // The sun low on the left behind the camera: the box's shadow falls towards the camera.
    list.environment.light.direction = Vec3{-0.6f, -1, -0.5f}.normalized();
    auto shade_left_of_the_box = [&](bool shadows) {
        list.environment.light.shadows = shadows;
        window->draw(list);
        Image image = window->capture();
        const int w = image.width, h = image.height;
        return mean_colour(image, w * 36 / 100, h * 66 / 100, w / 10, h / 20).brightness();
    };
    const double lit = shade_left_of_the_box(false);
    const double shaded = shade_left_of_the_box(true);
    keep_picture(*window, "wide_ground_shadow");
    EXPECT_LT(shaded, lit * 0.8);
}

// The views sample the shadow map drawn the frame before, its casters placed a step ahead.
// Moving, teleported or seen after a cut to far away, a box's shadow is where a map drawn for
// that very frame shows it (draws without owners never take a map from the frame before).
TEST(Render, ShadowsDrawnAFrameAheadFallWhereTheCastersStand) {
    TG_REQUIRE_WINDOW(window);
    Renderer& renderer = window->renderer();
    DrawList list = box_on_plane(renderer, SkyParams::day());
    list.environment.light.direction = Vec3{-0.6f, -1, -0.5f}.normalized();
    const DrawList at_origin = list;
    constexpr std::uintptr_t kOwner = 0x7e57;
    auto frame = [&](Vec3 shift, float box_x, bool owned) {
        list = at_origin;
        list.meshes[1].world = Mat4::translation({box_x, 0, 0}) * list.meshes[1].world;
        for (MeshDraw& m : list.meshes) {
            m.world = Mat4::translation(shift) * m.world;
            m.owner = owned ? kOwner + (&m - list.meshes.data()) : 0;
        }
        list.cameras[0].position += shift;
        window->draw(list);
        return window->capture();
    };
    const Vec3 here{}, far_away{300, 0, 0};
    struct Case {
        const char* what;
        Vec3 shift;
        std::vector<float> box_steps;  // the box's place, frame by frame
        bool drawn_ahead;              // the last frame samples the map from the one before
    };
    const Case cases[] = {
        {"at rest", here, {-1, -1, -1}, true},
        {"moving at a steady pace", here, {-2, -1.5f, -1, -0.5f}, true},
        {"put somewhere else, then still", here, {-3, 2, 2}, true},
        {"after a cut to far away", far_away, {-1, -0.5f, 0}, false},
    };
    for (const Case& c : cases) {
        const float last = c.box_steps.back();
        const Image alone = frame(c.shift, last, false);
        ASSERT_FALSE(renderer.stats().shadows_drawn_ahead) << c.what;
        Image image;
        for (std::size_t i = 0; i < c.box_steps.size(); ++i) {
            const bool cut = i + 1 == c.box_steps.size() && !c.drawn_ahead;
            image = frame(cut ? c.shift : here, c.box_steps[i], true);
        }
        EXPECT_EQ(renderer.stats().shadows_drawn_ahead, c.drawn_ahead) << c.what;
        EXPECT_EQ(bytes_differing(image, alone, 2), 0u) << c.what;
    }
    // A frame of the steady pace with its shadow one step behind differs from the picture.
    const Image alone = frame(here, -0.5f, false);
    EXPECT_GT(bytes_differing(frame(here, -1, false), alone, 8), alone.rgba.size() / 200)
        << "a shadow one step behind shows";
}

TEST(Render, LampNearTheEdgeOfAWideGroundLightsIt) {
    TG_REQUIRE_WINDOW(window);
    DrawList list = dark_plane_from_above(window->renderer(), {40, 0, 40});
    list.meshes[0].world = Mat4::scaling({10, 1, 10});  // 100 m across
    LocalLight lamp;
    lamp.position = {40, 3, 40};
    lamp.range = 8;
    lamp.intensity = 2;
    list.local_lights.push_back(lamp);
    window->draw(list);
    Image image = window->capture();
    auto centre = mean_colour(image, image.width / 2 - 5, image.height / 2 - 5, 10, 10);
    EXPECT_GT(centre.brightness(), 0.3);
}

TEST(Render, RaindropsCoverPartOfTheViewByTheirAmount) {
    TG_REQUIRE_WINDOW(window);
    auto wet_pixels = [&](float amount) {
        DrawList list;
        CameraView camera;
        camera.clear = CameraClear::solid_color;
        camera.drops.amount = amount;
        camera.drops.time = 3;
        list.cameras.push_back(camera);
        window->draw(list);
        Image image = window->capture();
        int wet = 0;
        for (std::size_t i = 0; i < image.rgba.size(); i += 4) wet += image.rgba[i + 1] > 20;
        return static_cast<double>(wet) / (image.width * image.height);
    };
    EXPECT_EQ(wet_pixels(0), 0);
    double light = wet_pixels(0.3f), heavy = wet_pixels(1);
    keep_picture(*window, "raindrops");
    EXPECT_GT(light, 0.005);
    EXPECT_GT(heavy, light * 1.5);
    EXPECT_LT(heavy, 0.8) << "drops, not a sheet of water";
}

TEST(Render, ShineSweepsInsideItsFace) {
    TG_REQUIRE_WINDOW(window);
    const Rect face{100, 50, 120, 60};
    auto draw = [&](float phase) {
        DrawList list;
        CameraView camera;
        camera.clear = CameraClear::solid_color;
        list.cameras.push_back(camera);
        UiQuad button;
        button.rect = face;
        button.color = {0.6f, 0, 0, 1};
        list.ui.push_back(button);
        list.ui.push_back(
            shine_band(face, {1, 1, 1, 0.8f}, 0.3f, phase, window->renderer().shine_texture()));
        window->draw(list);
        return window->capture();
    };
    Image middle = draw(0.5f);
    keep_picture(*window, "shine");
    EXPECT_GT(mean_colour(middle, 155, 75, 10, 10).g, 0.4) << "the band is over the middle";
    EXPECT_LT(mean_colour(middle, 102, 75, 6, 10).g, 0.05) << "and not yet at the edge";
    EXPECT_LT(mean_colour(middle, 60, 0, 200, 45).brightness(), 0.01) << "clipped to the face";
    Image later = draw(0.95f);
    EXPECT_LT(mean_colour(later, 155, 75, 10, 10).g, 0.05) << "it has moved on";
}

TEST(Render, TextDrawsInsideItsRectOnly) {
    TG_REQUIRE_WINDOW(window);
    DrawList list;
    CameraView camera;
    camera.clear = CameraClear::solid_color;
    camera.background = Color::black();
    list.cameras.push_back(camera);
    UiText text;
    text.text = "Level 12 complete";
    text.rect = {20, 40, 280, 40};
    text.font_size = 24;
    text.color = Color::white();
    text.vertical_align = TextVerticalAlign::middle;
    list.ui.push_back(text);
    window->draw(list);
    Image image = window->capture();
    keep_picture(*window, "text");
    ASSERT_TRUE(window->renderer().font_error().empty()) << window->renderer().font_error();

    int inside = 0, outside = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            bool lit = image.rgba[static_cast<std::size_t>((y * image.width + x) * 4)] > 128;
            bool in_rect = x >= 20 && x < 300 && y >= 40 && y < 80;
            (in_rect ? inside : outside) += lit ? 1 : 0;
        }
    EXPECT_GT(inside, 300) << "the glyphs are drawn";
    EXPECT_EQ(outside, 0) << "nothing spills out of the text's rect";
}

TEST(Render, FilledImagesCoverTheRightPart) {
    TG_REQUIRE_WINDOW(window);
    struct Case {
        const char* name;
        FillMethod method;
        FillOrigin origin;
        float amount;
        bool clockwise;
        // Which quarters of the rect are coloured: top left, top right, bottom left, bottom right.
        bool tl, tr, bl, br;
    };
    const Case cases[] = {
        {"horizontal half from the left", FillMethod::horizontal, FillOrigin::left, 0.5f, true,
         true, false, true, false},
        {"horizontal half from the right", FillMethod::horizontal, FillOrigin::right, 0.5f, true,
         false, true, false, true},
        {"vertical half from the bottom", FillMethod::vertical, FillOrigin::bottom, 0.5f, true,
         false, false, true, true},
        {"radial quarter clockwise from the bottom", FillMethod::radial360, FillOrigin::bottom,
         0.25f, true, false, false, true, false},
        {"radial quarter anticlockwise from the bottom", FillMethod::radial360, FillOrigin::bottom,
         0.25f, false, false, false, false, true},
        {"radial three quarters clockwise from the top", FillMethod::radial360, FillOrigin::top,
         0.75f, true, false, true, true, true},
        {"radial empty", FillMethod::radial360, FillOrigin::bottom, 0.0f, true, false, false, false,
         false},
        {"radial full", FillMethod::radial360, FillOrigin::bottom, 1.0f, true, true, true, true,
         true},
    };
    for (const Case& c : cases) {
        DrawList list;
        CameraView camera;
        camera.clear = CameraClear::solid_color;
        list.cameras.push_back(camera);
        UiQuad quad;
        quad.rect = {100, 40, 100, 100};
        quad.color = {1, 1, 0, 1};
        quad.fill = c.method;
        quad.fill_origin = c.origin;
        quad.fill_amount = c.amount;
        quad.fill_clockwise = c.clockwise;
        list.ui.push_back(quad);
        window->draw(list);
        Image image = window->capture();
        auto filled = [&](int qx, int qy) {
            // The middle of each quarter, away from the pie's edges.
            return mean_colour(image, 100 + qx * 50 + 15, 40 + qy * 50 + 15, 20, 20).r > 0.5;
        };
        EXPECT_EQ(filled(0, 0), c.tl) << c.name << ": top left";
        EXPECT_EQ(filled(1, 0), c.tr) << c.name << ": top right";
        EXPECT_EQ(filled(0, 1), c.bl) << c.name << ": bottom left";
        EXPECT_EQ(filled(1, 1), c.br) << c.name << ": bottom right";
    }
}

// The view under wholly opaque UI is left undrawn, as it is painted over: everywhere the UI
// lets it show (a see-through rim, the blend a filtered edge makes) the picture is the same as
// under a UI a trifle see-through all over, which hides nothing.
TEST(Render, UiHidesOnlyWhatItsWhollyOpaquePartsCover) {
    TG_REQUIRE_WINDOW(window);
    Renderer& renderer = window->renderer();
    // 32 texels square: an opaque middle, a half see-through rim 8 texels wide.
    Image sprite{32, 32, {}};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool middle = x >= 8 && x < 24 && y >= 8 && y < 24;
            sprite.rgba.insert(sprite.rgba.end(),
                               {250, 240, 30, middle ? std::uint8_t{255} : std::uint8_t{128}});
        }
    const TextureId texture = renderer.upload_texture(sprite, false, Renderer::Mipmaps::now);
    struct Case {
        const char* what;
        Rect rect;
        Rect uv;
    };
    const Case cases[] = {
        {"magnified", {30.3f, 20.6f, 96, 96}, {0, 0, 1, 1}},
        {"minified", {150, 40, 11, 11}, {0, 0, 1, 1}},
        {"part of it, turned over", {60, 130, 50, 30}, {0.9f, 0.1f, -0.8f, 0.6f}},
    };
    for (const Case& c : cases) {
        DrawList list = box_on_plane(renderer, SkyParams::day());
        UiQuad quad;
        quad.rect = c.rect;
        quad.uv = c.uv;
        quad.texture = texture;
        quad.color = {1, 1, 1, 0.999f};  // hides nothing
        list.ui = {quad};
        window->draw(list);  // the sky baked once
        window->draw(list);
        const Image all_drawn = window->capture();
        const int draws_without_cover = renderer.stats().draw_calls;
        list.ui = {quad};
        std::get<UiQuad>(list.ui.front()).color.a = 1;
        window->draw(list);
        const Image covered = window->capture();
        EXPECT_EQ(renderer.stats().draw_calls, draws_without_cover + 1) << c.what;
        ASSERT_EQ(covered.rgba.size(), all_drawn.rgba.size());
        EXPECT_EQ(bytes_differing(covered, all_drawn, 2), 0u) << c.what;
    }
}

// Plain opaque rectangles are cleared rather than drawn: they must cover exactly the pixels
// whose centres they hold, keep to their clip, and keep their place in the drawing order.
TEST(Render, PlainRectanglesCoverTheirPixelsInOrder) {
    TG_REQUIRE_WINDOW(window);
    DrawList list;
    CameraView camera;
    camera.clear = CameraClear::solid_color;
    list.cameras.push_back(camera);
    UiQuad red;
    red.rect = {10.4f, 20.6f, 30, 15};  // pixel centres: columns 10-39, rows 21-35
    red.color = {1, 0, 0, 1};
    red.clip = Rect{0, 0, 25, 100};  // columns 0-24
    UiQuad half_green;               // translucent: blended over the red
    half_green.rect = {20, 30, 20, 20};
    half_green.color = {0, 1, 0, 0.5f};
    UiQuad blue;  // opaque, after the green: covers it
    blue.rect = {22, 40, 10, 10};
    blue.color = {0, 0, 1, 1};
    list.ui = {red, half_green, blue};
    window->draw(list);
    Image image = window->capture();
    auto at = [&](int x, int y) { return mean_colour(image, x, y, 1, 1); };
    struct Expect {
        int x, y;
        bool red;
    };
    for (const Expect& e :
         {Expect{10, 21, true}, Expect{24, 25, true}, Expect{15, 35, true}, Expect{9, 25, false},
          Expect{25, 25, false}, Expect{15, 20, false}, Expect{15, 36, false}}) {
        EXPECT_EQ(at(e.x, e.y).r > 0.9f, e.red) << e.x << ", " << e.y;
    }
    const auto blended = at(22, 32);  // the green half over the red
    EXPECT_NEAR(blended.r, 0.5f, 0.05f);
    EXPECT_NEAR(blended.g, 0.5f, 0.05f);
    const auto covered = at(25, 45);  // the blue over the green
    EXPECT_GT(covered.b, 0.9f);
    EXPECT_LT(covered.g, 0.1f);
}

// A camera looking straight along +Z from 10 m back into `target` (cleared blue) at `box`, and
// the window, cleared to `window_background` and drawing nothing of the world, showing the
// picture in the UI at `shown_at`.
DrawList picture_in_the_ui(Renderer& r, RenderTargetId target, const MeshDraw& box,
                           Color window_background, Rect shown_at) {
    DrawList list;
    CameraView offscreen;
    offscreen.position = {0, 0, -10};
    offscreen.target = target;
    offscreen.clear = CameraClear::solid_color;
    offscreen.background = {0, 0, 1, 1};
    offscreen.depth = -1;
    list.cameras.push_back(offscreen);
    list.meshes.push_back(box);
    CameraView screen;
    screen.clear = CameraClear::solid_color;
    screen.background = window_background;
    screen.culling_mask = 0;
    list.cameras.push_back(screen);
    UiQuad picture;
    picture.rect = shown_at;
    picture.texture = r.render_target_texture(target);
    list.ui.push_back(picture);
    return list;
}

// A picture cleared opaque stays opaque whatever its draws write to alpha (an opaque mesh whose
// texture is see-through), so the UI showing it hides what is beneath, as the UI counts on.
TEST(Render, APictureClearedOpaqueShowsOpaqueInTheUi) {
    TG_REQUIRE_WINDOW(window);
    Renderer& r = window->renderer();
    static RenderTargetId target = r.create_render_target(64, 64);
    Image clear_red{2, 2, {}};
    for (int i = 0; i < 4; ++i) clear_red.rgba.insert(clear_red.rgba.end(), {255, 0, 0, 0});
    MeshDraw box;
    box.mesh = r.mesh(MeshKind::box);
    box.world = Mat4::scaling({20, 20, 1});  // fills the picture
    box.material.main_texture = r.upload_texture(clear_red, false, Renderer::Mipmaps::none);
    box.material.unlit = true;
    const DrawList list = picture_in_the_ui(r, target, box, {0, 1, 0, 1}, {10, 10, 64, 64});
    for (int frame = 0; frame < 3; ++frame) window->draw(list);  // the picture shown is drawn
    const auto shown = mean_colour(window->capture(), 26, 26, 32, 32);
    EXPECT_GT(shown.r, 0.9) << "the red box, not the green view behind the picture";
    EXPECT_LT(shown.g, 0.1);
}

TEST(Render, CameraIntoRenderTargetShowsUprightInTheUi) {
    TG_REQUIRE_WINDOW(window);
    Renderer& r = window->renderer();
    static RenderTargetId target = r.create_render_target(64, 64);
    // A red box in the upper part of the offscreen camera's view.
    MeshDraw box;
    box.mesh = r.mesh(MeshKind::box);
    box.world = Mat4::trs({0, 2, 0}, {}, {8, 2, 1});
    box.material = {Color{1, 0, 0, 1}, 0, {}, {1, 1}, Color::black(), true};
    const DrawList list = picture_in_the_ui(r, target, box, Color::black(), {10, 10, 128, 128});
    window->draw(list);
    Image image = window->capture();
    keep_picture(*window, "render_target");
    auto upper = mean_colour(image, 60, 40, 20, 10);
    auto lower = mean_colour(image, 60, 110, 20, 10);
    EXPECT_GT(upper.r, 0.8) << "the box is at the top of the raw image";
    EXPECT_GT(lower.b, 0.8) << "the background shows below it";
}

// A target drawn frame after frame is shown a frame late, so that nothing waits on a picture
// still being drawn; the first frame it is drawn (again) shows that frame's own picture.
TEST(Render, TargetDrawnEveryFrameShowsTheFrameBefore) {
    TG_REQUIRE_WINDOW(window);
    Renderer& r = window->renderer();
    const RenderTargetId target = r.create_render_target(32, 32);
    auto frame = [&](std::optional<Color> picture) {
        DrawList list;
        if (picture) {
            CameraView offscreen;
            offscreen.target = target;
            offscreen.clear = CameraClear::solid_color;
            offscreen.background = *picture;
            offscreen.depth = -1;
            list.cameras.push_back(offscreen);
        }
        CameraView screen;
        screen.clear = CameraClear::solid_color;
        list.cameras.push_back(screen);
        UiQuad shown;
        shown.rect = {10, 10, 64, 64};
        shown.texture = r.render_target_texture(target);
        list.ui.push_back(shown);
        window->draw(list);
        return mean_colour(window->capture(), 26, 26, 32, 32);
    };
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
    struct Step {
        std::optional<Color> drawn;
        Color shown;
        const char* what;
    };
    const Step steps[] = {
        {red, red, "first frame: its own picture"},
        {green, red, "second frame: the first frame's"},
        {blue, green, "third frame: the second frame's"},
        {std::nullopt, blue, "not drawn: the last picture stays"},
        {red, blue, "drawn again after a pause: the last picture until the next frame"},
        {std::nullopt, red, "then the picture drawn after the pause"},
    };
    for (const Step& s : steps) {
        auto seen = frame(s.drawn);
        EXPECT_NEAR(seen.r, s.shown.r, 0.05) << s.what;
        EXPECT_NEAR(seen.g, s.shown.g, 0.05) << s.what;
        EXPECT_NEAR(seen.b, s.shown.b, 0.05) << s.what;
    }
}

// A window camera that clears all of the window to blue.
DrawList all_blue_view() {
    DrawList list;
    CameraView view;
    view.clear = CameraClear::solid_color;
    view.background = {0, 0, 1, 1};
    list.cameras.push_back(view);
    return list;
}

// Opaque full-width bars hide the view under them, which is left undrawn; a bar that shows
// the view through it keeps the view drawn.
TEST(Render, ViewShowsEverywhereButUnderOpaqueBars) {
    TG_REQUIRE_WINDOW(window);
    const int w = window->width(), h = window->height();
    DrawList list = all_blue_view();
    auto bar = [&](float y, float alpha) {
        UiQuad q;
        q.rect = {0, y, static_cast<float>(w), 20};
        q.color = {1, 0, 0, alpha};
        list.ui.push_back(q);
    };
    bar(0, 1);                              // top, opaque
    bar(static_cast<float>(h) - 20, 0.5f);  // bottom, see-through
    window->draw(list);
    Image image = window->capture();
    auto top = mean_colour(image, 0, 0, w, 20);
    auto middle = mean_colour(image, 0, 25, w, h - 50);
    auto bottom = mean_colour(image, 0, h - 20, w, 20);
    EXPECT_GT(top.r, 0.95);
    EXPECT_LT(top.b, 0.05);
    EXPECT_GT(middle.b, 0.95);
    EXPECT_NEAR(bottom.r, 0.5, 0.05) << "the view shows through the see-through bar";
    EXPECT_NEAR(bottom.b, 0.5, 0.05);
}

// The window is cleared once a frame: by a camera that clears all of it, else before the
// cameras draw. Where no camera draws, nothing of the frame before shows.
TEST(Render, WhereNoCameraDrawsTheWindowIsBlackEachFrame) {
    TG_REQUIRE_WINDOW(window);
    const int w = window->width(), h = window->height();
    DrawList list = all_blue_view();
    window->draw(list);
    EXPECT_GT(mean_colour(window->capture(), 0, 0, w, h).b, 0.95);
    list.cameras[0].viewport = {0, 0, 0.5f, 1};
    window->draw(list);
    Image image = window->capture();
    EXPECT_GT(mean_colour(image, 0, 0, w / 2, h).b, 0.95);
    EXPECT_LT(mean_colour(image, w / 2, 0, w / 2, h).brightness(), 0.02)
        << "the half no camera drew";
}

// A smaller 3D view is stretched over the whole window, upright, under a UI drawn sharp at
// the window's own resolution.
TEST(Render, SmallerViewFillsTheWindowUnderASharpUi) {
    TG_REQUIRE_WINDOW(window);
    auto draw = [&](float scale) {
        DrawList list = box_on_plane(window->renderer(), SkyParams::day());
        list.view_scale = scale;
        UiQuad line;
        line.rect = {10, 0, 1, static_cast<float>(window->height())};  // one pixel wide
        line.color = {1, 0, 1, 1};
        list.ui.push_back(line);
        window->draw(list);
        return window->capture();
    };
    const Image full = draw(1);
    const Image half = draw(0.5f);
    keep_picture(*window, "smaller_view");
    const int w = half.width, h = half.height;
    auto sky = mean_colour(half, 0, 0, w, h / 10);
    auto box = mean_colour(half, w / 2 - 8, h / 2 - 4, 16, 16);
    auto ground = mean_colour(half, 20, h - h / 10, w - 20, h / 10);
    EXPECT_GT(sky.b, sky.r) << "the sky at the top";
    EXPECT_GT(box.r, 2 * box.g) << "the box in the middle";
    EXPECT_GT(ground.g, ground.r) << "the ground at the bottom";
    EXPECT_NEAR(box.r, mean_colour(full, w / 2 - 8, h / 2 - 4, 16, 16).r, 0.1);
    for (const Image* image : {&full, &half}) {
        EXPECT_LT(mean_colour(*image, 10, h / 2, 1, 1).g, 0.05) << "the line is drawn";
        EXPECT_GT(mean_colour(*image, 11, h / 2, 1, 1).g, 0.3) << "one pixel wide";
    }
}

// A wall across a street whose core hides what is behind it, and boxes round it: three
// behind, one peeking over its top, one round its side and one in front.
DrawList street_behind_a_wall(Renderer& renderer, MeshId wall_mesh) {
    DrawList list;
    list.environment.sky = SkyParams::day();
    MeshDraw ground;
    ground.mesh = renderer.mesh(MeshKind::plane);
    ground.world = Mat4::scaling({20, 1, 20});
    ground.material.color = {0.3f, 0.3f, 0.32f, 1};
    list.meshes.push_back(ground);
    MeshDraw wall;
    wall.mesh = wall_mesh;
    wall.world = Mat4::trs({0, 4, 25}, Quat{}, {20, 8, 10});
    wall.material.color = {0.7f, 0.6f, 0.5f, 1};
    list.meshes.push_back(wall);
    const Vec3 boxes[] = {{0, 1, 40},  {-4, 1, 45}, {3, 3, 60},
                          {0, 15, 40}, {20, 1, 41}, {0, 1, 11}};
    for (Vec3 at : boxes) {
        MeshDraw box;
        box.mesh = renderer.mesh(MeshKind::box);
        box.world = Mat4::trs(at, Quat::euler(0, 20, 0), {2, 2, 2});
        box.material.color = {0.9f, 0.1f, 0.1f, 1};
        list.meshes.push_back(box);
    }
    CameraView camera;
    camera.position = {0, 1.5f, 0};
    list.cameras.push_back(camera);
    return list;
}

TEST(Render, WhatAWallHidesIsSkippedAndThePictureStaysTheSame) {
    TG_REQUIRE_WINDOW(window);
    Renderer& renderer = window->renderer();
    const MeshData box = build_mesh(MeshKind::box);
    const MeshId wall = renderer.upload_mesh(box);
    renderer.set_occluder(wall, {box.bounds_min, box.bounds_max});
    const DrawList list = street_behind_a_wall(renderer, wall);

    renderer.set_occlusion_culling(false);
    window->draw(list);
    const Image everything = window->capture();
    EXPECT_EQ(renderer.stats().meshes_occluded, 0);
    const int all_triangles = renderer.stats().triangles;

    renderer.set_occlusion_culling(true);
    window->draw(list);
    keep_picture(*window, "occlusion_street");
    const Image culled = window->capture();
    EXPECT_EQ(renderer.stats().meshes_occluded, 3) << "the three boxes behind the wall";
    EXPECT_EQ(renderer.stats().triangles, all_triangles - 3 * 12);
    ASSERT_EQ(culled.rgba.size(), everything.rgba.size());
    EXPECT_TRUE(culled.rgba == everything.rgba) << "nothing that shows went missing";
    // The boxes that peek out show red: the picture is not merely empty in both.
    auto over_the_top = mean_colour(culled, culled.width / 2 - 2, culled.height / 5 - 2, 4, 4);
    EXPECT_GT(over_the_top.r, 2 * over_the_top.g);
}

TEST(Render, ShowcaseStreetIsDrawnInEveryWeather) {
    TG_REQUIRE_WINDOW(window);
    struct Case {
        ShowcaseWeather weather;
        const char* name;
    };
    for (const Case& c : {Case{ShowcaseWeather::day, "showcase_day"},
                          Case{ShowcaseWeather::night, "showcase_night"},
                          Case{ShowcaseWeather::rain, "showcase_rain"},
                          Case{ShowcaseWeather::snow, "showcase_snow"}}) {
        ShowcaseScene scene(window->renderer(), c.weather);
        scene.update(1.0f / 30);
        DrawList list;
        scene.fill(list, window->width(), window->height());
        window->draw(list);
        keep_picture(*window, c.name);
        Image image = window->capture();
        // Many distinct colours: a picture, not a cleared screen.
        std::vector<bool> seen(1 << 15);
        int distinct = 0;
        for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
            int key = (image.rgba[i] >> 3) << 10 | (image.rgba[i + 1] >> 3) << 5 |
                      (image.rgba[i + 2] >> 3);
            if (!seen[static_cast<std::size_t>(key)]) {
                seen[static_cast<std::size_t>(key)] = true;
                ++distinct;
            }
        }
        EXPECT_GT(distinct, 200) << c.name;
        EXPECT_GT(window->renderer().stats().draw_calls, 20) << c.name;
    }
}

TEST(Render, TheSameShadersDrawUnderOpenGlEs) {
    TG_REQUIRE_WINDOW(shared);  // sets the video driver up as the other tests have it
    WindowOptions options;
    options.width = 160;
    options.height = 90;
    options.hidden = true;
    options.vsync = false;
    options.controllers = false;
    options.force_es = true;
    std::string error;
    auto es = WindowBackend::open(options, &error);
    ASSERT_EQ(error.find("shader"), std::string::npos) << error;
    if (!es) GTEST_SKIP() << "no OpenGL ES context here: " << error;
    EXPECT_EQ(es->context().profile, GlProfile::es) << es->context().version;

    DrawList list = box_on_plane(es->renderer(), SkyParams::day());
    UiText label;
    label.text = "ES";
    label.rect = {4, 4, 60, 30};
    label.font_size = 20;
    list.ui.push_back(label);
    es->draw(list);
    Image image = es->capture();
    auto box = mean_colour(image, 72, 40, 16, 10);
    auto sky = mean_colour(image, 80, 0, 80, 8);
    EXPECT_GT(box.r, 2 * box.g);
    EXPECT_GT(sky.b, sky.r);
    EXPECT_GT(mean_colour(image, 4, 4, 40, 26).brightness(), sky.brightness() * 0.2);
}

}  // namespace
}  // namespace tg::gl
