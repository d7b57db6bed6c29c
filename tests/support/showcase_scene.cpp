/*
 * Builds a street scene once and then turns it into a list of things to draw for each picture. The
 * constructor fetches the shared meshes, creates the minimap target and fills the fixed meshes and
 * street lights through build_static, which also depends on the weather. After that, update moves
 * the clock, the truck and the particles. The const fill copies the fixed part and works out the
 * traffic, people, route, cameras and HUD from the truck's position and the clock. Random choices
 * use fixed seeds, so scenes built with the same weather get the same houses and textures.
 */
#include "support/showcase_scene.h"

#include <cmath>
#include <random>

namespace tg::gl {

namespace {

// Tileable value noise, for ground textures that are not flat colour.
Image noise_texture(int size, Color a, Color b, std::uint32_t seed, float speckle) {
    // The lattice takes the first 64 numbers from this generator and the pixels take one each
    // after that, row by row. Changing the order of the draws changes the texture for a given
    // seed.
    std::minstd_rand rng(seed);
    std::uniform_real_distribution<float> u(0, 1);
    const int cells = 8;
    std::vector<float> lattice(cells * cells);
    for (float& v : lattice) v = u(rng);
    Image image{size, size, {}};
    image.rgba.resize(static_cast<std::size_t>(size * size * 4));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Maps the pixel to lattice cells. With size 128 a cell is 16 pixels wide, so x = 40
            // gives fx = 2.5: cell 2, halfway across.
            float fx = static_cast<float>(x) / size * cells,
                  fy = static_cast<float>(y) / size * cells;
            int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
            float tx = fx - x0, ty = fy - y0;
            // Smoothstep flattens the blend at both ends of a cell, so no creases show along cell
            // borders; 0.25 becomes 0.15625, while 0 and 1 stay put.
            tx = tx * tx * (3 - 2 * tx);
            ty = ty * ty * (3 - 2 * ty);
            // The modulo makes the texture tile: in the last cell, 7, the right-hand neighbour is
            // 8, which wraps to column 0.
            auto at = [&](int i, int j) { return lattice[(j % cells) * cells + (i % cells)]; };
            float n = (at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx) * (1 - ty) +
                      (at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx) * ty;
            // The grain is drawn per pixel and not smoothed. The two weights add up to 1, so n
            // stays between 0 and 1 and the colour stays between a and b.
            n = n * (1 - speckle) + u(rng) * speckle;
            Color c = lerp(a, b, n);
            std::uint8_t* p = &image.rgba[static_cast<std::size_t>((y * size + x) * 4)];
            // The cast drops the fraction, so 0.5 becomes 127. Channels of a and b must lie in 0
            // to 1 to fit a byte; their alpha is ignored and the texture is opaque.
            p[0] = static_cast<std::uint8_t>(c.r * 255);
            p[1] = static_cast<std::uint8_t>(c.g * 255);
            p[2] = static_cast<std::uint8_t>(c.b * 255);
            p[3] = 255;
        }
    return image;
}

// The size goes in as the scale of the mesh and the position is its centre, so a box standing on
// the ground needs half its height as y.
MeshDraw solid(MeshId mesh, Vec3 position, Vec3 size, Color color, Quat rotation = {}) {
    MeshDraw d;
    d.mesh = mesh;
    d.world = Mat4::trs(position, rotation, size);
    d.material.color = color;
    return d;
}

// Starts from a default Environment and overrides only what a weather changes; rain is the one
// case that switches the light's shadows off.
Environment environment_for(ShowcaseWeather weather) {
    Environment env;
    switch (weather) {
        case ShowcaseWeather::day:
            env.sky = SkyParams::day();
            env.ambient_color = {0.52f, 0.58f, 0.68f, 1};
            env.light.color = {1.0f, 0.96f, 0.88f, 1};
            env.light.intensity = 1.0f;
            env.fog = {FogMode::exponential, std::nullopt, 0.004f, 0, 0};
            break;
        case ShowcaseWeather::night:
            env.sky = SkyParams::night();
            env.ambient_color = {0.12f, 0.14f, 0.22f, 1};
            env.light.color = {0.55f, 0.62f, 0.85f, 1};
            env.light.intensity = 0.35f;
            env.fog = {FogMode::exponential, std::nullopt, 0.01f, 0, 0};
            break;
        case ShowcaseWeather::rain:
            env.sky = SkyParams::rain();
            env.ambient_color = {0.5f, 0.52f, 0.56f, 1};
            env.light.color = {0.8f, 0.82f, 0.85f, 1};
            env.light.intensity = 0.45f;
            env.light.shadows = false;
            env.fog = {FogMode::exponential, std::nullopt, 0.018f, 0, 0};
            break;
        case ShowcaseWeather::snow:
            env.sky = SkyParams::snow();
            env.ambient_color = {0.66f, 0.68f, 0.72f, 1};
            env.light.color = {0.95f, 0.95f, 1.0f, 1};
            env.light.intensity = 0.55f;
            env.fog = {FogMode::exponential, std::nullopt, 0.015f, 0, 0};
            break;
    }
    // Light comes from the sun's side of the sky.
    env.light.direction = -env.sky.sun_direction;
    return env;
}

}  // namespace

