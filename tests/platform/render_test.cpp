/*
 * Checks what cameras see, along with line bounds, particle counts and light tweens. Visibility is
 * worked out at the end of a frame, so VisibilityTest places a box, steps the world once and then
 * reads the result, while VisibilityLog records the callbacks sent to the box's object.
 * CountingRenderer shows which renderers are measured at all, by counting the requests for their
 * box. The remaining tests run at 10 frames a second where time matters, so that frame counts give
 * exact times.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render.h"
#include "platform/tween_render.h"
#include "platform/world.h"

namespace tg {
namespace {

// Records the visibility callbacks its object receives.
class VisibilityLog : public Component {
  public:
    // Kept in order of arrival, so a test can compare the whole sequence and catch a repeated
    // event.
    std::vector<std::string> calls;
    void on_became_visible() override { calls.push_back("visible"); }
    void on_became_invisible() override { calls.push_back("invisible"); }
};

class VisibilityTest : public ::testing::Test {
  protected:
    VisibilityTest() {
        camera = &world.create_object("Camera").add_component<Camera>();
        camera->set_far_clip(100);
        Object& box = world.create_object("Box");
        renderer = &box.add_component<MeshRenderer>();
        log = &box.add_component<VisibilityLog>();
        place(0, 0, 10);
    }
    void place(float x, float y, float z) { renderer->transform().set_position({x, y, z}); }
    // Steps exactly one frame, so each call is also one chance for a visibility event.
    bool seen_after_frame() {
        world.step();
        return renderer->is_visible();
    }

    World world;
    Camera* camera = nullptr;
    MeshRenderer* renderer = nullptr;
    VisibilityLog* log = nullptr;
};

TEST_F(VisibilityTest, FrustumDecidesAndEachChangeRaisesOneEvent) {
    EXPECT_FALSE(renderer->is_visible());  // nothing measured before the first frame
    EXPECT_TRUE(seen_after_frame());
    EXPECT_TRUE(seen_after_frame());
    place(0, 0, -10);  // behind the camera
    EXPECT_FALSE(seen_after_frame());
    place(0, 0, 150);  // beyond the far clip
    EXPECT_FALSE(seen_after_frame());
    // The box is 1 m deep and spans 99.3 to 100.3, so the far clip at 100 cuts through it.
    place(0, 0, 99.8f);  // partly inside the far clip
    EXPECT_TRUE(seen_after_frame());
    // Six frames but three events: staying visible, or moving from one unseen place to another,
    // raises nothing.
    EXPECT_EQ(log->calls, (std::vector<std::string>{"visible", "invisible", "visible"}));
}

TEST_F(VisibilityTest, AnUntrackedRendererIsNeverMeasuredAndRaisesNothing) {
    renderer->set_visibility_tracked(false);
    EXPECT_FALSE(seen_after_frame());  // in full view
    renderer->set_visibility_tracked(true);
    EXPECT_TRUE(seen_after_frame());
    // Tracking ends while the box is in view. The renderer then reads as not visible, yet no
    // "invisible" call is sent.
    renderer->set_visibility_tracked(false);
    EXPECT_FALSE(seen_after_frame());
    EXPECT_EQ(log->calls, (std::vector<std::string>{"visible"}));
}

// A renderer that counts how often its box is asked for (each visibility test asks).
class CountingRenderer : public MeshRenderer {
  public:
    // Mutable because local_bounds() is const and still has to count.
    mutable int boxes_asked = 0;
    Bounds local_bounds() const override {
        ++boxes_asked;
        return MeshRenderer::local_bounds();
    }
};

class Idle : public Component {};  // answers no visibility call
// Overrides nothing itself, so the search for listeners has to recognise handlers taken over from
// a base class.
class InheritedLog : public VisibilityLog {};

TEST(VisibilityListeners, OnlyRenderersSomethingListensToAreMeasured) {
    World world;
    world.create_object("Camera").add_component<Camera>();
    auto renderer_at = [&](float z) -> CountingRenderer& {
        Object& o = world.create_object("Thing");
        o.transform().set_position({0, 0, z});
        return o.add_component<CountingRenderer>();
    };
    // Three renderers at the same place, all in view. They differ only in their company: a
    // component without visibility calls, one with inherited calls, and none.
    CountingRenderer& unheard = renderer_at(10);
    unheard.object().add_component<Idle>();
    CountingRenderer& heard = renderer_at(10);
    auto& log = heard.object().add_component<InheritedLog>();
    CountingRenderer& read_later = renderer_at(10);
    world.run_frames(3);
    EXPECT_EQ(unheard.boxes_asked, 0);
    EXPECT_EQ(read_later.boxes_asked, 0);
    EXPECT_GT(heard.boxes_asked, 0);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"visible"}));  // through its base class

    // Read for the first time: measured at once, and at every end of frame from then on.
    EXPECT_TRUE(read_later.is_visible());
    // Moved behind the camera after the first read; the false below shows that the frame's end
    // measured it again.
    read_later.transform().set_position({0, 0, -10});
    world.step();
    EXPECT_FALSE(read_later.is_visible());
    EXPECT_EQ(unheard.boxes_asked, 0);
}

TEST_F(VisibilityTest, FieldOfViewAndAspectBoundTheSides) {
    // 60 degrees vertically: at 10 m the view reaches tan(30) * 10 = 5.77 m up.
    place(0, 7, 10);  // its lower face at 6.5, above the view even at its far side
    EXPECT_FALSE(seen_after_frame());
    // The lower face is now at 5.0, inside the 5.77 m.
    place(0, 5.5f, 10);
    EXPECT_TRUE(seen_after_frame());
    // 16:9 headless screen: 5.77 * 16 / 9 = 10.3 m to the side.
    place(10.5f, 0, 10);
    // The near side of the box is at 10.0, within the 10.3 m.
    EXPECT_TRUE(seen_after_frame());
    place(11.5f, 0, 10);
    // The near side is at 11.0, while even at the box's far face, 10.5 m out, the view reaches
    // only 10.8 m.
    EXPECT_FALSE(seen_after_frame());
    camera->set_field_of_view(140);  // the minimap's wide view
    // At 140 degrees the view reaches tan(70) * 10 * 16 / 9, about 49 m to the side.
    EXPECT_TRUE(seen_after_frame());
}

TEST_F(VisibilityTest, TurningTheCameraAway) {
    EXPECT_TRUE(seen_after_frame());
    camera->transform().set_euler_angles({0, 180, 0});
    EXPECT_FALSE(seen_after_frame());
    camera->transform().set_euler_angles({0, 150, 0});
    // The box is put 10 m along the camera's own forward, so it is seen only if the view turns
    // with the camera.
    Vec3 ahead = camera->transform().forward() * 10;
    place(ahead.x, ahead.y, ahead.z);
    EXPECT_TRUE(seen_after_frame());
}

TEST_F(VisibilityTest, OnlyEnabledCamerasInActiveObjectsOnMatchingLayersCount) {
    EXPECT_TRUE(seen_after_frame());
    // Each switch is turned off alone and back on before the next, so every false has a single
    // cause.
    camera->set_enabled(false);
    EXPECT_FALSE(seen_after_frame());
    camera->set_enabled(true);
    camera->object().set_active(false);
    EXPECT_FALSE(seen_after_frame());
    camera->object().set_active(true);
    renderer->object().set_layer(8);
    // Clears only bit 8, the layer the box has just been given.
    camera->set_culling_mask(~(1u << 8));
    EXPECT_FALSE(seen_after_frame());
    camera->set_culling_mask(~0u);
    renderer->set_enabled(false);
    EXPECT_FALSE(seen_after_frame());

    // A second camera sees what the first does not.
    renderer->set_enabled(true);
    // Behind the first camera but in front of the second, which faces -z. One camera that sees the
    // box is enough.
    place(0, 0, -10);
    auto& back = world.create_object("Back").add_component<Camera>();
    back.transform().set_euler_angles({0, 180, 0});
    EXPECT_TRUE(seen_after_frame());
}

TEST_F(VisibilityTest, OrthographicViewAndScaledBounds) {
    camera->set_orthographic(true);
    camera->set_orthographic_size(2);
    place(0, 2.4f, 10);
    EXPECT_TRUE(seen_after_frame());  // the box's lower half reaches 1.9
    place(0, 2.6f, 10);
    // The lower face is at 2.1, just above the view's half height of 2.
    EXPECT_FALSE(seen_after_frame());
    renderer->transform().set_local_scale({1, 2, 1});
    EXPECT_TRUE(seen_after_frame());  // now 2 m tall, reaching down to 1.6
}

TEST(LineRendererTest, PointsAndBounds) {
    World world;
    auto& line = world.create_object("Route").add_component<LineRenderer>();
    line.set_position_count(3);
    line.set_position(0, {0, 1, 0});
    line.set_position(2, {10, 1, 20});
    // Valid indices are 0 to 2. This point must be logged and dropped; if stored, it would stretch
    // the bounds checked below.
    line.set_position(3, {99, 99, 99});
    EXPECT_TRUE(world.log().contains("point 3 of a line of 3 points"));
    // A negative count is refused and the three points stay.
    line.set_position_count(-1);
    EXPECT_EQ(line.position_count(), 3);
    Bounds b = line.bounds();
    // The box reaches 0.1 beyond the points: 20 becomes 20.1 at the far end and 0 becomes -0.1 at
    // the near one.
    EXPECT_NEAR(b.max().z, 20.1f, 1e-4f);
    EXPECT_NEAR(b.min().x, -0.1f, 1e-4f);
}

TEST(ParticleSystemTest, EmitsAtItsRateUpToItsMaximumAndStops) {
    World world;
    world.device().set_target_frame_rate(10);
    // A pointer, because the component is created inside the build scope and used after it closes.
    ParticleSystem* built = nullptr;
    {
        World::BuildScope scope(world);  // authored values are set before it wakes
        built = &world.create_object("Rain").add_component<ParticleSystem>();
        built->set_play_on_awake(false);
    }
    ParticleSystem& particles = *built;
    Object& rain = particles.object();
    world.step();
    EXPECT_FALSE(particles.is_playing());
    particles.set_max_particles(150);
    // At 10 frames a second this is 7.5 particles a frame, so fractions have to carry over to
    // reach 75 after ten frames.
    particles.emission().rate_over_time = 75;
    particles.play();
    for (int i = 0; i < 10; ++i) world.step();
    EXPECT_NEAR(static_cast<double>(particles.particles().size()), 75, 1);
    for (int i = 0; i < 20; ++i) world.step();
    // Thirty frames at this rate would make 225 particles, so the maximum of 150 has taken hold.
    EXPECT_EQ(particles.particles().size(), 150u);
    particles.stop();
    // Stopping removes the living particles at once, without waiting for another frame.
    EXPECT_TRUE(particles.particles().empty());

    rain.set_active(false);  // play on awake replays when the object comes back
    particles.set_play_on_awake(true);
    rain.set_active(true);
    EXPECT_TRUE(particles.is_playing());
}

TEST(RenderTweens, LightAndAmbientColour) {
    World world;
    world.device().set_target_frame_rate(10);
    auto& lamp = world.create_object("Lamp").add_component<Light>();
    lamp.set_intensity(0);
    RenderSettings::of(world).ambient_light = Color::black();
    tween::intensity(lamp, 2, 1).set_ease(Ease::Linear);
    tween::color(lamp, Color{1, 0, 0, 1}, 1).set_ease(Ease::Linear);
    // Lasts 0.01 s, less than one frame of 0.1 s, so it has to land exactly on its target in one
    // go.
    tween::ambient_color(world, Color{0.2f, 0.2f, 0.4f, 1}, 0.01f);
    for (int i = 0; i < 5; ++i) world.step();
    // Five frames are 0.5 s, half of each one-second tween: intensity is halfway from 0 to 2, and
    // green halfway from 1 to 0.
    EXPECT_NEAR(lamp.intensity(), 1, 1e-4f);
    EXPECT_NEAR(lamp.color().g, 0.5f, 1e-4f);
    EXPECT_NEAR(RenderSettings::of(world).ambient_light.b, 0.4f, 1e-6f);
}

}  // namespace
}  // namespace tg
