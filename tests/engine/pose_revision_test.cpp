/*
 * Checks that a transform's pose revision changes whenever its world pose may have changed, and
 * stays put otherwise. Code that caches something derived from a pose can then compare revisions
 * instead of poses. Each test reads C's revision, changes C or something above it, and reads
 * again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/world.h"

namespace tg::test {
namespace {

// A <- B <- C, and D beside them. What is kept by pose revision is C's.
struct Family {
    // The world comes first because the references below are initialised from it, in the order of
    // declaration.
    World world;
    Object& a = world.create_object("A");
    Object& b = world.create_object("B", &a);
    Object& c = world.create_object("C", &b);
    Object& d = world.create_object("D");
};

TEST(PoseRevision, MovesWithEveryChangeOfThePoseOrAbove) {
    struct Case {
        std::string name;
        std::function<void(Family&)> change;
    };
    // Detaching C leaves its world pose as it was, yet the revision must still move: it promises a
    // change when the pose may differ, not that it does differ.
    const std::vector<Case> cases = {
        {"own position",
         [](Family& f) {
             f.c.transform().set_local_position({0, 0, 1});
         }},
        {"own rotation",
         [](Family& f) {
             f.c.transform().rotate({0, 30, 0});
         }},
        {"own scale",
         [](Family& f) {
             f.c.transform().set_local_scale({2, 2, 2});
         }},
        {"grandparent moved",
         [](Family& f) {
             f.a.transform().set_position({5, 0, 0});
         }},
        {"parent turned",
         [](Family& f) {
             f.b.transform().set_local_euler_angles({0, 90, 0});
         }},
        {"moved to another parent",
         [](Family& f) { f.c.transform().set_parent(&f.d.transform(), false); }},
        {"detached keeping its pose", [](Family& f) { f.c.transform().set_parent(nullptr); }},
        // The first change leaves the cache stale; the second must still count.
        {"two changes with no reading between",
         [](Family& f) {
             f.a.transform().set_position({1, 0, 0});
             f.b.transform().set_local_position({0, 1, 0});
         }},
    };
    for (const Case& c : cases) {
        // A fresh family for each case keeps one change from hiding the lack of another.
        Family f;
        const std::uint64_t before = f.c.transform().pose_revision();
        EXPECT_EQ(f.c.transform().pose_revision(), before) << c.name << ": reading changes nothing";
        // D is moved while C is not yet below it, so C's revision must not react, even in the case
        // that later hangs C under D.
        f.d.transform().set_position({9, 9, 9});
        EXPECT_EQ(f.c.transform().pose_revision(), before) << c.name << ": D is no relative";
        c.change(f);
        EXPECT_NE(f.c.transform().pose_revision(), before) << c.name;
    }
}

TEST(PoseRevision, ChangesOnlyWhenThePoseMayHaveChanged) {
    Family f;
    f.a.transform().set_position({1, 2, 3});
    const std::uint64_t seen = f.c.transform().pose_revision();
    const Vec3 where = f.c.transform().position();
    // Frames in which nothing moves must leave the revision alone, or whatever is cached by it
    // would be rebuilt each frame.
    for (int frame = 0; frame < 3; ++frame) f.world.step();
    EXPECT_EQ(f.c.transform().pose_revision(), seen);
    f.a.transform().set_position({4, 5, 6});
    const std::uint64_t moved = f.c.transform().pose_revision();
    EXPECT_NE(moved, seen);
    EXPECT_NE(f.c.transform().position(), where);
    EXPECT_EQ(f.c.transform().pose_revision(), moved) << "reading the pose changes nothing";
}

}  // namespace
}  // namespace tg::test