ShowcaseScene::ShowcaseScene(Renderer& renderer, ShowcaseWeather weather)
    : weather_(weather), environment_(environment_for(weather)) {
    truck_ = renderer.mesh(MeshKind::truck);
    trailer_ = renderer.mesh(MeshKind::trailer);
    car_ = renderer.mesh(MeshKind::car);
    pedestrian_ = renderer.mesh(MeshKind::pedestrian);
    arrow_ = renderer.mesh(MeshKind::arrow);
    // Square, like the HUD quad that shows it, so the map is not stretched. The target must exist
    // before its texture can be asked for.
    minimap_ = renderer.create_render_target(256, 256);
    minimap_texture_ = renderer.render_target_texture(minimap_);
    build_static(renderer);
    if (weather == ShowcaseWeather::rain || weather == ShowcaseWeather::snow) {
        ParticleSettings s;
        s.effect = weather == ShowcaseWeather::rain ? ParticleEffect::rain : ParticleEffect::snow;
        // Rain keeps the default particle settings; only snow overrides colour, size and rate.
        if (s.effect == ParticleEffect::snow) {
            s.color = {1, 1, 1, 0.9f};
            s.size = 0.09f;
            s.emission_rate = 500;
        }
        // Stays null by day and at night, so update and fill test the pointer before using it.
        weather_particles_ = std::make_unique<ParticleField>(s, 7);
        // Let the weather fill its box before the first picture.
        for (int i = 0; i < 90; ++i) weather_particles_->update(1.0f / 30);
    }
}

