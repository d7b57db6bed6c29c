// The trailer pickup point and the voice-prompt points, with real triggers.
#include <gtest/gtest.h>

#include "content/startup/audio_content.h"
#include "content/gameplay/level_props.h"
#include "driving_aids_fixture.h"
#include "level/game_manager.h"
#include "level/gameplay_hud.h"
#include "level/route_guidance.h"
#include "platform/audio.h"
#include "platform/ui.h"

namespace tg::test {
namespace {

// Checks the turn prompts and the trailer pickup by moving a truck or a traffic car through their
// triggers. The prompts act on the turn images of a small HUD, which a test has to build by
// calling hud() before anything enters a trigger. Pickup adds a bare GameManager, a truck and a
// trailer; when the truck enters the point, the detector parks it and switches the manager's
// arrows, paths, fade image and camera over to the delivery leg. Spoken prompts are read back from
// the audio play log.
class RouteGuidance : public DrivingAids {
  protected:
    // A HUD with only the pieces the guidance shows and hides.
    CustomGamePlayCanvas& hud() {
        World::BuildScope scope(world);
        Object& o = world.create_object("GamePlayCanvas");
        auto& h = o.add_component<CustomGamePlayCanvas>();
        h.instructionPanel = true;
        h.LeftTurnDirectionImage =
            world.create_object("LeftTurnDirectionImage", &o).add_component<Image>();
        h.RightTurnDirectionImage =
            world.create_object("RightTurnDirectionImage", &o).add_component<Image>();
        h.WrongDirectionPanelObject = world.create_object("WrongDirectionPanelObject", &o);
        // Both images start hidden, so one that is active later was shown by a prompt.
        h.LeftTurnDirectionImage->object().set_active(false);
        h.RightTurnDirectionImage->object().set_active(false);
        return h;
    }

    // Keeps only clips played by the "DirectionalVO" source, in play order, so other sounds in the
    // log do not disturb the comparison.
    std::vector<std::string> prompts_spoken() {
        std::vector<std::string> out;
        for (const AudioLogEntry& e : AudioSystem::of(world).play_log()) {
            if (e.source == "DirectionalVO") out.push_back(e.clip);
        }
        return out;
    }
};

// A prompt hides both images two seconds after it fires, and a later prompt does not cancel that.
// Left shows at 0 s, right replaces it at about 1 s, and the hide due at 2 s takes the right image
// down after only about one second on screen.
TEST_F(RouteGuidance, SecondTurnImageReplacesTheFirstAndTheFirstHideStillHidesBoth) {
    content::build_audio_manager(world);
    CustomGamePlayCanvas& h = hud();
    world.instantiate(*content::voice_prompt_template(DirectionVoType::TurnLeft), {0, 0, 0}, {});
    world.instantiate(*content::voice_prompt_template(DirectionVoType::TurnRight), {30, 0, 0}, {});
    Object& truck = probe("Truck", 8, {-30, 1, 0});
    world.step();
    auto left = [&] { return h.LeftTurnDirectionImage->object().active_self(); };
    auto right = [&] { return h.RightTurnDirectionImage->object().active_self(); };

    move(truck, {0, 1, 0});
    // The waits below count from this moment, the first prompt, and not from the second one.
    const double first = world.time().time();
    EXPECT_TRUE(left());
    EXPECT_FALSE(right());
    run_seconds(1.0);
    move(truck, {30, 1, 0});
    EXPECT_TRUE(right());
    EXPECT_FALSE(left());
    while (world.time().time() < first + 1.9) world.step();
    EXPECT_TRUE(right());
    while (world.time().time() < first + 2.1) world.step();
    EXPECT_FALSE(right());
    EXPECT_FALSE(left());
    EXPECT_EQ(prompts_spoken(), (std::vector<std::string>{"TurnLeft", "TurnRight"}));

    // Each point speaks once per level.
    move(truck, {0, 1, 0});
    // This second visit to the left point adds no clip, so the count stays at two.
    move(truck, {-30, 1, 0});
    EXPECT_EQ(prompts_spoken().size(), 2u);
}

class Pickup : public RouteGuidance {
  protected:
    // Sets only the manager fields the pickup uses, in their state before the trailer is attached:
    // start arrow and path on, end arrow and path off, fade image off.
    Pickup() {
        World::BuildScope scope(world);
        Object& camera = world.instantiate(vehicle_camera_template());
        Object& manager = world.create_object("GameManager");
        gm = &manager.add_component<GameManager>();
        gm->DrivingCamera = camera.get_component<VehicleCamera>();
        // Makes a one-object list, the shape of the arrow and path fields; fadeImg is a single
        // reference and takes element 0.
        auto entry = [&](const char* name, bool active) {
            Object& o = world.create_object(name);
            o.set_active(active);
            return std::vector<Ref<Object>>{&o};
        };
        gm->startArrow = entry("startArrow", true);
        gm->endarrow = entry("endarrow", false);
        gm->startPath = entry("startPath", true);
        gm->endPath = entry("endPath", false);
        gm->fadeImg = entry("fadeImg", false)[0];

        truck = &world.instantiate(truck_template("Truck"), {0, 0, -40}, {});
        auto& distances = truck->add_component<CamDistanceCustom>();
        // The camera has to take over exactly these two values, 21 and 6.5, once the truck is at
        // the point.
        distances.leveltrailerdistance = {21};
        distances.leveltrailerheight = {6.5f};
        distances.trailerattacher = world.create_object("trailerattacher", truck);
        gm->SelectedPlayerTruck = truck;

        Object& trailer = world.create_object("Trailer");
        trailer.transform().set_position({0, 0, 20});
        trailer.transform().set_euler_angles({0, 30, 0});
        pickup =
            &world.instantiate(*content::pickup_point_template({8, 4, 8}, {0, 0, 1}), &trailer);
        // Ten units behind the trailer along its own axis. With the trailer at z = 20 and turned
        // 30 degrees, that is (-5, 0, 11.34) in the world.
        pickup->transform().set_local_position({0, 0, -10});
        detector = pickup->get_component<DirectionDetector>();
    }

