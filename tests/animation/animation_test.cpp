/*
 * Checks clip sampling, animator states and cutscene timelines by stepping a small world in fixed
 * frames and reading back positions, states and log lines. Many cases share one clip that moves 10
 * units in 2 s, so x is five times the clip time and an expected position can be worked out by
 * hand. The two fixtures build their objects and component inside a build scope; the tests then
 * steer the component with triggers, play, seek or by switching it off and on. Triggers and cues
 * take effect in a frame, so a step has to come between the request and the check.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/world.h"
#include "support/quiet_world.h"

namespace tg {
namespace {

// A world whose log is kept (for the checks) but not printed.
using test::QuietWorld;

constexpr float kTol = 1e-3f;

void expect_near(Vec3 a, Vec3 b, float tol = kTol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

constexpr double kFrame = 0.05;

// Frames of 0.05 s for `seconds` (a frame never counts more than a third of a second).
void run_for(World& world, float seconds) {
    // The quotient is rounded, not cut off, so a value just under a whole number does not lose a
    // frame. For example, 0.75 s gives 15 frames.
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i) world.step(kFrame);
}

// A clip that slides its object from x = 0 to x = 10 in 2 s.
std::shared_ptr<AnimationClip> slide(std::string name, AnimationWrap wrap = AnimationWrap::Once,
                                     Ease ease = Ease::Linear) {
    auto clip = std::make_shared<AnimationClip>(std::move(name), wrap);
    // The empty path means the object the clip is applied to. The ease sits on the first key
    // because a key's ease shapes the stretch from it to the next key.
    clip->add_position("", {{0, {0, 0, 0}, ease}, {2, {10, 0, 0}}});
    return clip;
}

// ---- clips ------------------------------------------------------------------------------

TEST(AnimationClip, SamplesLinearEasedLoopedAndHeldKeys) {
    Vec3Key a{0, {0, 0, 0}}, b{2, {10, 0, 0}};
    struct Case {
        const char* what;
        Ease ease;
        AnimationWrap wrap;
        // Clip time, which may lie outside the 0 to 2 s covered by the keys: before the start the
        // first key holds, and past the end the wrap mode decides.
        float t;
        // Expected position. The eased case is a quarter of the way through, so (1 - cos(45°)) / 2
        // = 0.146447 of the 10 units. The looped case wraps 2.5 s to 0.5 s, which is 2.5 units.
        float x;
    } cases[] = {
        {"linear midpoint", Ease::Linear, AnimationWrap::Once, 1.0f, 5.0f},
        {"eased quarter", Ease::InOutSine, AnimationWrap::Once, 0.5f, 1.46447f},
        {"before the first key", Ease::Linear, AnimationWrap::Once, -1.0f, 0.0f},
        {"once holds the end", Ease::Linear, AnimationWrap::Once, 7.0f, 10.0f},
        {"loop starts over", Ease::Linear, AnimationWrap::Loop, 2.5f, 2.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AnimationClip clip("c", c.wrap);
        // Only the first key's ease matters here, since it governs the single stretch between the
        // two keys.
        a.ease = c.ease;
        clip.add_position("", {a, b});
        QuietWorld world;
        Object& o = world.create_object("o");
        clip.apply(o.transform(), c.t);
        EXPECT_NEAR(o.transform().local_position().x, c.x, 1e-3f);
    }
}

TEST(AnimationClip, SortsKeysRefusesBrokenOnesAndAnimatesChildrenByPath) {
    auto clip = std::make_shared<AnimationClip>("door");
    // The keys are out of order on purpose. The NaN time, the infinite value and the negative time
    // are the three refused keys; those at 0 and 2 s remain and are sorted.
    clip->add_position(
        "Frame/Door",
        {{2, {0, 4, 0}}, {0, {0, 0, 0}}, {NAN, {1, 1, 1}}, {1, {INFINITY, 0, 0}}, {-1, {0, 0, 0}}});
    clip->add_euler("Frame/Door", {{0, {0, 0, 0}}, {2, {0, 90, 0}}});
    // No child has this name. The track's keys are valid, so they do not add to the rejected
    // count, and its 1 s is shorter than the clip's 2 s.
    clip->add_scale("Missing", {{0, {1, 1, 1}}, {1, {2, 2, 2}}});
    EXPECT_EQ(clip->rejected_keys(), 3);
    EXPECT_FLOAT_EQ(clip->length(), 2.0f);

    QuietWorld world;
    Object& root = world.create_object("root");
    Object& frame = world.create_object("Frame", &root);
    Object& door = world.create_object("Door", &frame);
    // One second is halfway between the remaining keys: the door rises 2 of its 4 units and turns
    // 45 of its 90 degrees.
    clip->apply(root.transform(), 1.0f);
    expect_near(door.transform().local_position(), {0, 2, 0});
    EXPECT_NEAR(door.transform().local_euler_angles().y, 45.0f, 1e-2f);
    expect_near(root.transform().local_scale(), {1, 1, 1});  // the missing child is skipped
}

// ---- animators --------------------------------------------------------------------------

class AnimatorTest : public ::testing::Test {
  protected:
    // `gate` is a reference initialised from `world`, so `world` must stay declared ahead of it;
    // members are initialised in order of declaration.
    AnimatorTest() : gate(world.create_object("Gate")) {
        World::BuildScope scope(world);
        anim = &gate.add_component<Animator>();
        // The first state added is the entry state, where the animator starts and where it returns
        // when enabled again. Without a clip it moves nothing.
        anim->add_state("Closed", nullptr);
        anim->add_state("Open", slide("Open"));
        // The trigger "Open" leads from "Closed" to the state that is also called "Open".
        anim->add_transition("Open", "Open", "Closed");
    }
    float x() const { return gate.transform().local_position().x; }

    QuietWorld world;
    Object& gate;
    Animator* anim = nullptr;
};

TEST_F(AnimatorTest, TriggerSwitchesStateOnceAndIsTakenDown) {
    run_for(world, 0.5f);
    EXPECT_EQ(anim->current_state(), "Closed");
    anim->set_trigger("Open");
    EXPECT_TRUE(anim->is_trigger_set("Open"));
    // Setting a trigger just raises it. The switch is made in the next frame, which also takes the
    // trigger down.
    world.step(kFrame);
    EXPECT_EQ(anim->current_state(), "Open");
    EXPECT_FALSE(anim->is_trigger_set("Open"));
    EXPECT_NEAR(x(), 0.0f, kTol);  // the new state shows its first frame
    run_for(world, 1.0f);
    EXPECT_NEAR(x(), 5.0f, kTol);
    // Far past the 2 s clip, a state that plays once holds its last pose at x = 10 and reports
    // that it has finished.
    run_for(world, 5.0f);
    EXPECT_NEAR(x(), 10.0f, kTol);
    EXPECT_TRUE(anim->state_finished());
}

TEST_F(AnimatorTest, UnmatchedTriggerStaysUpUntilResetAndEveryTriggerIsRecorded) {
    anim->set_trigger("Walk");
    anim->set_trigger("Walk");
    // No transition uses "Walk", so frames pass without consuming it and it has to be reset by
    // hand.
    world.run_frames(3);
    EXPECT_TRUE(anim->is_trigger_set("Walk"));
    anim->reset_trigger("Walk");
    EXPECT_FALSE(anim->is_trigger_set("Walk"));
    anim->set_trigger("Idle");
    // The history records each call, including a repeat while the trigger is already up, and
    // resetting a trigger does not remove its entries.
    EXPECT_EQ(anim->trigger_history(), (std::deque<std::string>{"Walk", "Walk", "Idle"}));
    EXPECT_EQ(anim->last_trigger(), "Idle");
    // With the three entries from before this makes 103, more than the history holds. The oldest
    // are dropped, leaving "36" to "99", which is 64 entries.
    for (int i = 0; i < 100; ++i) anim->set_trigger(std::to_string(i));
    EXPECT_EQ(anim->trigger_history().size(), Animator::kTriggerHistoryLimit);
    EXPECT_EQ(anim->last_trigger(), "99");
    EXPECT_EQ(anim->trigger_history().front(), "36");  // the oldest kept
}

TEST_F(AnimatorTest, DisabledHoldsItsPoseAndRestartsInItsEntryStateWhenEnabled) {
    anim->set_trigger("Open");
    world.step(kFrame);
    run_for(world, 1.0f);
    ASSERT_NEAR(x(), 5.0f, 1e-3f);
    anim->set_enabled(false);
    run_for(world, 1.0f);
    EXPECT_NEAR(x(), 5.0f, kTol);
    anim->set_trigger("Open");  // kept while disabled
    // Enabling goes back to the entry state at once, before any frame runs. The trigger raised
    // while disabled survives this and is taken by the following frame.
    anim->set_enabled(true);
    EXPECT_EQ(anim->current_state(), "Closed");
    world.step(kFrame);
    EXPECT_EQ(anim->current_state(), "Open");
}

TEST_F(AnimatorTest, FollowsTheTimeScaleUnlessToldNotTo) {
    ASSERT_TRUE(anim->play("Open"));
    world.time().set_time_scale(0);
    run_for(world, 1.0f);
    EXPECT_NEAR(x(), 0.0f, kTol);
    // From here the animator counts unscaled frame time, so one second moves the gate 5 units
    // although the game is still frozen.
    anim->set_ignore_time_scale(true);
    run_for(world, 1.0f);
    EXPECT_NEAR(x(), 5.0f, kTol);
    // A failed play is reported through the return value and the log, and the current state is
    // left as it was.
    EXPECT_FALSE(anim->play("Missing"));
    EXPECT_TRUE(world.log().contains("no state \"Missing\""));
    EXPECT_EQ(anim->current_state(), "Open");
}

// ---- timelines --------------------------------------------------------------------------

class TimelineTest : public ::testing::Test {
  protected:
    // The director is declared and created before its children, which need it as parent. The
    // truck, cameras and sign can then be stopped together by deactivating the director.
    TimelineTest()
        : director(world.create_object("StartCutScene")),
          truck(world.create_object("Truck", &director)),
          shot1(world.create_object("Cam1", &director)),
          shot2(world.create_object("Cam2", &director)),
          sign(world.create_object("Sign", &director)) {
        World::BuildScope scope(world);
        sign.set_active(false);
        timeline = &director.add_component<CutsceneTimeline>();
        timeline->add_object_track(truck, slide("Drive"));
        // The two numbers are the start and end of the shot in timeline seconds. The clip may be
        // null for a camera that stands still.
        timeline->add_camera_track(shot1, nullptr, 0, 1);
        // This shot ends last, at 3 s, and so sets the timeline's duration; the truck's clip is
        // over after 2 s.
        timeline->add_camera_track(shot2, slide("Pan"), 1, 3);
        timeline->add_activation(1.5f, sign, true);
        timeline->add_event(0, "Begin", [this] { calls.push_back("Begin@" + now()); });
        timeline->add_event(2, "Horn", [this] { calls.push_back("Horn@" + now()); });
        timeline->finished.add([this] { ++finishes; });
    }
    // Whole tenths of a second, with the rest cut off: a cue at 2 s reads "20", and one fired in
    // the first 0.05 s frame reads "0".
    std::string now() const { return std::to_string(static_cast<int>(timeline->time() * 10)); }

    QuietWorld world;
    Object& director;
    Object& truck;
    Object& shot1;
    Object& shot2;
    Object& sign;
    CutsceneTimeline* timeline = nullptr;
    std::vector<std::string> calls;
    int finishes = 0;
};

TEST_F(TimelineTest, PlaysTracksCutsBetweenCamerasAndFiresCuesOnce) {
    EXPECT_FLOAT_EQ(timeline->duration(), 3.0f);
    run_for(world, 0.5f);
    EXPECT_NEAR(truck.transform().local_position().x, 2.5f, kTol);
    EXPECT_TRUE(shot1.active_self());
    EXPECT_FALSE(shot2.active_self());
    run_for(world, 0.75f);  // 1.25 s
    EXPECT_FALSE(shot1.active_self());
    EXPECT_TRUE(shot2.active_self());
    // A shot's clip counts from the start of the shot. At 1.25 s the second shot has run for 0.25
    // s, which is 1.25 units.
    EXPECT_NEAR(shot2.transform().local_position().x, 1.25f, kTol);
    EXPECT_FALSE(sign.active_self());
    run_for(world, 0.5f);  // 1.75 s
    EXPECT_TRUE(sign.active_self());
    run_for(world, 1.0f);  // 2.75 s
    run_for(world, 1.0f);  // held at 3 s
    run_for(world, 1.0f);
    // The timeline has been held at its end for many frames by now, yet neither cue nor the finish
    // callback has been repeated.
    EXPECT_EQ(calls, (std::vector<std::string>{"Begin@0", "Horn@20"}));
    EXPECT_EQ(timeline->fired_events(), (std::vector<std::string>{"Begin", "Horn"}));
    EXPECT_EQ(finishes, 1);
    EXPECT_FALSE(timeline->playing());
    EXPECT_FALSE(shot2.active_self());  // the last shot ended with the timeline
    EXPECT_NEAR(truck.transform().local_position().x, 10.0f, kTol);
}

TEST_F(TimelineTest, LoopsFireCuesEveryRoundAndSeekingSkipsThem) {
    timeline->set_wrap(TimelineWrap::Loop);
    // One round takes 3 s, so 4 s ends 1 s into the second. "Begin" has fired twice, while the
    // second "Horn" is not due until 2 s.
    for (int i = 0; i < 8; ++i) run_for(world, 0.5f);  // 4 s: one full round and a third
    EXPECT_EQ(timeline->fired_events(), (std::vector<std::string>{"Begin", "Horn", "Begin"}));
    EXPECT_NEAR(timeline->time(), 1.0f, 1e-3f);
    EXPECT_EQ(finishes, 0);
    // The seek goes from 1 s to 2.5 s, and the next frame stays inside the same round, so "Begin"
    // does not come up again either.
    timeline->seek(2.5f);
    world.step(kFrame);
    EXPECT_EQ(timeline->fired_events().size(), 3u);  // Horn at 2 s was jumped over
}

TEST_F(TimelineTest, DisablingStopsAndEnablingPlaysFromTheStart) {
    run_for(world, 1.0f);
    director.set_active(false);
    EXPECT_FALSE(timeline->playing());
    // Time is back at 0 immediately, but the cue at 0 waits for the next frame. The list of fired
    // events keeps the entry from the first run.
    director.set_active(true);
    EXPECT_TRUE(timeline->playing());
    EXPECT_FLOAT_EQ(timeline->time(), 0.0f);
    world.step(kFrame);
    EXPECT_EQ(timeline->fired_events(), (std::vector<std::string>{"Begin", "Begin"}));
}

TEST_F(TimelineTest, BadTracksAreRefusedWithAMessage) {
    timeline->add_object_track(truck, nullptr);
    // Refused because the shot would start at 2 s and end at 1 s.
    timeline->add_camera_track(shot1, nullptr, 2, 1);
    timeline->add_event(-1, "Never", [] {});
    EXPECT_TRUE(world.log().contains("an object track needs a clip"));
    EXPECT_TRUE(world.log().contains("a camera track needs 0 <= start <= end"));
    EXPECT_TRUE(world.log().contains("an event needs a time of at least 0"));
    // An unchanged duration shows that the refused tracks left the timeline as it was.
    EXPECT_FLOAT_EQ(timeline->duration(), 3.0f);
}

}  // namespace
}  // namespace tg