void ShowcaseScene::build_static(Renderer& renderer) {
    const bool snowy = weather_ == ShowcaseWeather::snow;
    const MeshId box = renderer.mesh(MeshKind::box);
    const MeshId cylinder = renderer.mesh(MeshKind::cylinder);
    const MeshId sphere = renderer.mesh(MeshKind::sphere);
    const MeshId plane = renderer.mesh(MeshKind::plane);

    // Both variants share a seed and so the same pattern of patches; only the colours and the
    // amount of grain differ.
    TextureId grass = renderer.upload_texture(
        snowy ? noise_texture(128, {0.86f, 0.88f, 0.9f, 1}, {0.97f, 0.98f, 1, 1}, 3, 0.15f)
              : noise_texture(128, {0.28f, 0.45f, 0.2f, 1}, {0.42f, 0.58f, 0.26f, 1}, 3, 0.35f),
        true);
    TextureId asphalt = renderer.upload_texture(
        noise_texture(128, {0.2f, 0.2f, 0.22f, 1}, {0.3f, 0.3f, 0.31f, 1}, 5, 0.6f), true);

    MeshDraw ground = solid(plane, {0, 0, 0}, {60, 1, 60}, Color::white());
    ground.material.main_texture = grass;
    ground.material.texture_scale = {120, 120};
    ground.cast_shadows = false;  // flat ground only receives
    static_meshes_.push_back(ground);

    // The road: 8 m of asphalt from far behind to far ahead, kerbs and pavements either side.
    MeshDraw road = solid(box, {0, 0.01f, 150}, {8, 0.02f, 600}, Color::white());
    road.material.main_texture = asphalt;
    road.material.texture_scale = {2, 150};
    road.cast_shadows = false;
    static_meshes_.push_back(road);
    const Color paint = {0.92f, 0.92f, 0.88f, 1};
    // The paint is 0.01 thick around y = 0.025, so it lies exactly on the asphalt, from 0.02 to
    // 0.03, and does not share a surface with it.
    for (float x : {-3.75f, 3.75f}) {
        MeshDraw edge = solid(box, {x, 0.025f, 150}, {0.15f, 0.01f, 600}, paint);
        edge.cast_shadows = false;
        static_meshes_.push_back(edge);
    }
    // A 4.5 m dash every 9 m leaves gaps as long as the dashes.
    for (float z = -150; z < 450; z += 9) {
        MeshDraw dash = solid(box, {0, 0.025f, z}, {0.15f, 0.01f, 4.5f}, paint);
        dash.cast_shadows = false;
        static_meshes_.push_back(dash);
    }
    // The strips meet edge to edge: road to 4.0, kerb from 4.0 to 4.3, pavement from 4.3 to 7.3.
    // The pavement's top, 0.14, is the height fill stands people on.
    for (float side : {-1.0f, 1.0f}) {
        MeshDraw kerb =
            solid(box, {side * 4.15f, 0.08f, 150}, {0.3f, 0.16f, 600}, {0.7f, 0.7f, 0.68f, 1});
        MeshDraw pavement =
            solid(box, {side * 5.8f, 0.07f, 150}, {3.0f, 0.14f, 600}, {0.62f, 0.6f, 0.57f, 1});
        kerb.cast_shadows = pavement.cast_shadows = false;
        static_meshes_.push_back(kerb);
        static_meshes_.push_back(pavement);
    }

    // Houses along both sides, trees and lamps between them.
    std::minstd_rand rng(11);
    std::uniform_real_distribution<float> u(0, 1);
    const Color walls[] = {{0.85f, 0.78f, 0.65f, 1},
                           {0.75f, 0.5f, 0.4f, 1},
                           {0.9f, 0.88f, 0.82f, 1},
                           {0.6f, 0.65f, 0.7f, 1},
                           {0.8f, 0.7f, 0.5f, 1}};
    const Color roof_colour = snowy ? Color{0.95f, 0.96f, 0.98f, 1} : Color{0.45f, 0.2f, 0.15f, 1};
    for (float side : {-1.0f, 1.0f}) {
        for (float z = -60; z < 300; z += 16) {
            // w runs along the road and d away from it. A house is at most 13 m wide, so the 16 m
            // spacing leaves a gap even with the roofs' overhang.
            float w = 9 + u(rng) * 4, d = 9 + u(rng) * 3, h = 6 + u(rng) * 10;
            // Adding half the depth puts the wall facing the road 11 to 13 m from the centre line,
            // whatever the depth, well clear of the pavement.
            float x = side * (11 + d * 0.5f + u(rng) * 2);
            // The factor just under 5 keeps the index at 4 or below even if the draw comes out as
            // 1.
            Color wall = walls[static_cast<int>(u(rng) * 4.99f)];
            static_meshes_.push_back(solid(box, {x, h * 0.5f, z}, {d, h, w}, wall));
            static_meshes_.push_back(
                solid(box, {x, h + 0.25f, z}, {d + 0.4f, 0.5f, w + 0.4f}, roof_colour));
            // Rows of windows facing the road.
            for (float wy = 2; wy < h - 1; wy += 3)
                for (float wz = -w * 0.5f + 1.5f; wz < w * 0.5f - 1; wz += 2.5f) {
                    // The pane reaches 0.045 out of the wall that faces the road and slightly into
                    // it, so the two surfaces do not coincide. A house 10 high and 10 wide gets
                    // three rows, at 2, 5 and 8, of three windows each.
                    MeshDraw window = solid(box, {x - side * (d * 0.5f + 0.02f), wy, z + wz},
                                            {0.05f, 1.3f, 1.2f}, {0.25f, 0.32f, 0.4f, 1});
                    window.cast_shadows = false;
                    // The && draws a number only at night, so later houses and trees come out
                    // differently at night than in the other weathers.
                    if (weather_ == ShowcaseWeather::night && u(rng) < 0.45f)
                        window.material.emission = {0.9f, 0.75f, 0.4f, 1};
                    static_meshes_.push_back(window);
                }
        }
        // Starts half a spacing after the houses, so a tree at -52 stands between houses at -60
        // and -44. Its lamp is 8 m further on, level with the next house.
        for (float z = -52; z < 300; z += 16) {
            float x = side * 8.2f;
            static_meshes_.push_back(
                solid(cylinder, {x, 1.2f, z}, {0.3f, 1.2f, 0.3f}, {0.4f, 0.28f, 0.18f, 1}));
            Color leaves = snowy ? Color{0.8f, 0.85f, 0.85f, 1} : Color{0.2f, 0.42f, 0.16f, 1};
            float r = 2.6f + u(rng);
            static_meshes_.push_back(solid(sphere, {x, 3.4f, z}, {r, r * 1.1f, r}, leaves));
            float lz = z + 8;
            static_meshes_.push_back(
                solid(cylinder, {side * 4.6f, 3, lz}, {0.14f, 3, 0.14f}, {0.3f, 0.31f, 0.33f, 1}));
            MeshDraw lamp =
                solid(box, {side * 4.1f, 6.0f, lz}, {1.1f, 0.15f, 0.35f}, {0.3f, 0.31f, 0.33f, 1});
            if (weather_ == ShowcaseWeather::night) {
                lamp.material.emission = {1, 0.85f, 0.5f, 1};
                // Kept apart from the meshes because fill copies lights into a list of their own.
                // The light hangs just below the lamp head and a little further over the road.
                LocalLight light;
                light.position = {side * 3.9f, 5.8f, lz};
                light.direction = {0, -1, 0};
                light.color = {1, 0.8f, 0.5f, 1};
                light.intensity = 1.6f;
                light.range = 14;
                light.spot_angle = 130;
                street_lights_.push_back(light);
            }
            static_meshes_.push_back(lamp);
        }
    }
}

