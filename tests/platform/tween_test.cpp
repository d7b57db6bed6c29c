/*
 * Steps a world by hand and reads the box's local position or angles after a counted number of
 * frames, to check how tweens time, ease, loop and end. The easing formulas are checked first by
 * direct calls, with no world. The other tests share a fixture running at 10 frames per second, so
 * frame counts turn straight into seconds and expected values can be worked out on paper. Refused
 * options show up in the world's log, and callbacks in variables the test captures by reference.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tween.h"
#include "platform/world.h"

namespace tg {
namespace {

// Absolute, since some expected values are 0, and far coarser than the six decimals of the table
// below.
constexpr float kTol = 1e-3f;

// Eased values at a quarter, half and three quarters, from the textbook formulas.
struct EaseCase {
    Ease ease;
    // The ends need no columns: the test holds each ease to 0 at 0 and 1 at 1.
    float quarter, half, three_quarters;
};
// For example, InQuad at a quarter is 0.25 * 0.25 = 0.0625, and OutQuad is 1 - 0.75 * 0.75 =
// 0.4375. Some Back and Elastic values lie outside 0 to 1, such as OutBack's 1.087697 at half, so
// clamping the result would fail here. An ease without a row is not checked.
const EaseCase kEaseCases[] = {
    {Ease::Linear, 0.250000f, 0.500000f, 0.750000f},
    {Ease::InSine, 0.076120f, 0.292893f, 0.617317f},
    {Ease::OutSine, 0.382683f, 0.707107f, 0.923880f},
    {Ease::InOutSine, 0.146447f, 0.500000f, 0.853553f},
    {Ease::InQuad, 0.062500f, 0.250000f, 0.562500f},
    {Ease::OutQuad, 0.437500f, 0.750000f, 0.937500f},
    {Ease::InOutQuad, 0.125000f, 0.500000f, 0.875000f},
    {Ease::InCubic, 0.015625f, 0.125000f, 0.421875f},
    {Ease::OutCubic, 0.578125f, 0.875000f, 0.984375f},
    {Ease::InOutCubic, 0.062500f, 0.500000f, 0.937500f},
    {Ease::InQuart, 0.003906f, 0.062500f, 0.316406f},
    {Ease::OutQuart, 0.683594f, 0.937500f, 0.996094f},
    {Ease::InOutQuart, 0.031250f, 0.500000f, 0.968750f},
    {Ease::InQuint, 0.000977f, 0.031250f, 0.237305f},
    {Ease::OutQuint, 0.762695f, 0.968750f, 0.999023f},
    {Ease::InOutQuint, 0.015625f, 0.500000f, 0.984375f},
    {Ease::InExpo, 0.005524f, 0.031250f, 0.176777f},
    {Ease::OutExpo, 0.823223f, 0.968750f, 0.994476f},
    {Ease::InOutExpo, 0.015625f, 0.500000f, 0.984375f},
    {Ease::InCirc, 0.031754f, 0.133975f, 0.338562f},
    {Ease::OutCirc, 0.661438f, 0.866025f, 0.968246f},
    {Ease::InOutCirc, 0.066987f, 0.500000f, 0.933013f},
    {Ease::InBack, -0.064137f, -0.087698f, 0.182590f},
    {Ease::OutBack, 0.817410f, 1.087697f, 1.064137f},
    {Ease::InOutBack, -0.099682f, 0.500000f, 1.099682f},
    {Ease::InElastic, -0.005524f, -0.015625f, 0.088388f},
    {Ease::OutElastic, 0.911612f, 1.015625f, 1.005524f},
    {Ease::InOutElastic, 0.011969f, 0.500000f, 0.988031f},
    {Ease::InBounce, 0.027344f, 0.234375f, 0.527344f},
    {Ease::OutBounce, 0.472656f, 0.765625f, 0.972656f},
    {Ease::InOutBounce, 0.117188f, 0.500000f, 0.882812f},
};

TEST(Easing, EachEaseMatchesItsFormula) {
    for (const EaseCase& c : kEaseCases) {
        // Names the ease in a failure, as the rows share the same assertion lines.
        SCOPED_TRACE(to_string(c.ease));
        EXPECT_NEAR(evaluate_ease(c.ease, 0), 0, kTol);
        EXPECT_NEAR(evaluate_ease(c.ease, 0.25f), c.quarter, kTol);
        EXPECT_NEAR(evaluate_ease(c.ease, 0.5f), c.half, kTol);
        EXPECT_NEAR(evaluate_ease(c.ease, 0.75f), c.three_quarters, kTol);
        EXPECT_NEAR(evaluate_ease(c.ease, 1), 1, kTol);
    }
}

// A world at 10 frames per second, so that 0.1 s is one frame.
class TweenTest : public ::testing::Test {
  protected:
    void SetUp() override { world.device().set_target_frame_rate(10); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step();
    }
    float x() const { return box.transform().local_position().x; }
    // Linear replaces the library's default ease, so progress is proportional to time: 10 units in
    // 1 s is 1 unit a frame.
    Tween move_x(float to, float duration) {
        return tween::local_move(box.transform(), {to, 0, 0}, duration).set_ease(Ease::Linear);
    }

    // Must stay above `box`: members are initialised in declaration order, and `box` is created
    // from this world.
    World world;
    Object& box = world.create_object("Box");
};

TEST_F(TweenTest, RunsItsDurationFromTheNextFrameThenCompletesOnce) {
    // One list for both callbacks checks their order and their number together.
    std::vector<std::string> calls;
    Tween t = move_x(10, 1).on_complete([&] { calls.push_back("complete"); }).on_kill([&] {
        calls.push_back("kill");
    });
    EXPECT_FLOAT_EQ(x(), 0);  // the start value is read when it starts
    // Made between frames, the tween counts this whole frame: 0.1 s of 1 s moves x to 1.
    frames(1);
    EXPECT_NEAR(x(), 1, kTol);
    frames(4);
    EXPECT_NEAR(x(), 5, kTol);
    EXPECT_TRUE(t.active());
    frames(5);
    EXPECT_FLOAT_EQ(x(), 10);
    EXPECT_FALSE(t.active());
    // Frames past the end, so that a repeated callback would add an entry to the list.
    frames(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"complete", "kill"}));
}

// Like a routine's wait: made in frame 1, a 0.5 s tween ends at the frame 0.5 s later.
TEST_F(TweenTest, ATweenMadeDuringAFrameStartsCountingOnTheNext) {
    struct Starter : Component {
        // Runs inside the first step, so the tween is made in the middle of a frame.
        void start() override {
            tween::local_move(transform(), {10, 0, 0}, 0.5f).set_ease(Ease::Linear);
        }
    };
    box.add_component<Starter>();
    frames(1);
    EXPECT_FLOAT_EQ(x(), 0);
    // Frames 2 to 5 give 0.4 s of 0.5 s, so x is 10 * 0.8 = 8. Had the first frame counted, x
    // would already be 10.
    frames(4);
    EXPECT_NEAR(x(), 8, kTol);
    frames(1);
    EXPECT_FLOAT_EQ(x(), 10);
}

TEST_F(TweenTest, LibraryDefaultEaseIsOutQuad) {
    // No ease is set, so the default applies: OutQuad at half is 1 - 0.5 * 0.5 = 0.75, which gives
    // 6 where Linear would give 4.
    tween::local_move(box.transform(), {8, 0, 0}, 1);
    frames(5);
    EXPECT_NEAR(x(), 8 * 0.75f, kTol);
}

TEST_F(TweenTest, ShortestWayAcrossHalfATurn) {
    box.transform().set_local_euler_angles({0, 170, 0});
    tween::local_rotate(box.transform(), {0, -170, 0}, 1).set_ease(Ease::Linear);
    frames(5);  // halfway: 20 degrees of turn through 180, never back through 0
    EXPECT_NEAR(box.transform().local_euler_angles().y, 180, 0.05f);
    frames(5);
    // The target of -170 reads back as -170 + 360 = 190.
    EXPECT_NEAR(box.transform().local_euler_angles().y, 190, 0.05f);
}

TEST_F(TweenTest, BeyondFullTurnKeepsTheTurns) {
    // This mode takes the number as given: half of 450 is 225. The shortest way would go only to
    // 90 and stand at 45 by then.
    tween::local_rotate(box.transform(), {0, 0, 450}, 1, RotateMode::FastBeyond360)
        .set_ease(Ease::Linear);
    frames(5);
    EXPECT_NEAR(box.transform().local_euler_angles().z, 225, 0.05f);
    frames(5);
    // 450 reads back without its full turn, as 90.
    EXPECT_NEAR(box.transform().local_euler_angles().z, 90, 0.05f);
}

TEST_F(TweenTest, YoyoLoopsRunBackAndEndWhereTheLastLoopEnds) {
    move_x(10, 1).set_loops(2, LoopType::Yoyo);
    frames(5);
    EXPECT_NEAR(x(), 5, kTol);
    frames(7);  // 1.2 s: 0.2 s into the backward run
    EXPECT_NEAR(x(), 8, kTol);
    // 20 frames end the second loop, which ran backward, so x rests at the start value and not at
    // 10.
    frames(8);
    EXPECT_NEAR(x(), 0, kTol);

    Tween restart = move_x(10, 1).set_loops(3, LoopType::Restart);
    frames(12);  // 1.2 s: second run from the start again
    EXPECT_NEAR(x(), 2, kTol);
    // 32 frames in all, two more than the three loops need. Restart loops run forward, so x ends
    // on the target.
    frames(20);
    EXPECT_FALSE(restart.active());
    EXPECT_NEAR(x(), 10, kTol);
}

// A wiper arm: +90 about local Z and back, forever, sped up while it runs.
TEST_F(TweenTest, RelativeAxisSweepLoopsForeverAndSpeedsUp) {
    Tween sweep = tween::local_rotate(box.transform(), {0, 0, 90}, 1, RotateMode::LocalAxisAdd)
                      .set_ease(Ease::Linear)
                      .set_loops(-1, LoopType::Yoyo);
    frames(5);  // 0.5 s
    EXPECT_NEAR(box.transform().local_euler_angles().z, 45, 0.05f);
    frames(10);  // 1.5 s: on the way back
    EXPECT_NEAR(box.transform().local_euler_angles().z, 45, 0.05f);
    // Each 0.1 s frame now advances the sweep by 0.2 s: 1.5 + 2 * 0.2 = 1.9 s. That leaves 0.1 s
    // of the way back, so the angle is 90 * 0.1 = 9.
    sweep.set_time_scale(2);
    frames(2);  // 1.9 s
    EXPECT_NEAR(box.transform().local_euler_angles().z, 9, 0.05f);
    // Another 20 s of tween time, or 20 loops, without ending.
    frames(100);
    EXPECT_TRUE(sweep.active());
}

TEST_F(TweenTest, IgnoringTheTimeScaleRunsWhilePaused) {
    Object& other = world.create_object("Other");
    // Frames still step at scale 0, but scaled time stands still.
    world.time().set_time_scale(0);
    Tween real = move_x(10, 1).set_ignore_time_scale();
    tween::local_move(other.transform(), {10, 0, 0}, 1);
    frames(5);
    EXPECT_NEAR(x(), 5, kTol);
    EXPECT_FLOAT_EQ(other.transform().local_position().x, 0);

    // The library-wide default applies to tweens made while it is set.
    Tweens::of(world).set_default_ignore_time_scale(true);
    Tween counted = tween::local_move(other.transform(), {10, 0, 0}, 1);
    // Put back before a frame runs: the tween keeps the setting it was made with, or it would
    // stand still below.
    Tweens::of(world).set_default_ignore_time_scale(false);
    frames(12);
    EXPECT_FALSE(counted.active());
    EXPECT_FLOAT_EQ(other.transform().local_position().x, 10);
}

TEST_F(TweenTest, KillWithAndWithoutCompleting) {
    int completes = 0, kills = 0;
    // The callbacks capture both counters by reference, so the two tweens below add to the same
    // totals.
    auto counting = [&](Tween t) {
        return t.on_complete([&] { ++completes; }).on_kill([&] { ++kills; });
    };
    Tween stopped = counting(move_x(10, 1));
    frames(4);
    // A plain kill leaves x where it is and runs on_kill, but not on_complete.
    stopped.kill();
    EXPECT_NEAR(x(), 4, kTol);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(kills, 1);
    frames(5);
    EXPECT_NEAR(x(), 4, kTol);

    Tween finished = counting(move_x(20, 1));
    frames(2);
    // Only 0.2 s in, yet x jumps to the end value at once, without a step, and both callbacks run.
    finished.kill(true);
    EXPECT_FLOAT_EQ(x(), 20);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(kills, 2);
    finished.kill(true);  // a finished handle does nothing
    EXPECT_EQ(kills, 2);
}

TEST_F(TweenTest, KillEveryTweenOfATarget) {
    Object& other = world.create_object("Other");
    tween::local_move(box.transform(), {10, 0, 0}, 1);
    // Scale is another value of the same transform, so it counts as the second tween killed below.
    tween::scale(box.transform(), 3, 1);
    Tween untouched = tween::local_move(other.transform(), {10, 0, 0}, 1);
    frames(2);
    EXPECT_EQ(tween::kill(box.transform()), 2);
    EXPECT_EQ(Tweens::of(world).count_of(&box.transform()), 0);
    EXPECT_TRUE(untouched.active());
}

TEST_F(TweenTest, DestroyedTargetKillsItsTweenWithoutCallbacks) {
    Object& doomed = world.create_object("Doomed");
    // One flag serves both callbacks, since neither may run; an explicit kill would run on_kill.
    bool called = false;
    Tween t = tween::local_move(doomed.transform(), {10, 0, 0}, 1)
                  .on_complete([&] { called = true; })
                  .on_kill([&] { called = true; });
    frames(2);
    world.destroy(doomed);
    frames(1);  // destroyed at the end of this frame
    // Longer than the tween's 1 s, so one still running would complete and set the flag.
    frames(20);
    EXPECT_FALSE(t.active());
    EXPECT_FALSE(called);
    t.kill(true);  // safe on a dead target
    EXPECT_FALSE(called);
}

TEST_F(TweenTest, AssetTargetLivesAsLongAsTheAsset) {
    auto material = std::make_shared<Material>("Paint");
    Tween t =
        tween::color(world, material, "_ReflectColor", Color{0, 0, 1, 1}, 1).set_ease(Ease::Linear);
    frames(5);
    EXPECT_NEAR(material->get_color("_ReflectColor").b, 0.5f, kTol);
    // Drops the test's reference at 0.5 s of 1 s. If the tween kept the material alive, it would
    // still be active a frame later.
    material.reset();
    frames(1);
    EXPECT_FALSE(t.active());
}

TEST_F(TweenTest, LaterTweenOfTheSameValueWins) {
    move_x(10, 1);
    move_x(-10, 1);
    frames(5);
    // The wide tolerance leaves room for the second tween to read its start after the first has
    // moved x to 1: half way from 1 to -10 is -4.5.
    EXPECT_NEAR(x(), -5, 0.6f);
}

TEST_F(TweenTest, DelayFromAndSnapping) {
    Tween t = move_x(10, 1).from(4.0f);
    EXPECT_FLOAT_EQ(x(), 0);  // a float start for a three-number tween is refused
    EXPECT_TRUE(world.log().contains("start value"));
    // Ended so that it does not compete with the next tween for the same value.
    t.kill();

    // The delay ends midway between two frames, so small rounding in the summed time cannot move
    // the start by a whole frame.
    move_x(9, 1).from(Vec3{4, 0, 0}).set_delay(0.45f).set_snapping();
    EXPECT_FLOAT_EQ(x(), 4);  // applied at once
    frames(5);                // 0.05 s into the run: 4.25, snapped
    EXPECT_FLOAT_EQ(x(), 4);
    frames(2);  // 0.25 s: 5.25, snapped
    EXPECT_FLOAT_EQ(x(), 5);
}

TEST_F(TweenTest, CapacityGrowsWithAWarning) {
    Tweens& tweens = Tweens::of(world);
    tweens.set_capacity(500, 50);
    EXPECT_EQ(tweens.tweener_capacity(), 500u);
    EXPECT_EQ(tweens.sequence_capacity(), 50u);
    // One more than the capacity. The extra tween must be kept, not dropped, so the count below is
    // 501.
    for (int i = 0; i < 501; ++i) move_x(1, 1);
    EXPECT_TRUE(world.log().contains("the pool grows"));
    EXPECT_EQ(tweens.active_count(), 501u);
}

TEST_F(TweenTest, BadOptionsAreRefusedWithAMessage) {
    // A refused option does not void the tween: the duration becomes 0 and the time scale stays 1.
    Tween t = move_x(10, -1).set_time_scale(-2);
    EXPECT_TRUE(world.log().contains("duration"));
    EXPECT_TRUE(world.log().contains("time scale"));
    EXPECT_FLOAT_EQ(t.time_scale(), 1);
    frames(2);
    EXPECT_FLOAT_EQ(x(), 10);  // a zero-length tween ends at its first frame
}

TEST_F(TweenTest, CallbacksMayStartAndKillTweens) {
    Tween second;
    Tween first = move_x(5, 0.2f).on_complete([&] {
        // Runs while the world is stepping, so tweens are added and removed in the middle of the
        // library's own update.
        second = move_x(0, 0.2f).set_loops(-1);
        Tweens::of(world).kill_all(&box.transform(), true);  // kills `second` again at once
    });
    frames(5);
    EXPECT_FALSE(first.active());
    EXPECT_FALSE(second.active());
    // The first tween left x at 5, so 0 shows that the endless one was taken to its target when
    // killed.
    EXPECT_NEAR(x(), 0, kTol);
}

TEST_F(TweenTest, GetterSetterTweenOfAnInt) {
    struct Quality : Component {
        int level = 1;
    };
    auto& q = box.add_component<Quality>();
    // The getter supplies the start, 1, and the setter receives whole numbers. InOutSine is 0.5 at
    // half time, so the level is then 1 + 2 * 0.5 = 2.
    tween::to<int>(
        world, q, [&] { return q.level; }, [&](int v) { q.level = v; }, 3, 1)
        .set_ease(Ease::InOutSine);
    frames(5);
    EXPECT_EQ(q.level, 2);
    frames(6);
    EXPECT_EQ(q.level, 3);
}

}  // namespace
}  // namespace tg
