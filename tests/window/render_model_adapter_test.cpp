// The render model of a world, turned into the renderer's draw list and drawn.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/window/render_model_adapter.h"
#include "platform/data_dir.h"
#include "platform/fx.h"
#include "platform/render.h"
#include "platform/world.h"
#include "window/offscreen_window.h"

namespace tg::gl {
namespace {

using testing::mean_colour;

// Builds a small scene, has RenderModelAdapter::fill turn it into a DrawList, and checks both the
// list and what the shared window draws from it. SetUp prepares a camera, a sun, a red box, a
// textured ground and two renderers that must not show, and each test then adds to that scene or
// changes it. After a change the tests refill the list before they look at it, and where triangles
// are counted they step the world first. The last test needs no window, as it only maps materials
// to sky and surface values.
class RenderModelAdapterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The window is shared by all rendering tests and not owned here, so what one test leaves
        // in its renderer can still be there for the next.
        window = testing::OffscreenWindow::get(&why);
        if (!window) GTEST_SKIP() << "no OpenGL context for rendering tests: " << why;
        // The process id keeps test programs running side by side out of each other's folder.
        images = std::filesystem::temp_directory_path() /
                 ("window-adapter-" + std::to_string(::getpid()));
        std::filesystem::create_directories(images);
        Image green{2, 2, std::vector<std::uint8_t>(16, 0)};
        // Each pixel takes four bytes, so pixel 1 sets byte 5 for green and byte 7 for alpha. All
        // four pixels become opaque pure green.
        for (int i = 0; i < 4; ++i) green.rgba[i * 4 + 1] = green.rgba[i * 4 + 3] = 255;
        ASSERT_TRUE(write_png(green, (images / "Grass.png").string(), &why)) << why;
        // Grass.png is written first, so it is in place whenever the adapter looks into the
        // folder.
        adapter = std::make_unique<RenderModelAdapter>(window->renderer(), std::vector{images});

        Object& eye = world.create_object("Camera");
        eye.transform().set_position({0, 3, -8});
        // Target minus eye is (0, -2, 8), so the camera looks ahead and slightly down at the
        // middle of the red box.
        eye.transform().set_rotation(Quat::look_rotation(Vec3{0, 1, 0} - Vec3{0, 3, -8}));
        camera = &eye.add_component<Camera>();
        drops = &eye.add_component<ScreenRaindrops>();
        // Intensity 0.8 times fade 0.5 is the amount of 0.4 that the first test expects.
        drops->set_intensity(0.8f);
        drops->set_fade(0.5f);
        Object& sun = world.create_object("Sun");
        sun.transform().set_euler_angles({50, 30, 0});
        sun.add_component<Light>().set_intensity(1.1f);

        // The rig at (0, 0, 2) plus the body's local (0, 1, -2) puts the box at (0, 1, 0), where
        // the camera looks. If the parent's pose were ignored, its z would be -2.
        Object& rig = world.create_object("Rig");
        rig.transform().set_position({0, 0, 2});
        Object& body = world.create_object("Body", &rig);
        body.transform().set_local_position({0, 1, -2});
        body.transform().set_local_scale({2, 2, 2});
        auto& mesh = body.add_component<MeshRenderer>();
        red = std::make_shared<Material>("Paint");
        red->color = {0.9f, 0.05f, 0.05f, 1};
        mesh.set_material(red);

        // There are two ways to be left out: this object is inactive as a whole, while the next
        // one is active with its renderer disabled.
        Object& hidden = world.create_object("Hidden");
        hidden.add_component<MeshRenderer>().set_primitive(PrimitiveKind::Sphere);
        hidden.set_active(false);
        world.create_object("Off").add_component<MeshRenderer>().set_enabled(false);

        auto& ground = world.create_object("Ground").add_component<MeshRenderer>();
        ground.set_primitive(PrimitiveKind::Plane);
        auto grass = std::make_shared<Material>("GrassMat");
        // The texture carries only a name and a size; its pixels come from the Grass.png written
        // above.
        grass->main_texture = std::make_shared<Texture>(Texture{"Grass", 2, 2});
        ground.set_material(grass);

        auto night = std::make_shared<Material>("NightSkybox");
        night->set_float("_Exposure", 0.5f);
        RenderSystem::of(world).settings().skybox = night;
        world.step();
    }

