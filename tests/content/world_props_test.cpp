// The world around the player in the gameplay scene: the standing people stay where they are,
// the dog walks its block turning at each corner, clear of the street furniture, the hand cart
// rolls to the end of its sidewalk with its wheels turning together, the drums spin, signals show
// their lamps only while in view, and smaller devices drop the props in order. The rain weather's
// storm reaches the skies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "content/gameplay/car_lamps.h"
#include "level/level_fixture.h"
#include "platform/nav.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/traffic.h"
#include "world/animators.h"
#include "world/memory_tiers.h"
#include "world/walkers.h"
#include "world/weather.h"

namespace tg::test {
namespace {

class WorldProps : public LevelFixture {
  protected:
    // Inactive objects are found too, so tests can ask about props that have been switched off.
    // The name must exist in the scene: a reference cannot express absence, and a failed EXPECT_NE
    // does not end the function.
    Object& find(const char* name) {
        Object* o = world.find_including_inactive(name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
};

TEST_F(WorldProps, PeopleStandAnimalsWalkTheBlockAndTheCartRollsToItsEnd) {
    start_level(0);
    drive_off();
    std::vector<std::pair<AIMovement*, Vec3>> standers;
    // Positions are taken after drive_off(), so only movement during the timed run below counts.
    for (AIMovement* ai : world.find_objects_of_type<AIMovement>())
        if (ai->object().name().starts_with("Stander"))
            standers.emplace_back(ai, ai->transform().position());
    ASSERT_GE(standers.size(), 4u);
    AIMovement& dog = *find("Dog").get_component<AIMovement>();
    const Vec3 dog_start = dog.transform().position();
    AIMovement& walker = *find("Walker").get_component<AIMovement>();
    const Vec3 walker_start = walker.transform().position();
    std::set<std::string> walker_poses;
    Object& cart = find("HandCart");
    auto* mover = cart.get_component<ObjectMovementScript>();
    Object& left = find("WheelLeft");
    Object& right = find("WheelRight");

    // Thirty seconds in 300 slices of 0.1. The walker's model is noted after each slice, because
    // its walk shows as a change of model and a look at the end alone would see one pose.
    for (int i = 0; i < 30 * 10; ++i) {
        run_seconds(0.1);
        walker_poses.insert(walker.get_component<MeshRenderer>()->model());
    }
    for (auto& [ai, at] : standers) {
        EXPECT_TRUE(ai->StopMovement);
        EXPECT_LT(distance(ai->transform().position(), at), 0.01f) << ai->object().name();
    }
    EXPECT_GT(distance(dog.transform().position(), dog_start), 10);
    // The index is read once, at the end, so this also needs the 30 seconds not to finish on a leg
    // back to waypoint 0.
    EXPECT_NE(dog.currentWaypoint, 0) << "the corners' triggers turn the dog";
    EXPECT_GT(distance(walker.transform().position(), walker_start), 10);
    EXPECT_NE(walker.currentWaypoint, 0) << "the corners' triggers turn the walker too";
    EXPECT_GE(walker_poses.size(), 6u) << "the walker steps through its walk";
    EXPECT_GE(mover->targetIndex, 1) << "past its first stop";
    EXPECT_EQ(angle_between(left.transform().rotation(), right.transform().rotation()), 0)
        << "the far wheel copies the near one";
    // Two wheels that never turned would match as well, so the near one must also have left its
    // unrotated pose.
    EXPECT_GT(angle_between(left.transform().local_rotation(), Quat{}), 1);
}

// The ground footprint (x, z rectangle) of something a walker must go round.
struct Footprint {
    // Used only in failure messages.
    std::string what;
    // Lowest and highest corners. The y values come along from the source vectors, but
    // ground_distance() ignores them.
    Vec3 lo, hi;
};

// Each axis gives 0 while the point lies between lo and hi, otherwise the gap to the nearer side,
// so a point inside the footprint is at distance 0. With x from 0 to 2 and z from 0 to 1, the
// point x 5, z 5 has gaps 3 and 4 and distance 5.
float ground_distance(Vec3 p, const Footprint& f) {
    const float dx = std::max({f.lo.x - p.x, 0.0f, p.x - f.hi.x});
    const float dz = std::max({f.lo.z - p.z, 0.0f, p.z - f.hi.z});
    return std::sqrt(dx * dx + dz * dz);
}

// A square with sides of twice half, centred on at: 0.45 gives 0.9 by 0.9. It serves things whose
// rendered bounds are not what a walker has to avoid.
Footprint around(const std::string& what, Vec3 at, float half) {
    return {what, at - Vec3{half, 0, half}, at + Vec3{half, 0, half}};
}

// No walking is simulated here: the straight legs between waypoints are sampled and measured
// against footprints gathered beforehand.
TEST_F(WorldProps, WalkersAndDogsGoRoundTheirBlocksClearOfEverythingOnTheSidewalk) {
    start_level(0);
    std::vector<Footprint> things;
    for (MeshRenderer* r : world.find_objects_of_type<MeshRenderer>(true)) {
        const std::string& name = r->object().name();
        const Bounds b = r->bounds();
        // The order of the branches matters. A Post under a StreetLamp has to be caught before the
        // general Post case, which would take its whole rendered bounds instead of a small square.
        if (name == "tree")  // a trunk in a walkable grate; the crown is over everyone's head
            things.push_back(around(name, r->transform().position(), 0.45f));
        else if (name == "Post" && r->object().parent()->name() == "StreetLamp")
            things.push_back(around("street lamp", r->transform().position(), 0.15f));
        else if (name == "bench" || name == "bin" || name == "sign" || name == "Bench" ||
                 name == "Pole" || name == "Post")
            things.push_back({name, b.center - b.size() * 0.5f, b.center + b.size() * 0.5f});
        else if (name.starts_with("Stander"))
            things.push_back(around(name, r->transform().position(), 0.3f));
    }
    ASSERT_GT(things.size(), 100u) << "furniture, standers, drums, signals and lamps";

    int loops = 0;
    for (const char* walk_name : {"PersonWalk", "DogWalk"}) {
        for (AIMovement* ai : world.find_objects_of_type<AIMovement>(true)) {
            if (ai->movementType != Movement::Walking) continue;
            if (ai->object().parent()->name() != walk_name) continue;
            ++loops;
            // The clearance is measured from the walker's surface, not its centre, so a wider
            // collider needs a wider berth.
            const float radius = ai->get_component<CapsuleCollider>()->radius();
            const auto& corners = ai->waypoints;
            // The remainder closes the loop: with four corners, the leg from corner 3 leads back
            // to corner 0.
            for (std::size_t i = 0; i < corners.size(); ++i) {
                const Vec3 a = corners[i]->transform().position();
                const Vec3 b = corners[(i + 1) % corners.size()]->transform().position();
                // Dividing by the leg's length keeps samples 0.1 apart whatever that length is: a
                // leg of 20 advances t by 0.005. If rounding skips t = 1, the next leg still
                // starts at that corner.
                for (float t = 0; t <= 1; t += 0.1f / distance(a, b)) {
                    const Vec3 p = lerp(a, b, t);
                    for (const Footprint& f : things)
                        ASSERT_GT(ground_distance(p, f), radius + 0.1f)
                            << ai->object().name() << " walks through a " << f.what << " at " << p.x
                            << ", " << p.z;
                }
            }
        }
    }
    // Without this count, a renamed parent object would leave nothing to check and the test would
    // pass.
    EXPECT_EQ(loops, 4) << "two walkers, two dogs";
}

// The strollers walk the navigation mesh: a way along the sidewalk from just before a piece
// of furniture to just after it goes round it (and round everything else fixed there), and the
// sidewalk stays open past it.
TEST_F(WorldProps, StrollersWaysAlongTheSidewalkGoRoundTheFurniture) {
    start_level(0);
    // Everything a path must avoid goes into fixed, while furniture holds just the pieces that
    // paths are tried around. Poles and posts are therefore obstacles only.
    std::vector<Footprint> fixed;
    std::vector<MeshRenderer*> furniture;
    for (MeshRenderer* r : world.find_objects_of_type<MeshRenderer>(true)) {
        const std::string& name = r->object().name();
        const Bounds b = r->bounds();
        const Vec3 at = r->transform().position();
        if (name == "tree")
            fixed.push_back(around(name, at, 0.2f));  // its trunk
        else if (name == "Post" && r->object().parent()->name() == "StreetLamp")
            fixed.push_back(around("street lamp", at, 0.12f));
        else if (name == "bench" || name == "bin" || name == "sign" || name == "Bench" ||
                 name == "Pole" || name == "Post")
            fixed.push_back({name, b.center - b.size() * 0.5f, b.center + b.size() * 0.5f});
        else
            continue;
        if (name == "tree" || name == "bench" || name == "bin" || name == "sign")
            furniture.push_back(r);
    }
    ASSERT_GT(furniture.size(), 100u);
    NavMeshSurface* walkways = find("NavMeshSurface").get_component<NavMeshSurface>();
    ASSERT_NE(walkways, nullptr);
    int checked = 0;
    for (MeshRenderer* piece : furniture) {
        // The remainder is zero for pieces 4, 8, 12 and so on. The counter moves before the mesh
        // check below, so a piece skipped there still uses up its turn.
        if (++checked % 4) continue;  // a quarter of them: every kind, all over the city
        const Vec3 at = piece->transform().position();
        // The piece's own x axis turned into world space, so the same code serves streets running
        // in either direction. It relies on pieces being placed with that axis along the sidewalk.
        const Vec3 along = piece->transform().rotation() * Vec3{1, 0, 0};
        // The city's outer kerbs have no blocks beyond them for strollers to walk.
        if (!walkways->sample_position(at, 3)) continue;
        NavMeshPath path;
        ASSERT_TRUE(walkways->calculate_path(at - along * 3, at + along * 3, path))
            << piece->object().name() << " at " << at.x << ", " << at.z;
        // Completeness is asserted apart from the return value, so a path that stops short of the
        // far end is not accepted.
        ASSERT_TRUE(path.complete) << "the sidewalk is shut at a " << piece->object().name();
        for (std::size_t i = 0; i + 1 < path.corners.size(); ++i) {
            const Vec3 a = path.corners[i], b = path.corners[i + 1];
            // The lower bound of 0.05 on the length avoids dividing by zero when two corners
            // coincide and caps the step at 1, so a tiny leg is sampled at both ends. A leg of 2
            // advances t by 0.025.
            for (float t = 0; t <= 1; t += 0.05f / std::max(distance(a, b), 0.05f)) {
                const Vec3 p = lerp(a, b, t);
                for (const Footprint& f : fixed)
                    ASSERT_GT(ground_distance(p, f), 0.1f)
                        << "a stroller's way runs through a " << f.what << " at " << p.x << ", "
                        << p.z;
            }
        }
    }
}

TEST_F(WorldProps, TrafficCarsDriveWithTheirLampsLitOnlyInTheDarkWeathers) {
    for (auto [weather, lit] : {std::pair{0, false}, {1, true}, {2, true}, {3, false}}) {
        SCOPED_TRACE(weather);
        // Set before start_level() so that the level begins with this weather.
        world.prefs().set_int("SelectedWeather", weather);
        start_level(0);
        drive_off();
        run_seconds(3);
        const std::vector<TrafficCar*> cars = manager().TrafficComponentObject->cars();
        ASSERT_FALSE(cars.empty());
        for (TrafficCar* car : cars) {
            // Stays null when no direct child has the name. In weathers 0 and 3 the lamps are
            // expected to be absent, not merely switched off.
            Object* lamps = nullptr;
            for (std::size_t i = 0; i < car->object().child_count(); ++i)
                if (car->object().child(i).name() == content::TrafficCarLamps::kLampsName)
                    lamps = &car->object().child(i);
            ASSERT_EQ(lamps != nullptr, lit);
            if (!lamps) continue;
            ASSERT_EQ(lamps->child_count(), 4u) << "two head lamps, two tail lamps";
            // The first lamp's material stands for all four.
            const MaterialPtr& glass = lamps->child(0).get_component<MeshRenderer>()->material();
            EXPECT_TRUE(glass && glass->emission_enabled);
        }
    }
}

TEST_F(WorldProps, AnArrowHoversAndTurnsOverTheLevelsFinish) {
    start_level(0);
    drive_off();
    Object& level = find("levelData[0]");
    Object* found = nullptr;
    // Only this level's own children are searched, so a FinishArrow elsewhere in the world cannot
    // be picked up.
    for (std::size_t i = 0; i < level.child_count(); ++i)
        if (level.child(i).name() == "FinishArrow") found = &level.child(i);
    ASSERT_TRUE(found);
    Object& finish = *found;
    ASSERT_EQ(finish.child_count(), 1u) << "the arrow is put in place once";
    Object& arrow = finish.child(0);
    EXPECT_GT(arrow.transform().position().y, 5) << "over a truck's roof";
    const Quat before = arrow.transform().rotation();
    run_seconds(1);
    EXPECT_GT(angle_between(arrow.transform().rotation(), before), 45);
    // Counted again after a second of play, to catch an arrow being added anew while the level
    // runs.
    EXPECT_EQ(finish.child_count(), 1u);
}

TEST_F(WorldProps, SignalsLightOnlyInViewAndDrumsSpin) {
    start_level(0);
    drive_off();
    run_seconds(1);
    // Both counts must end above zero, or the comparison in the loop would have tested just one of
    // its two outcomes.
    int lit = 0, dark = 0;
    for (ObjectVisibilityController* v : world.find_objects_of_type<ObjectVisibilityController>()) {
        const bool seen = v->get_component<MeshRenderer>()->is_visible();
        EXPECT_EQ(v->trafficSignal->active_self(), seen);
        (seen ? lit : dark)++;
    }
    EXPECT_GT(lit, 0) << "some signal in the driver's view";
    EXPECT_GT(dark, 0);
    auto drums = world.find_objects_of_type<AutoRotater>();
    ASSERT_FALSE(drums.empty());
    AutoRotater* drum = drums.front();
    const Quat before = drum->transform().rotation();
    run_seconds(1);
    // One second of spinning turns a drum by about 24, give or take 1.
    EXPECT_NEAR(angle_between(before, drum->transform().rotation()), 24, 1);
}

TEST_F(WorldProps, SmallerDevicesDropAnimalsThenDrumsThenPeople) {
    struct Case {
        int memory_mb;
        bool animals, drums, people;
    };
    // Three of the sizes sit exactly on a tier's upper limit, which belongs to that tier. For
    // 4096, under6 is false and under4 true, so animals and drums go and people stay. 16384 leaves
    // all four flags false and keeps everything.
    for (Case c : {Case{16384, true, true, true}, Case{6144, false, true, true},
                   Case{4096, false, false, true}, Case{2048, false, false, false}}) {
        SCOPED_TRACE(c.memory_mb);
        start_level(0);  // the start-up scene's checker, sorted on its first frame
        world.step();
        if (auto* checker = DeviceCapabilityChecker::Instance.get()) {
            // As sorted at start-up on such a device.
            checker->under8 = false;
            checker->under6 = c.memory_mb > 4096 && c.memory_mb <= 6144;
            checker->under4 = c.memory_mb > 2048 && c.memory_mb <= 4096;
            checker->under2 = c.memory_mb <= 2048;
        }
        // The level is started again because the flags were changed after the first start; the
        // checks below judge this second scene.
        start_level(0);
        EXPECT_EQ(find("Animals").active_self(), c.animals);
        EXPECT_EQ(find("AdDrums").active_self(), c.drums);
        EXPECT_EQ(find("Standers").active_self(), c.people);
    }
}

TEST_F(WorldProps, OnlyTheRainWeatherBringsTheStormAndItStopsTheSkies) {
    for (int weather : {0, 2}) {
        SCOPED_TRACE(weather);
        world.prefs().set_int("SelectedWeather", weather);
        start_level(0);
        drive_off();
        run_seconds(10);
        // Looked up among inactive objects too, since this sky need not be the one showing in
        // weather 0.
        auto* rotator = world.find_including_inactive("RainSky")->get_component<MaterialRotator>();
        EXPECT_EQ(rotator->isRaining, weather == 2);
        // Fetched inside the loop because each pass starts the level anew.
        auto* controller = WeatherController::instance.get();
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->RainParticles->is_playing(), weather == 2);
    }
}

}  // namespace
}  // namespace tg::test
