/*
 * Checks in which frame routines, delayed calls and fixed steps run. Components start routines
 * that log or count their progress, and the tests advance a world by whole frames and compare the
 * result. A frame lasts 1/30 s unless the target rate is changed, so waits translate into frame
 * counts: 0.5 s is 15 frames at time scale 1.
 */
#include <gtest/gtest.h>

#include "platform/world.h"

namespace tg::test {
namespace {

struct Host : Component {
    std::vector<std::string> log;
    int ticks = 0;

    Routine wait_scaled(double s) {
        log.push_back("begin");
        co_await seconds(s);
        log.push_back("scaled done");
    }
    Routine wait_real(double s) {
        co_await real_seconds(s);
        log.push_back("real done");
    }
    Routine tick_forever() {
        for (;;) {
            // Counts before waiting, so the start alone makes ticks 1 and each resume adds one.
            ++ticks;
            co_await next_frame();
        }
    }
    Routine wait_for_flag(const bool* flag) {
        // The predicate reads through the caller's pointer, so the flag must outlive the wait.
        auto raised = until([flag] { return *flag; });
        co_await raised;
        log.push_back("flag");
    }
    Routine wait_fixed() {
        co_await fixed_step();
        log.push_back("fixed");
    }
    Routine outer() {
        // The inner routine runs up to its own wait inside this call, so "begin" is logged before
        // the outer one starts waiting.
        RoutineHandle inner = start_routine(wait_scaled(0.1));
        co_await inner;
        log.push_back("outer done");
    }
};

// Member order matters: obj and host are references obtained from the member before them, so world
// must be built first.
struct SchedulerTest : ::testing::Test {
    World world;
    Object& obj = world.create_object("Host");
    Host& host = obj.add_component<Host>();
};

TEST_F(SchedulerTest, StartingARoutineRunsItAtOnceUpToItsFirstWait) {
    host.start_routine(host.wait_scaled(1.0));
    EXPECT_EQ(host.log, (std::vector<std::string>{"begin"}));
}

TEST_F(SchedulerTest, RealTimeWaitsFinishAtTimeScaleZeroAndScaledWaitsDoNot) {
    world.time().set_time_scale(0);
    host.start_routine(host.wait_scaled(1.0));
    host.start_routine(host.wait_real(1.0));
    world.run_frames(29);
    EXPECT_EQ(host.log, (std::vector<std::string>{"begin"}));
    world.run_frames(1);  // 30 frames of 1/30 s make one real second
    EXPECT_EQ(host.log, (std::vector<std::string>{"begin", "real done"}));
    world.run_frames(300);
    EXPECT_EQ(host.log.size(), 2u) << "scaled time stands still";
    world.time().set_time_scale(2);
    // 15 frames of 1/30 s at scale 2 make exactly the 1 scaled second that was still owed in full.
    world.run_frames(15);
    EXPECT_EQ(host.log.back(), "scaled done");
}

TEST_F(SchedulerTest, NextFrameWaitsResumeOncePerFrame) {
    host.start_routine(host.tick_forever());
    EXPECT_EQ(host.ticks, 1);
    world.run_frames(5);
    // One tick from the start plus five from the frames.
    EXPECT_EQ(host.ticks, 6);
}

TEST_F(SchedulerTest, StopByHandleByNameAndAll) {
    RoutineHandle a = host.start_routine(host.tick_forever(), "A");
    host.start_routine(host.wait_real(0.5), "B");
    host.start_routine(host.wait_scaled(0.5), "C");
    host.stop_routine(a);
    EXPECT_FALSE(world.scheduler().running(a));
    host.stop_routine("B");
    // 30 frames are 1 s, twice what B and C wait, so the absence of "real done" shows that B was
    // stopped while C ran on.
    world.run_frames(30);
    EXPECT_EQ(host.ticks, 1);
    EXPECT_EQ(host.log, (std::vector<std::string>{"begin", "scaled done"}));
    host.start_routine(host.tick_forever(), "A");
    host.stop_all_routines();
    world.run_frames(3);
    // The second tick comes from the start itself, before the stop; the three frames add none.
    EXPECT_EQ(host.ticks, 2);
    EXPECT_EQ(world.scheduler().routine_count(), 0u);
}

TEST_F(SchedulerTest, ARoutineWhoseObjectGoesInactiveNeverResumes) {
    host.start_routine(host.tick_forever());
    host.start_routine(host.wait_real(0.1));
    obj.set_active(false);
    // Switching the object back on does not revive its routines. The 10 frames below would be
    // ample for the 0.1 s wait.
    obj.set_active(true);
    world.run_frames(10);
    EXPECT_EQ(host.ticks, 1);
    EXPECT_TRUE(host.log.empty());
    obj.set_active(false);
    EXPECT_FALSE(host.start_routine(host.tick_forever())) << "an inactive object starts nothing";
}

TEST_F(SchedulerTest, ARoutineOfADestroyedComponentNeverResumes) {
    host.start_routine(host.tick_forever());
    world.destroy(obj);
    world.run_frames(3);
    EXPECT_EQ(world.scheduler().routine_count(), 0u);
}

TEST_F(SchedulerTest, PredicateFixedStepAndNestedRoutineWaits) {
    bool flag = false;
    host.start_routine(host.wait_for_flag(&flag));
    host.start_routine(host.wait_fixed());
    host.start_routine(host.outer());
    // Two frames are about 0.067 s, enough for a fixed step but short of the inner 0.1 s wait.
    // "begin" was logged at the start, before any frame.
    world.run_frames(2);
    EXPECT_EQ(host.log, (std::vector<std::string>{"begin", "fixed"}));
    flag = true;
    world.run_frames(3);
    EXPECT_EQ(host.log,
              (std::vector<std::string>{"begin", "fixed", "flag", "scaled done", "outer done"}));
}

// Starts a routine that waits 0 s from one phase of the frame and notes the frame it armed the
// wait in and the frame it resumed in.
struct ZeroWait : Component {
    // -1 means not reached yet; update() relies on it to arm only once.
    std::int64_t armed = -1;
    std::int64_t resumed = -1;
    bool from_update = false;