    std::string why;
    WindowBackend* window = nullptr;
    std::filesystem::path images;
    std::unique_ptr<RenderModelAdapter> adapter;
    World world;
    Camera* camera = nullptr;
    ScreenRaindrops* drops = nullptr;
    // Shared with the box, so tests can compare against its colour or put it on other objects.
    MaterialPtr red;
};

TEST_F(RenderModelAdapterTest, DrawsWhatIsActiveWithItsWorldPoseMaterialAndSky) {
    DrawList list;
    adapter->fill(world, list, 2.5f);
    ASSERT_EQ(list.cameras.size(), 1u);
    EXPECT_EQ(list.cameras[0].position, (Vec3{0, 3, -8}));
    EXPECT_FLOAT_EQ(list.cameras[0].drops.amount, 0.4f);
    EXPECT_FLOAT_EQ(list.cameras[0].drops.time, 2.5f);
    EXPECT_EQ(list.environment.sky.stars, 1) << "the skybox's name picks the night sky";
    EXPECT_FLOAT_EQ(list.environment.sky.exposure, 0.5f);
    EXPECT_FLOAT_EQ(list.environment.light.intensity, 1.1f);

    // This must stop the test on failure, as both draws are read by index below: the box first,
    // then the ground.
    ASSERT_EQ(list.meshes.size(), 2u) << "the inactive and the disabled renderer are left out";
    const MeshDraw& body = list.meshes[0];
    // Column 3 of the matrix holds the position, so at(1, 3) is y and at(2, 3) is z. With no
    // rotation, at(0, 0) is the x scale of 2.
    EXPECT_NEAR(body.world.at(1, 3), 1, 1e-5f);
    EXPECT_NEAR(body.world.at(2, 3), 0, 1e-5f) << "parent and child poses combine";
    EXPECT_NEAR(body.world.at(0, 0), 2, 1e-5f);
    EXPECT_EQ(body.material.color, red->color);
    EXPECT_NE(list.meshes[1].material.main_texture, 0u) << "Grass.png from the image folder";

    list.environment.sky = SkyParams::day();  // to see the box against a bright sky
    // Drops on the screen could disturb the colours measured below.
    list.cameras[0].drops.amount = 0;
    window->draw(list);
    Image image = window->capture();
    testing::keep_picture(*window, "adapter");
    // In a 320 x 180 picture this patch spans x 154 to 165 and y 84 to 95, well inside the box.
    auto middle = mean_colour(image, image.width / 2 - 6, image.height / 2 - 6, 12, 12);
    EXPECT_GT(middle.r, 2 * middle.g) << "the red box is in the middle of the camera's view";
    // Image rows run from the top down, so the last ten are the ground nearest the camera.
    auto bottom = mean_colour(image, 0, image.height - 10, image.width, 10);
    EXPECT_GT(bottom.g, bottom.r) << "the textured ground is green";
}

TEST_F(RenderModelAdapterTest, TargetTexturesBecomeRenderTargetsTheUiCanShow) {
    auto minimap = std::make_shared<Texture>(Texture{"Minimap", 128, 64});
    camera->set_target_texture(minimap);
    DrawList list;
    adapter->fill(world, list, 0);
    RenderTargetId target = list.cameras[0].target;
    // An id of 0 would mean that the camera got no target of its own.
    ASSERT_NE(target, 0u);
    EXPECT_EQ(adapter->texture_for(minimap), window->renderer().render_target_texture(target));
    EXPECT_EQ(window->renderer().texture_size(adapter->texture_for(minimap)), (Vec2{128, 64}));
    // Filling again must find the target made for this texture; a new one each frame would pile
    // up.
    adapter->fill(world, list, 0);
    EXPECT_EQ(list.cameras[0].target, target) << "one target per texture, kept";

    // A texture that has gone leaves its target to the next one.
    camera->set_target_texture(nullptr);
    // The camera has just been given no texture, and this drops the test's own reference. If one
    // were kept, the texture would still be alive and its target still taken.
    minimap.reset();
    auto mirror = std::make_shared<Texture>(Texture{"Mirror", 64, 64});
    camera->set_target_texture(mirror);
    adapter->fill(world, list, 0);
    EXPECT_EQ(list.cameras[0].target, target);
    // The id is the same as before, but the size must follow the new texture: 128 x 64 has become
    // 64 x 64.
    EXPECT_EQ(window->renderer().texture_size(adapter->texture_for(mirror)), (Vec2{64, 64}));
}