    GameManager* gm = nullptr;
    Object* truck = nullptr;
    Object* pickup = nullptr;
    DirectionDetector* detector = nullptr;
};

// Runs three visits in order: a car before the pickup, the truck itself, then a car while the
// truck is parked.
TEST_F(Pickup, TrafficChangesNothingAndReArmsThePointWhenItLeaves) {
    CustomGamePlayCanvas& h = hud();
    world.step();
    EXPECT_EQ(pickup->parent(), nullptr);  // detached on its first frame
    // Read after the detach, when local and world position are the same; the moves below aim at
    // this spot.
    const Vec3 at = pickup->transform().position();
    Object& car = probe("TrafficCar", 0, {40, 1, 0}, "Vehicle");

    move(car, at + Vec3{0, 1, 0});
    EXPECT_FALSE(detector->IsSettled);
    EXPECT_FALSE(gm->fadeImg->active_self());
    EXPECT_TRUE(gm->startArrow[0]->active_self());
    move(car, {40, 1, 0});

    // The truck is moved only roughly into the trigger. The detector then places it exactly on
    // posauto and makes it kinematic, so physics cannot push it off.
    move(*truck, at);
    EXPECT_TRUE(detector->IsSettled);
    EXPECT_EQ(detector->TruckObject, truck);
    EXPECT_TRUE(truck->get_component<Rigidbody>()->is_kinematic());
    const Transform& spot = detector->posauto->transform();
    EXPECT_LT(distance(truck->transform().position(), spot.position()), 1e-3f);
    EXPECT_LT(angle_between(truck->transform().rotation(), spot.rotation()), 0.01f);
    EXPECT_TRUE(gm->fadeImg->active_self());
    EXPECT_FALSE(gm->startArrow[0]->active_self());
    EXPECT_TRUE(gm->endarrow[0]->active_self());
    EXPECT_FALSE(gm->startPath[0]->active_self());
    EXPECT_TRUE(gm->endPath[0]->active_self());
    EXPECT_FLOAT_EQ(gm->DrivingCamera->follow_distance(), 21);
    EXPECT_FLOAT_EQ(gm->DrivingCamera->follow_height(), 6.5f);
    // Brackets the moment trailerattacher is switched off: still active 1.4 s after the truck
    // arrives, inactive at 1.6 s.
    run_seconds(1.4);
    EXPECT_TRUE(truck->find_descendant("trailerattacher")->active_self());
    run_seconds(0.2);
    EXPECT_FALSE(truck->find_descendant("trailerattacher")->active_self());

    // A traffic car passing through while the truck waits: nothing moves, but leaving re-arms.
    const Vec3 parked = truck->transform().position();
    move(car, at + Vec3{0, 1, 0});
    EXPECT_EQ(truck->transform().position(), parked);
    EXPECT_TRUE(detector->IsSettled);
    // The exit is not filtered by who leaves: the car clears IsSettled although the truck has not
    // moved. The wrong-direction panel still stays hidden.
    move(car, {40, 1, 0});
    EXPECT_FALSE(detector->IsSettled);
    EXPECT_FALSE(h.WrongDirectionPanelObject->active_self());
}

}  // namespace
}  // namespace tg::test
