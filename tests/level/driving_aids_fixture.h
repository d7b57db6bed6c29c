#pragma once
// A tiny world for the level's trigger components: physics, tweens and UI installed, a flat
// ground, and bodies to push into triggers by moving their transforms.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/static_events.h"
#include "engine/install.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/vehicle.h"
#include "platform/world.h"
#include "support/run_for.h"

namespace tg::test {

class DrivingAids : public ::testing::Test {
  protected:
    DrivingAids() {
        install_engine(world);
        Object& ground = world.create_object("Ground");
        auto& box = ground.add_component<BoxCollider>();
        box.set_size({300, 1, 300});
        box.set_center({0, -0.5f, 0});
        StaticEventsHolder::IsTrailerAttached = false;
    }

    // A kinematic box body of 1 m at `at`, on `layer` with `tag`.
    Object& probe(std::string name, int layer, Vec3 at, std::string tag = "Untagged") {
        Object& o = world.create_object(std::move(name));
        o.set_layer(layer);
        o.set_tag(std::move(tag));
        o.transform().set_position(at);
        o.add_component<Rigidbody>().set_kinematic(true);
        o.add_component<BoxCollider>();
        return o;
    }

    // Puts an object somewhere and lets one frame (at least one physics step) pass.
    void move(Object& o, Vec3 to) {
        o.transform().set_position(to);
        world.step();
    }

    void run_seconds(double s) { run_game_time(world, s); }

    int lines(std::string_view text) const {
        int n = 0;
        for (const LogLine& line : const_cast<World&>(world).log().history()) {
            if (line.text == text) ++n;
        }
        return n;
    }

    World world;
};

}  // namespace tg::test