    Routine wait_zero() {
        armed = time().frame_count();
        co_await seconds(0);
        resumed = time().frame_count();
    }
    Routine next_frame_then_zero() {
        co_await next_frame();
        armed = time().frame_count();  // armed inside the routine pass
        co_await seconds(0);
        resumed = time().frame_count();
    }
    void update() override {
        // start_routine runs wait_zero up to its wait and so sets armed at once, which keeps the
        // next update from starting another.
        if (from_update && armed < 0) start_routine(wait_zero());
    }
};

TEST(SchedulerFrames, AZeroWaitResumesInTheNextFrameWhateverArmedIt) {
    struct Case {
        const char* armed_from;
        void (*arm)(ZeroWait&);
    };
    // Each row arms the wait from a different phase of the frame, since a wait armed before the
    // routine pass could otherwise resume in the same frame.
    const Case cases[] = {
        {"a routine", [](ZeroWait& z) { z.start_routine(z.next_frame_then_zero()); }},
        {"a delayed call",
         [](ZeroWait& z) { z.invoke("Later", 0.1, [&z] { z.start_routine(z.wait_zero()); }); }},
        {"an update", [](ZeroWait& z) { z.from_update = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.armed_from);
        World world;
        ZeroWait& z = world.create_object("Host").add_component<ZeroWait>();
        world.run_frames(1);
        c.arm(z);
        // The delayed call needs 0.1 s, about 3 frames, so 10 leave room for it and for the
        // resume.
        world.run_frames(10);
        ASSERT_GT(z.armed, 0);
        EXPECT_EQ(z.resumed, z.armed + 1);
    }
}

TEST_F(SchedulerTest, DelayedCallsCountScaledTimeAndCancelByName) {
    int fired = 0, other = 0;
    host.invoke("Show", 0.5, [&] { ++fired; });
    host.invoke("Other", 0.5, [&] { ++other; });
    world.time().set_time_scale(0);
    // Two real seconds pass, four times the delay, yet no scaled time does.
    world.run_frames(60);
    EXPECT_EQ(fired, 0);
    world.time().set_time_scale(1);
    EXPECT_TRUE(host.is_invoking("Show"));
    host.cancel_invoke("Other");
    world.run_frames(15);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(other, 0);
    EXPECT_FALSE(host.is_invoking("Show"));
}

TEST_F(SchedulerTest, DelayedCallsEndWithTheirComponent) {
    int fired = 0;
    host.invoke("Later", 0.2, [&] { ++fired; });
    host.invoke_repeating("Tick", 0, 0.1, [&] { ++fired; });
    // Destruction does not take hold at once: the repeat with delay 0 still runs in the coming
    // frame, while "Later", about 6 frames away, never does.
    world.destroy(host);
    world.run_frames(30);
    EXPECT_EQ(fired, 1) << "only the repeat due in the destroying frame ran";
}

TEST_F(SchedulerTest, ADelayedCallMayScheduleAndCancelOthers) {
    std::vector<int> order;
    // A and B have the same delay and A was scheduled first, so A runs first and can still cancel
    // B. C is added while A is running and must fire as well.
    host.invoke("A", 0.1, [&] {
        order.push_back(1);
        host.cancel_invoke("B");
        host.invoke("C", 0, [&] { order.push_back(3); });
    });
    host.invoke("B", 0.1, [&] { order.push_back(2); });
    world.run_frames(10);
    EXPECT_EQ(order, (std::vector<int>{1, 3}));
}

TEST(Time, FixedStepsFollowScaledTime) {
    World world;
    struct Counter : Component {
        int steps = 0;
        void fixed_update() override { ++steps; }
    };
    auto& c = world.create_object("C").add_component<Counter>();
    world.step();  // starts the component
    // Discards the steps of the starting frame, so that only the 30 frames below count.
    c.steps = 0;
    world.run_frames(30);
    // 30 frames make 1 s, which holds 50 fixed steps of 0.02 s; the tolerance of 1 allows for
    // rounding at the edges.
    EXPECT_NEAR(c.steps, 50, 1);
    world.time().set_time_scale(0);
    world.run_frames(30);
    EXPECT_NEAR(c.steps, 50, 1);
    // A negative scale is refused and the earlier 0 stays in force.
    EXPECT_FALSE(world.time().set_time_scale(-1));
    EXPECT_EQ(world.time().time_scale(), 0);
}

TEST(Time, HeadlessFramesFollowTheTargetFrameRate) {
    World world;
    world.step();
    EXPECT_NEAR(world.time().unscaled_delta_time(), 1.0 / 30, 1e-6) << "phones default to 30";
    // The new rate shows in the delta of the very next step.
    world.device().set_target_frame_rate(60);
    world.step();
    EXPECT_NEAR(world.time().unscaled_delta_time(), 1.0 / 60, 1e-6);
}

}  // namespace
}  // namespace tg::test