TEST_F(RenderModelAdapterTest, LinesLightsAndParticlesComeAcross) {
    Object& route = world.create_object("Route");
    auto& line = route.add_component<LineRenderer>();
    line.set_positions({{0, 0.1f, 0}, {0, 0.1f, 5}, {2, 0.1f, 9}});
    line.set_width(0.5f, 0.5f);
    // The model and the renderer each have an enum of this name. Inside tg::gl the plain name
    // would mean the renderer's, so the model's is written with tg::.
    line.set_alignment(tg::LineAlignment::Flat);
    Object& lamp = world.create_object("Headlight");
    lamp.transform().set_position({1, 1, 1});
    auto& spot = lamp.add_component<Light>();
    spot.set_type(LightType::Spot);
    spot.set_range(25);
    Object& rain = world.create_object("Rain");
    auto& particles = rain.add_component<ParticleSystem>();
    particles.set_shape(tg::ParticleShape::Streak);
    particles.emission().rate_over_time = 300;
    // The particle system needs time to emit; without these frames there would be no first
    // particle to compare below.
    world.run_frames(10);

    DrawList list;
    adapter->fill(world, list, 0);
    ASSERT_EQ(list.lines.size(), 1u);
    EXPECT_EQ(list.lines[0].points.size(), 3u);
    EXPECT_EQ(list.lines[0].alignment, gl::LineAlignment::flat);
    // Only the headlight counts here: the sun goes into the environment's light instead.
    ASSERT_EQ(list.local_lights.size(), 1u);
    EXPECT_EQ(list.local_lights[0].range, 25);
    EXPECT_GT(list.local_lights[0].spot_angle, 0);
    // The rain comes first and the lamp's glow second, and the checks below index them in that
    // order.
    ASSERT_EQ(list.particles.size(), 2u);
    EXPECT_EQ(list.particles[0].shape, gl::ParticleShape::streak);
    // Each rain particle is drawn as a sheet of drops, the first where the particle is.
    EXPECT_EQ(list.particles[0].particles.size(),
              particles.particles().size() * RenderModelAdapter::kDropsPerRainParticle);
    EXPECT_EQ(list.particles[0].particles[0].position, particles.particles()[0].position);
    // The lit lamp glows where it is; an unlit one shows nothing.
    const ParticleBatch& glows = list.particles[1];
    EXPECT_TRUE(glows.additive);
    ASSERT_EQ(glows.particles.size(), 1u);
    EXPECT_EQ(glows.particles[0].position, (Vec3{1, 1, 1}));
    EXPECT_GT(glows.particles[0].color.a, 0.5f);
    window->draw(list);  // and it draws
    // At zero intensity the glow's whole batch goes, not just its one particle, so only the rain
    // is left.
    spot.set_intensity(0);
    adapter->fill(world, list, 0);
    EXPECT_EQ(list.particles.size(), 1u);
}

// Adds up the indices of the plain mesh and of every textured part, then divides by three. A file
// that does not load is reported as a failure and counts 0; an ASSERT cannot be used in a function
// that returns a value.
int triangles_of(const std::string& model) {
    std::string error;
    auto loaded = load_model(tg::data_dir() / "models" / (model + ".glb"), &error);
    EXPECT_TRUE(loaded) << error;
    if (!loaded) return 0;
    auto count = static_cast<int>(loaded->mesh.indices.size());
    for (const TexturedPart& part : loaded->textured)
        count += static_cast<int>(part.mesh.indices.size());
    return count / 3;
}

