/*
 * Checks that an event calls its handlers once per registration, also when handlers come and go
 * during a raise. A component adds itself to a static event on enable and takes itself off on
 * disable, so the event, which outlives each world, must be empty again after every test that uses
 * it.
 */
#include <gtest/gtest.h>

#include "platform/event.h"
#include "platform/world.h"

namespace tg::test {
namespace {

Event<> g_pressed;  // stands for a static game event that outlives panels

struct Panel : Component {
    int presses = 0;
    void on_enable() override { g_pressed.add(this, &Panel::on_press); }
    void on_disable() override { g_pressed.remove(this, &Panel::on_press); }
    void on_press() { ++presses; }
};

TEST(Event, HandlersAddedOnEnableAndRemovedOnDisableRunOncePerRaise) {
    World world;
    Object& o = world.create_object("Panel");
    auto& panel = o.add_component<Panel>();
    // Adding the component already enabled it once. Ten off and on pairs then make 11 adds and 10
    // removes, which leaves one handler.
    for (int i = 0; i < 10; ++i) {
        o.set_active(false);
        o.set_active(true);
    }
    g_pressed.raise();
    EXPECT_EQ(panel.presses, 1);
    o.set_active(false);
    g_pressed.raise();
    EXPECT_EQ(panel.presses, 1);
    EXPECT_TRUE(g_pressed.empty());
}

TEST(Event, DestroyedListenersLeaveNothingBehind) {
    {
        World world;
        world.create_object("Panel").add_component<Panel>();
        EXPECT_EQ(g_pressed.handler_count(), 1u);
    }
    EXPECT_TRUE(g_pressed.empty()) << "teardown disables every component";
    // A handler left behind would now be called on a destroyed panel.
    g_pressed.raise();
}

struct Counter {
    int calls = 0;
    void hit(int) { ++calls; }
};

TEST(Event, AddingTheSameHandlerTwiceRunsItTwiceAndRemoveTakesOne) {
    Event<int> e;
    Counter c;
    e.add(&c, &Counter::hit);
    e.add(&c, &Counter::hit);
    e.raise(1);
    EXPECT_EQ(c.calls, 2);
    // Two registrations gave 2 calls; with one taken off, the next raise adds a single call,
    // making 3.
    EXPECT_TRUE(e.remove(&c, &Counter::hit));
    e.raise(1);
    EXPECT_EQ(c.calls, 3);
    Counter other;
    EXPECT_FALSE(e.remove(&other, &Counter::hit)) << "identity includes the instance";
}

TEST(Event, AddAndRemoveWhileRaisingAreSafe) {
    Event<> e;
    std::vector<std::string> order;
    // Both tokens are declared before the lambda because it captures them by reference; they are
    // filled in by the time the first raise reads them.
    EventToken second;
    EventToken first = e.add([&] {
        order.push_back("first");
        e.remove(second);                         // skipped in this raise
        e.add([&] { order.push_back("late"); });  // runs from the next raise
        e.remove(first);                          // removes itself mid-call
    });
    second = e.add([&] { order.push_back("second"); });
    e.raise();
    EXPECT_EQ(order, (std::vector<std::string>{"first"}));
    e.raise();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "late"}));
    Event<> quiet;
    quiet.raise();  // no handler: nothing happens
}

}  // namespace
}  // namespace tg::test
