#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/install.h"
#include "engine/recorder.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/tween.h"
#include "platform/world.h"

namespace tg::test {
namespace {

// Every hook of one frame, in a journal: the component notes its own hooks once per frame,
// the systems note their slots.
class FrameRecorder : public Component {
  public:
    explicit FrameRecorder(Journal& journal) : journal_(journal) {}

  protected:
    void start() override {
        note("start");
        invoke("Later", 0, [this] { note("delayed call"); });
        start_routine(wait_a_frame());
        tween::to<float>(
            world(), *this, [this] { return value_; }, [this](float v) { value_ = v; }, 1.0f, 1.0f)
            .on_complete([this] { note("tween done"); })
            .set_ease(Ease::Linear);
    }
    void fixed_update() override { note("fixed_update"); }
    void on_trigger_enter(Collider&) override { note("trigger enter"); }
    void update() override { note("update"); }
    void late_update() override { note("late_update"); }
    void on_became_visible() override { note("became visible"); }
    void on_destroy() override { note("destroy"); }

  private:
    Routine wait_a_frame() {
        note("routine begins");
        co_await next_frame();
        note("routine resumes");
    }
    void note(const char* what) {
        if (!once_per_frame_ || journal_.empty() || journal_.back() != what)
            journal_.push_back(what);
    }
    Journal& journal_;
    float value_ = 0;
    bool once_per_frame_ = true;
};

struct InputNote : System {
    static constexpr SystemSlot kSlot = SystemSlot::input;
    explicit InputNote(Journal& j) : journal(j) {}
    void begin_frame(World&) override { journal.push_back("platform events"); }
    Journal& journal;
};
struct PhysicsNote : System {
    static constexpr SystemSlot kSlot = SystemSlot::physics;
    explicit PhysicsNote(Journal& j) : journal(j) {}
    void physics_step(World&, float) override { journal.push_back("physics step"); }
    Journal& journal;
};
struct TweenNote : System {
    static constexpr SystemSlot kSlot = SystemSlot::tweens;
    explicit TweenNote(Journal& j) : journal(j) {}
    void advance_tweens(World&) override { journal.push_back("tweens"); }
    Journal& journal;
};
struct PrefsNote : System {
    static constexpr SystemSlot kSlot = SystemSlot::prefs;
    explicit PrefsNote(Journal& j) : journal(j) {}
    void end_frame(World& world) override {
        if (!world.prefs().dirty()) return;
        world.prefs().mark_clean();
        journal.push_back("prefs flush");
    }
    Journal& journal;
};

// A camera looking at a trigger box, and a recorder on a body that starts inside it, so that
// the first frame has a fixed step with a trigger, and ends with the recorder seen. The
// recording systems are added after the engine's own parts, so each notes its phase once the
// engine's part of that slot has run (the trigger comes from the physics engine's step).
class FrameOrder : public ::testing::Test {
  protected:
    FrameOrder() {
        install_engine(world);
        world.device().set_target_frame_rate(30);
        // Added in the reverse of the frame's order, yet each runs in its slot.
        world.add_system<PrefsNote>(journal);
        world.add_system<TweenNote>(journal);
        world.add_system<PhysicsNote>(journal);
        world.add_system<InputNote>(journal);
    }

    // Returns the truck that carries the recorder.
    Object& build_road() {
        world.create_object("Camera").add_component<Camera>().set_far_clip(100);
        Object& zone = world.create_object("Zone");
        zone.transform().set_position({0, 0, 10});
        zone.add_component<BoxCollider>().set_trigger(true);
        Object& truck = world.create_object("Truck");
        truck.transform().set_position({0, 0, 10});
        truck.add_component<Rigidbody>().set_kinematic(true);
        truck.add_component<BoxCollider>();
        truck.add_component<MeshRenderer>();
        truck.add_component<FrameRecorder>(journal);
        return truck;
    }

    // Declared first so that it outlives the world, whose objects note their destruction in it.
    Journal journal;
    World world;
};

TEST_F(FrameOrder, OneFrameRunsEveryPhaseInItsPlace) {
    Object& truck = build_road();
    world.prefs().set_int("Score", 100);
    world.step(1.0 / 30);  // one fixed step of 0.02 s is owed; not started: no fixed_update yet
    EXPECT_EQ(journal, (Journal{"platform events", "trigger enter", "physics step", "start",
                                "routine begins", "update", "delayed call", "tweens", "late_update",
                                "became visible", "prefs flush"}));

    journal.clear();
    world.destroy(truck);
    world.step(1.0 / 30);  // two fixed steps are owed now
    EXPECT_EQ(journal, (Journal{"platform events", "fixed_update", "physics step", "fixed_update",
                                "physics step", "update", "routine resumes", "tweens",
                                "late_update", "destroy"}));

    journal.clear();
    world.step(1.0 / 30);
    EXPECT_EQ(journal, (Journal{"platform events", "physics step", "physics step", "tweens"}))
        << "a destroyed recorder hears nothing more, its tween and routine included";
}

TEST_F(FrameOrder, ASceneLoadBuildsAtTheEndOfTheFrameAndStartsInTheNext) {
    world.scenes().add(1, "Road", [&](World&) {
        journal.push_back("scene built");
        build_road();
    });
    world.scenes().load(1);
    world.step(1.0 / 30);
    // The scene is built before the frame's render pass, which already sees it.
    EXPECT_EQ(journal, (Journal{"platform events", "physics step", "tweens", "scene built",
                                "became visible"}));

    journal.clear();
    world.step(1.0 / 30);
    EXPECT_EQ(journal,
              (Journal{"platform events", "trigger enter", "physics step", "physics step", "start",
                       "routine begins", "update", "delayed call", "tweens", "late_update"}));
}

}  // namespace
}  // namespace tg::test