// A shipped model straight ahead of the camera draws its coarse copies the further it stands
// (in this 320 x 180 view a block of flats switches to its first copy beyond its own size,
// some 29 m, and to its second beyond 420 m, or beyond 42 m for a camera that wants a tenth of
// the detail); a model without copies is drawn whole at any distance. The shadow pass draws
// the copy that keeps the outline, and leaves out a small caster (a bench, a sign) that shows
// only a few pixels big.
TEST_F(RenderModelAdapterTest, FarModelsDrawTheirCoarseCopiesAndTheShadowTheOneKeepingTheOutline) {
    // Puts one model into the scene, draws a frame and returns its counts. The camera stands at z
    // = -8, so 60 m ahead means z = 52. The object is destroyed and the world stepped again before
    // returning, so that the next case starts from the same scene.
    auto draw = [&](const std::string& model, float ahead, float height) {
        Object& thing = world.create_object("Thing");
        thing.transform().set_position({0, height, -8 + ahead});
        auto& look = thing.add_component<MeshRenderer>();
        look.set_model(model, {{0, 1, 0}, {2, 2, 2}});
        look.set_material(red);
        world.step();
        DrawList list;
        adapter->fill(world, list, 0);
        window->draw(list);
        RenderStats stats = window->renderer().stats();
        world.destroy(thing);
        world.step();
        return stats;
    };
    DrawList list;
    adapter->fill(world, list, 0);
    window->draw(list);
    // Counts for the scene without a model. Taking them off each case leaves the model's own
    // triangles, which holds only while the rest of the scene draws the same number every time.
    const RenderStats none = window->renderer().stats();
    struct Case {
        const char* model;
        float ahead;
        float height;        // of its foot (the camera is 3 m up)
        float detail;        // the camera's
        const char* drawn;   // the file whose triangles the view draws
        const char* shadow;  // the file the shadow pass draws, or none
    };
    // The second and third rows differ only in detail: 60 m is short of the 420 m switch at detail
    // 1, but past the 42 m one at 0.1. The shadow's copy stays the same in both, as it does not
    // follow the view's choice. The shops show that it need not be the first copy, and the raised
    // bench is close enough to be drawn whole.
    for (const Case& c :
         {Case{"flats_22x46", 10, 0, 1, "flats_22x46", "flats_22x46_lod1"},
          Case{"flats_22x46", 60, 0, 1, "flats_22x46_lod1", "flats_22x46_lod1"},
          Case{"flats_22x46", 60, 0, 0.1f, "flats_22x46_lod2", "flats_22x46_lod1"},
          Case{"flats_22x46", 600, 0, 1, "flats_22x46_lod2", nullptr},
          Case{"shops_22x22", 10, 0, 1, "shops_22x22", "shops_22x22_lod2"},
          Case{"sign", 60, 0, 1, "sign", nullptr}, Case{"bench", 1, 2.5f, 1, "bench", "bench_lod1"},
          Case{"bench", 30, 0, 1, "bench_lod1", nullptr}}) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.ahead) + " m ahead, detail " +
                     std::to_string(c.detail));
        camera->set_detail(c.detail);
        const RenderStats stats = draw(c.model, c.ahead, c.height);
        EXPECT_EQ(stats.triangles - none.triangles, triangles_of(c.drawn));
        // Shadow triangles have their own count, so a wrong copy in one pass cannot be hidden by
        // the other.
        EXPECT_EQ(stats.shadow_triangles - none.shadow_triangles,
                  c.shadow ? triangles_of(c.shadow) : 0);
    }
}

TEST(MaterialMapping, SkyAndSurfaceProperties) {
    Material sky("Skybox_Rain");
    sky.set_color("_Tint", {0.5f, 0.6f, 0.7f, 1});
    sky.set_float("_Rotation", 45);
    SkyParams params = sky_from_material(sky);
    // The clouds come from the material's name, as no property here sets them, while tint and
    // rotation are read from its properties.
    EXPECT_GE(params.clouds, 0.8f);
    EXPECT_EQ(params.tint, (Color{0.5f, 0.6f, 0.7f, 1}));
    EXPECT_EQ(params.rotation, 45);
    EXPECT_EQ(params.exposure, 1) << "no _Exposure: unchanged";

    Material lamp("Lamp");
    lamp.set_color("_EmissionColor", {1, 0.8f, 0.2f, 1});
    EXPECT_EQ(surface_from_material(lamp).emission, Color::black()) << "emission is off";
    // The colour alone gives no glow; this keyword switches it on, and the same colour then comes
    // through.
    lamp.enable_keyword("_EMISSION");
    EXPECT_EQ(surface_from_material(lamp).emission, (Color{1, 0.8f, 0.2f, 1}));
    EXPECT_EQ(surface_from_material(lamp).reflection, Color::black());
    // Reflection has no such switch: it is black until this colour is set.
    lamp.set_color("_ReflectColor", {0.3f, 0.3f, 0.3f, 1});
    EXPECT_EQ(surface_from_material(lamp).reflection, (Color{0.3f, 0.3f, 0.3f, 1}));
    lamp.main_texture_offset = {0.25f, 0};
    lamp.unlit = true;
    // The surface is a value made from the material at the time of the call, so it has to be asked
    // for again after the changes above.
    SurfaceMaterial s = surface_from_material(lamp);
    EXPECT_EQ(s.texture_offset, (Vec2{0.25f, 0}));
    EXPECT_TRUE(s.unlit);
}

}  // namespace
}  // namespace tg::gl
