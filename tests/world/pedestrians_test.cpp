/*
 * Checks how pedestrians are spawned, counted, removed and given a body. The fixture puts a
 * player, a registry with one template and a spawner on a large walkable square, with the
 * registry's currentHumans as the shared state: a spawn raises it and the removal of a far, unseen
 * pedestrian lowers it. Tests of the spawner let frames run and compare that count with the
 * objects really in the world. Tests of a single pedestrian first clear the templates, which stops
 * the spawner, and then create one by hand.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/install.h"
#include "platform/nav.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/world.h"
#include "support/quiet_world.h"
#include "support/run_for.h"
#include "world/pedestrians.h"

namespace tg {
namespace {

// A world whose log is kept (for the checks) but not printed.
using test::QuietWorld;

// Holds nothing; it gives the registry a component to refer to, whose position is where the player
// is.
class PlayerMark : public Component {};

// A pedestrian as the city's templates make one: tagged "Human", a trigger capsule on a
// kinematic body, the far-object remover and a body chooser with two bodies.
TemplatePtr pedestrian_template() {
    auto t = std::make_shared<ObjectTemplate>();
    t->name = "Pedestrian";
    t->build = [](Object& root) {
        World& world = root.world();
        root.set_tag("Human");
        root.add_component<Rigidbody>().set_kinematic(true);
        auto& capsule = root.add_component<CapsuleCollider>();
        capsule.set_trigger(true);
        capsule.set_center({0, 1, 0});
        auto& far = root.add_component<DestroyFarObject>();
        far.human = true;
        far.myRoot = &root;
        auto& bodies = root.add_component<LowpolyCharacterAIMeshAssigner>();
        bodies.dGO = &far;
        for (const char* name : {"Adult", "Child"}) {
            auto& r = world.create_object(name, &root).add_component<SkinnedMeshRenderer>();
            // Both bodies get the same weight of 1, and only the one named "Child" is marked as a
            // child. Tests rely on this order: index 0 is the adult, index 1 the child.
            bodies.spawns.push_back({&r, 1, std::string(name) == "Child"});
        }
    };
    return t;
}

class PedestrianTest : public ::testing::Test {
  protected:
    PedestrianTest() {
        install_engine(world);
        World::BuildScope scope(world);
        Object& level = world.create_object("Level");
        auto& surface = level.add_component<NavMeshSurface>();
        surface.settings().cell_size = 0.5f;
        surface.add_ground_rect({-150, 0, -150}, {150, 0, 150});
        player = &world.create_object("Player").add_component<PlayerMark>();
        registry = &world.create_object("AIContoller").add_component<AIContoller>();
        registry->player = player;
        registry->humanTemplates = {pedestrian_template()};
        spawner = &world.create_object("SpawnPoint").add_component<CreateAI>();
        // Short, so that many attempts fit into a few simulated seconds.
        spawner->InstantiateTime = 0.5f;
    }

    // Counts the pedestrians from the world itself, independently of the registry. Those already
    // due for destruction are left out, since the registry may have given their places back before
    // the objects disappear.
    std::vector<Object*> living() const {
        std::vector<Object*> out;
        for (Object* root : world.roots()) {
            if (root->compare_tag("Human") && !root->destroy_pending()) out.push_back(root);
        }
        return out;
    }
    void run_seconds(double s) { test::run_for(world, s); }

    QuietWorld world;
    PlayerMark* player = nullptr;
    AIContoller* registry = nullptr;
    CreateAI* spawner = nullptr;
};

TEST_F(PedestrianTest, TheSpawnerNeverExceedsMaxHumans) {
    registry->maxHumans = 3;
    auto check = [&] {
        ASSERT_LE(registry->currentHumans, 3);
        ASSERT_EQ(static_cast<int>(living().size()), registry->currentHumans);
    };
    // 600 frames are 20 s at 30 frames a second. With an attempt about every 16 frames that is
    // some 37 tries for three places, so the limit is really put to the test, and the count is
    // compared on every frame.
    for (int frame = 0; frame < 30 * 20; ++frame) {
        world.step();
        check();
    }
    EXPECT_EQ(registry->currentHumans, 3);
    for (Object* p : living()) EXPECT_LE(distance(p->transform().position(), {}), 215.0f);

    // The player leaves: the unseen pedestrians go and give their places back.
    player->transform().set_position({1000, 0, 0});
    world.step();
    world.step();
    // One is allowed because the spawner keeps running and an attempt may fall within these two
    // frames.
    EXPECT_LE(registry->currentHumans, 1);
    player->transform().set_position({});
    for (int frame = 0; frame < 30 * 20; ++frame) {
        world.step();
        check();
    }
    EXPECT_EQ(registry->currentHumans, 3);
}

TEST_F(PedestrianTest, AttemptsComeEveryIntervalPlusOneFrameAndNotWithoutTemplates) {
    spawner->InstantiateTime = 2;
    std::vector<std::int64_t> attempts;
    for (int frame = 0; frame < 30 * 7; ++frame) {
        world.step();
        // The timer equals the full interval only in a frame where it has just been set back,
        // which marks an attempt without any extra hook.
        if (spawner->humanTimer == spawner->InstantiateTime) attempts.push_back(frame);
    }
    ASSERT_EQ(attempts.size(), 4u);
    for (std::size_t i = 1; i < attempts.size(); ++i) {
        // Two seconds are 60 frames and the attempt takes one more, so 61; rounding in the summed
        // frame times can make it 62. Attempts at frames 0, 61, 122 and 183 give the four expected
        // in 210 frames.
        EXPECT_GE(attempts[i] - attempts[i - 1], 61);
        EXPECT_LE(attempts[i] - attempts[i - 1], 62);
    }
    registry->humanTemplates.clear();
    spawner->humanTimer = 1;
    run_seconds(2);
    EXPECT_EQ(spawner->humanTimer, 1);  // the timer does not run
}

TEST_F(PedestrianTest, NoPedestrianNextToAVehicle) {
    // A lorry in the middle of a small square: every walkable point is within 25 m of it.
    world.find("Level")->set_active(false);
    Object& square = world.create_object("Square");
    Object& lorry = world.create_object("Lorry");
    {
        World::BuildScope scope(world);
        auto& surface = square.add_component<NavMeshSurface>();  // built before the next step
        surface.add_ground_rect({-12, 0, -12}, {12, 0, 12});
        lorry.set_tag("Vehicle");
        lorry.add_component<BoxCollider>().set_size({2.5f, 3, 8});
    }
    run_seconds(5);
    EXPECT_EQ(registry->currentHumans, 0);
    // The counterpart to the check above: the same square yields pedestrians once the lorry is
    // gone, so it was the lorry that prevented them.
    world.destroy(lorry);
    run_seconds(2);
    EXPECT_GT(registry->currentHumans, 0);
}

TEST_F(PedestrianTest, AFarPedestrianStaysWhileSeenAndGoesAtOnceWhenNot) {
    registry->humanTemplates.clear();  // this test places its pedestrian by hand
    Object& camera = world.create_object("Camera");
    camera.add_component<Camera>().set_far_clip(1000);
    Ref<Object> p = &world.instantiate(*pedestrian_template(), {0, 0, 100}, Quat::identity());
    // Set by hand because this pedestrian did not come from the spawner; without it the removal
    // would take the count below zero.
    registry->currentHumans = 1;
    world.step();
    p->transform().set_position({0, 0, 151});  // it walked off, still in view
    run_seconds(2);
    // At 151 m it is far enough to be removed, as the end of the test shows, so only being in view
    // keeps it here.
    ASSERT_TRUE(p);
    EXPECT_EQ(registry->currentHumans, 1);
    camera.transform().set_euler_angles({0, 180, 0});
    world.step();  // measured unseen at the end of this frame
    world.step();  // removed in this one
    EXPECT_FALSE(p);
    EXPECT_EQ(registry->currentHumans, 0);
    run_seconds(1);
    EXPECT_EQ(registry->currentHumans, 0);  // given back once only
}

TEST_F(PedestrianTest, WeightedBodiesArePickedByTheirChance) {
    registry->humanTemplates.clear();
    Object& p = world.instantiate(*pedestrian_template(), {}, Quat::identity());
    auto* bodies = p.get_component<LowpolyCharacterAIMeshAssigner>();
    auto* far = p.get_component<DestroyFarObject>();
    Object& third = world.create_object("Elder", &p);
    bodies->spawns.push_back({&third.add_component<SkinnedMeshRenderer>(), 0, false});
    bodies->spawns[0].ProbabilityRange = 1;
    bodies->spawns[1].ProbabilityRange = 3;
    // Makes both weighted bodies adults, so thousands of picks change nothing but which body is
    // shown.
    bodies->spawns[1].isChild = false;
    std::array<int, 3> picked{};
    const int rounds = 4000;
    for (int i = 0; i < rounds; ++i) {
        bodies->ProbabilitySpawner();
        int active = 0;
        for (int b = 0; b < 3; ++b) {
            if (bodies->spawns[b].skinMeshRenderer->object().active_self()) {
                ++picked[b];
                ++active;
                // The far-object remover must follow the choice, since it judges visibility by the
                // body it holds; a stale one would be a hidden body.
                EXPECT_EQ(far->myBody.get(), bodies->spawns[b].skinMeshRenderer.get());
            }
        }
        ASSERT_EQ(active, 1);
    }
    // Weights 1, 3 and 0 add up to 4, so 4000 rounds should give about 1000, 3000 and 0. The
    // spread of such a count is about 27, which makes 120 a margin of more than four times that.
    EXPECT_NEAR(picked[0], rounds / 4, 120);
    EXPECT_NEAR(picked[1], rounds * 3 / 4, 120);
    EXPECT_EQ(picked[2], 0);
}

TEST_F(PedestrianTest, AChildBodyShrinksTheCharacterAndSlowsItsAgent) {
    registry->humanTemplates.clear();
    Object& p = world.instantiate(*pedestrian_template(), {}, Quat::identity());
    auto& agent = p.add_component<NavMeshAgent>();
    auto* bodies = p.get_component<LowpolyCharacterAIMeshAssigner>();
    bodies->spawns[0].ProbabilityRange = 0;  // only the child
    bodies->ProbabilitySpawner();
    EXPECT_EQ(p.transform().local_scale(), (Vec3{0.6f, 0.6f, 0.6f}));
    EXPECT_FLOAT_EQ(agent.speed(), 3);

    // With all weights at zero the choice fails: it is logged, and the child body shown a moment
    // ago must be hidden too.
    bodies->spawns[1].ProbabilityRange = 0;  // nothing left to pick
    bodies->ProbabilitySpawner();
    EXPECT_TRUE(world.log().contains("Failed to Enable random Skin Mesh."));
    for (const Spawn& s : bodies->spawns) EXPECT_FALSE(s.skinMeshRenderer->object().active_self());
}

}  // namespace
}  // namespace tg