// Only advances the state; a caller gets a picture by calling fill afterwards. The truck covers 6
// m per second of dt and its position does not wrap.
void ShowcaseScene::update(float dt) {
    time_ += dt;
    truck_z_ += dt * 6;
    if (weather_particles_) {
        // The weather follows the truck. The centre is set before the step so that the step
        // already uses the new position.
        weather_particles_->settings().centre = {0, 8, truck_z_ - 4};
        weather_particles_->update(dt);
    }
}

// Replaces whatever the list held. The width and height affect only the HUD layout.
void ShowcaseScene::fill(DrawList& list, int width, int height) const {
    list.clear();
    list.environment = environment_;
    // This assignment replaces the list's meshes, so it has to come before the moving ones are
    // pushed.
    list.meshes = static_meshes_;

    const Vec3 truck_at{1.9f, 0, truck_z_};
    MeshDraw truck;
    truck.mesh = truck_;
    truck.world = Mat4::translation(truck_at);
    truck.material.color = {0.78f, 0.12f, 0.1f, 1};
    const float gloss = weather_ == ShowcaseWeather::night ? 0.08f : 0.3f;
    truck.material.reflection = {gloss, gloss, gloss, 1};
    list.meshes.push_back(truck);
    MeshDraw trailer;
    trailer.mesh = trailer_;
    trailer.world = Mat4::translation(truck_at + Vec3{0, 0, -7.6f});
    trailer.material.color = {0.93f, 0.93f, 0.95f, 1};
    list.meshes.push_back(trailer);
    if (weather_ != ShowcaseWeather::day) {
        for (float x : {-0.95f, 0.95f}) {
            LocalLight headlight;
            headlight.position = truck_at + Vec3{x, 1.3f, 3.0f};
            // The beams spread slightly outwards and dip by 0.12 per metre, so from a height of
            // 1.3 their middle meets the road about 11 m ahead.
            headlight.direction = Vec3{x * 0.05f, -0.12f, 1}.normalized();
            headlight.color = {1, 0.95f, 0.82f, 1};
            headlight.intensity = 2.5f;
            headlight.range = 40;
            headlight.spot_angle = 45;
            list.local_lights.push_back(headlight);
        }
    }
    list.local_lights.insert(list.local_lights.end(), street_lights_.begin(), street_lights_.end());

    const Color car_colours[] = {{0.15f, 0.3f, 0.7f, 1},
                                 {0.9f, 0.75f, 0.1f, 1},
                                 {0.2f, 0.2f, 0.22f, 1},
                                 {0.85f, 0.85f, 0.88f, 1}};
    for (int i = 0; i < 4; ++i) {
        MeshDraw car;
        car.mesh = car_;
        bool oncoming = i % 2 == 0;
        // Places are relative to the truck, at 18, 32, 46 and 60 m ahead, so cars in both lanes
        // keep their distance from it.
        float z = truck_z_ + 18 + static_cast<float>(i) * 14;
        car.world = Mat4::trs({oncoming ? -1.9f : 1.9f, 0, z},
                              Quat::angle_axis(oncoming ? 180.0f : 0.0f, Vec3::up()), {1, 1, 1});
        car.material.color = car_colours[i];
        list.meshes.push_back(car);
    }
    const Color shirts[] = {{0.8f, 0.2f, 0.25f, 1},
                            {0.2f, 0.55f, 0.8f, 1},
                            {0.95f, 0.8f, 0.3f, 1},
                            {0.3f, 0.7f, 0.4f, 1}};
    for (int i = 0; i < 6; ++i) {
        MeshDraw person;
        person.mesh = pedestrian_;
        float side = i % 2 ? 1.0f : -1.0f;
        // Rounding down to 20 m steps keeps people still while the truck drives past. At truck_z_
        // = 39 they stand from 26 to 61; at 40 the whole group moves on to 46 to 81.
        float z = std::floor(truck_z_ / 20) * 20 + 6 + static_cast<float>(i) * 7;
        // The turn makes people on either pavement face the road.
        person.world =
            Mat4::trs({side * 5.6f, 0.14f, z},
                      Quat::angle_axis(side > 0 ? -90.0f : 90.0f, Vec3::up()), {1, 1, 1});
        person.material.color = shirts[i % 4];
        list.meshes.push_back(person);
    }

    // The route: a flat green ribbon ahead of the truck with a turn arrow above it.
    LineDraw route;
    // 25 points run from 4 to 64 m ahead. Beyond 40 m the ribbon curves left: at the last point
    // bend is 1.92, which shifts x by about 1.84, from 1.9 to nearly 0.06.
    for (int i = 0; i <= 24; ++i) {
        float z = truck_z_ + 4 + static_cast<float>(i) * 2.5f;
        float bend = z > truck_z_ + 40 ? (z - truck_z_ - 40) * 0.08f : 0;
        route.points.push_back({1.9f - bend * bend * 0.5f, 0.06f, z});
    }
    route.width_start = route.width_end = 1.2f;
    route.color_start = {0.1f, 0.85f, 0.35f, 0.75f};
    route.color_end = {0.1f, 0.85f, 0.35f, 0.0f};
    route.alignment = LineAlignment::flat;
    list.lines.push_back(route);
    MeshDraw arrow;
    arrow.mesh = arrow_;
    // Swings 0.25 up and down about every 2.1 s, driven by time_, so the arrow stands still unless
    // update runs.
    float bob = 0.25f * std::sin(time_ * 3);
    arrow.world =
        Mat4::trs({1.9f, 4.5f + bob, truck_z_ + 40}, Quat::angle_axis(-90, Vec3::up()), {2, 2, 2});
    arrow.material.color = {0.15f, 0.9f, 0.35f, 1};
    arrow.material.emission = {0.05f, 0.3f, 0.1f, 1};
    arrow.cast_shadows = false;
    list.meshes.push_back(arrow);

    if (weather_particles_) weather_particles_->append_to(list);

    // A chase view from ahead and to the left of the cab, looking back along the rig, and a
    // top-down minimap into its render target.
    CameraView driving;
    driving.position = truck_at + Vec3{-8.5f, 3.8f, 12.5f};
    // The direction is the target minus the camera's place; the target lies just behind the cab,
    // which keeps the trailer in the picture too.
    driving.rotation = Quat::look_rotation((truck_at + Vec3{0.2f, 1.6f, -2.5f}) - driving.position);
    driving.field_of_view = 50;
    if (weather_ == ShowcaseWeather::rain) driving.drops = {0.35f, 2, false, time_};
    list.cameras.push_back(driving);
    CameraView minimap;
    // The view is orthographic, so the height does not change the map's scale; 80 only has to
    // clear the roofs, which end below 17.
    minimap.position = truck_at + Vec3{0, 80, 0};
    minimap.rotation = Quat::euler(90, 0, 0);
    minimap.orthographic = true;
    minimap.orthographic_size = 40;
    // Links this camera to the HUD: minimap_texture_, shown by the map quad below, is the texture
    // of this target.
    minimap.target = minimap_;
    minimap.clear = CameraClear::solid_color;
    minimap.background = {0.3f, 0.45f, 0.25f, 1};
    minimap.depth = -1;
    list.cameras.push_back(minimap);

    // HUD: the minimap in a frame, an instruction, and a fuel gauge as a radial fill.
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // The HUD is laid out for a height of 720 and scaled from there: at 1080, s is 1.5 and the map
    // is 315 pixels wide. The width only moves items.
    const float s = h / 720.0f;
    const Rect map_rect{w - 230 * s, 20 * s, 210 * s, 210 * s};
    // Backings are pushed before what lies on them: the frame before the map, the banner before
    // its text, the dark square before the gauge.
    UiQuad frame;
    frame.rect = {map_rect.x - 4 * s, map_rect.y - 4 * s, map_rect.w + 8 * s, map_rect.h + 8 * s};
    frame.color = {0.05f, 0.05f, 0.08f, 0.8f};
    list.ui.push_back(frame);
    UiQuad map;
    map.rect = map_rect;
    map.texture = minimap_texture_;
    list.ui.push_back(map);
    UiQuad banner;
    banner.rect = {w * 0.5f - 330 * s, 24 * s, 660 * s, 54 * s};
    banner.color = {0, 0, 0, 0.45f};
    list.ui.push_back(banner);
    UiText instruction;
    instruction.text = "Deliver the cargo to the warehouse";
    instruction.rect = banner.rect;
    instruction.font_size = 30 * s;
    instruction.align = TextAlign::center;
    instruction.vertical_align = TextVerticalAlign::middle;
    list.ui.push_back(instruction);
    UiQuad gauge_back;
    gauge_back.rect = {24 * s, h - 124 * s, 100 * s, 100 * s};
    gauge_back.color = {0, 0, 0, 0.4f};
    list.ui.push_back(gauge_back);
    // Copying the backing gives the gauge the same square; a fill of 0.7 covers 252 of the 360
    // degrees, starting at the bottom.
    UiQuad gauge = gauge_back;
    gauge.color = {0.95f, 0.65f, 0.1f, 0.9f};
    gauge.fill = FillMethod::radial360;
    gauge.fill_origin = FillOrigin::bottom;
    gauge.fill_amount = 0.7f;
    list.ui.push_back(gauge);
    UiText speed;
    speed.text = "42 km/h";
    speed.rect = {140 * s, h - 84 * s, 300 * s, 60 * s};
    speed.font_size = 34 * s;
    list.ui.push_back(speed);
}

}  // namespace tg::gl
