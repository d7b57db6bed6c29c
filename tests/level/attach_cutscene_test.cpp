// The trailer attach cutscene from the truck's arrival to the finish point, the attach without
// a cutscene, and fail objects, on the vehicle package's truck and trailer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/gameplay/level_props.h"
#include "driving_aids_fixture.h"
#include "level/attach_cutscene.h"
#include "level/game_manager.h"
#include "level/level_triggers.h"
#include "world/cameras.h"

namespace tg::test {
namespace {

// Tests call build first, because the object pointers stay null until then, then start_driving,
// and record_all if they need the event list. Each test then moves the truck or trailer by its
// transform and checks what the level did.
class AttachCutScene : public DrivingAids {
  protected:
    // play_cutscene reaches only the attach point, through the trailer template's lambda, so both
    // variants share the same scene. The truck starts 26 m beyond the pickup point (z 40 against z
    // 14), which leaves the hitching to the test's own move.
    void build(bool play_cutscene) {
        World::BuildScope scope(world);
        Object& manager = world.create_object("GameManager");
        gm = &manager.add_component<GameManager>();
        gm->FinishPoint = world.create_object("FinishPoint");
        // The finish point and the fail panel start switched off, so finding either one active
        // later proves that the level switched it on.
        gm->FinishPoint->set_active(false);
        gm->VehicleControlsCanvas = world.create_object("VehicleControlsCanvas");
        gm->levelfailObj = world.create_object("levelfailObj");
        gm->levelfailObj->set_active(false);

        follow = &world.create_object("FollowFromAbove").add_component<FollowFromAbove>();
        Object& rig = world.instantiate(vehicle_camera_template());
        camera = &rig.child(0).child(0);
        content::add_attach_cutscene_camera(*camera);

        const ObjectTemplate truck_base = truck_template("Truck");
        // The base template runs first, so the extra parts are added to a complete truck. The
        // lambda holds its own copy of the base and does not depend on this function's locals.
        const ObjectTemplate truck_tmpl{
            "Truck", [truck_base](Object& root) {
                truck_base.build(root);
                Object& view = root.world().create_object("CameraDestination", &root);
                // The view is a child of the truck and travels with it, so its world position has
                // to be read after the truck has moved.
                view.transform().set_local_position({4, 5, -3});
                view.transform().set_local_euler_angles({30, -60, 0});
                content::add_objects_in_children(root, {.CameraDestination = &view});
            }};
        const ObjectTemplate trailer_base = trailer_template("Trailer");
        const ObjectTemplate trailer_tmpl{
            "Trailer", [trailer_base, play_cutscene](Object& root) {
                trailer_base.build(root);
                Object& pickup = root.world().instantiate(*content::pickup_point_template(), &root);
                pickup.transform().set_local_position({0, 0, 14});
                content::add_raised_part(root.world(), root, {0, 1.5f, -4.9f});
                content::add_objects_in_children(
                    root, {.IsTrailer = true,
                           .TrailerAttacher = content::add_game_attach_point(root, play_cutscene),
                           .DirectionDetectionCollider = &pickup});
            }};
        trailer = &world.instantiate(trailer_tmpl, {0, 0, 0}, {});
        truck = &world.instantiate(truck_tmpl, {0, 0, 40}, {});
        pickup = trailer->find_descendant("DirectionDetectionCollider");
        raised = trailer->find_descendant("RaisedPart");
    }

    // The truck is held kinematic so that physics does not shift it during the set-up. The first
    // step gives the built components a frame before the ObjectsInChildren are enabled, and the
    // second gives those a frame to act. The truck is still kinematic on return.
    void start_driving() {
        truck->get_component<Rigidbody>()->set_kinematic(true);
        world.step();
        truck->get_component<ObjectsInChildren>()->set_enabled(true);
        trailer->get_component<ObjectsInChildren>()->set_enabled(true);
        world.step();
    }

    // Where the truck stands with its fifth wheel under the kingpin.
    Vec3 hitched() const {
        const Vec3 kingpin = trailer->find_descendant("AttachPoint")->transform().position();
        const Vec3 fifth_wheel = truck->find_descendant("PAP")->transform().position();
        // Shifting the truck by the gap between the two points works because the fifth wheel keeps
        // its offset from the truck's origin while the truck does not turn. If the kingpin were at
        // z 5 and the fifth wheel at z 38, a truck at z 40 would go to z 7.
        Vec3 at = truck->transform().position() + (kingpin - fifth_wheel);
        // The truck keeps its own height, or a difference in height between the two points would
        // lift it or sink it into the ground.
        at.y = truck->transform().position().y;
        return at;
    }

    // Name and time are pushed together, so times[i] belongs to events[i]. The handler looks up
    // on_event at each raise, which lets a test set it after record_all. The name is kept as a
    // bare pointer and must outlive the fixture, as a string literal does.
    void record(Event<>& event, const char* name) {
        tokens.emplace_back(&event, event.add([this, name] {
            events.push_back(name);
            times.push_back(world.time().time());
            on_event(name);
        }));
    }
    // Call this after start_driving, so that events raised during the set-up stay out of the list.
    void record_all() {
        record(StaticEventsHolder::PlayAttachCutScene, "PlayAttachCutScene");
        record(StaticEventsHolder::PullArmsUp, "PullArmsUp");
        record(StaticEventsHolder::StopAttachCutScene, "StopAttachCutScene");
        record(StaticEventsHolder::EnableFinishPoint, "EnableFinishPoint");
        record(StaticEventsHolder::UnfadeCanvas, "UnfadeCanvas");
    }
    ~AttachCutScene() override {
        // The events are static and outlive the fixture, while the handlers capture this. Left in
        // place, they would run on a destroyed fixture in the next test.
        for (auto& [event, token] : tokens) event->remove(token);
    }

    bool truck_kinematic() const { return truck->get_component<Rigidbody>()->is_kinematic(); }
    bool coupled() const { return trailer->get_component<TrailerController>()->attached(); }

    GameManager* gm = nullptr;
    FollowFromAbove* follow = nullptr;
    Object* camera = nullptr;
    Object* truck = nullptr;
    Object* trailer = nullptr;
    Object* pickup = nullptr;
    Object* raised = nullptr;
    std::vector<std::string> events;
    std::vector<double> times;
    // The default does nothing but is callable, since calling an empty std::function throws.
    std::function<void(const std::string&)> on_event = [](const std::string&) {};
    std::vector<std::pair<Event<>*, EventToken>> tokens;
};

TEST_F(AttachCutScene, RunsInOrderFromArrivalToTheFinishPoint) {
    build(true);
    start_driving();
    EXPECT_EQ(follow->target, truck);
    record_all();
    Vec3 camera_at_pull{};
    float raised_at_stop = 0;
    bool coupled_at_stop = false, attached_at_stop = false, kinematic_at_stop = false;
    // These values are sampled inside the events because they no longer hold at the end of the
    // run: by then the camera has left the viewpoint.
    on_event = [&](const std::string& name) {
        if (name == "PullArmsUp") camera_at_pull = camera->transform().position();
        if (name == "StopAttachCutScene") {
            raised_at_stop = raised->transform().local_position().y;
            coupled_at_stop = coupled();
            attached_at_stop = StaticEventsHolder::IsTrailerAttached;
            kinematic_at_stop = truck_kinematic();
        }
    };

    // start_driving left the truck kinematic. Clearing that here means the check after the move
    // can pass only if the cutscene froze the truck.
    truck->get_component<Rigidbody>()->set_kinematic(false);
    move(*truck, hitched());
    ASSERT_EQ(events, std::vector<std::string>{"PlayAttachCutScene"});
    EXPECT_TRUE(truck_kinematic());
    EXPECT_FALSE(gm->VehicleControlsCanvas->active_self());
    run_seconds(5);

    EXPECT_EQ(events,
              (std::vector<std::string>{"PlayAttachCutScene", "PullArmsUp", "StopAttachCutScene",
                                        "EnableFinishPoint", "UnfadeCanvas"}));
    // This has to be an assert, because the lines below index up to times[4] and a failed
    // expectation above does not stop the test.
    ASSERT_EQ(times.size(), 5u);
    EXPECT_NEAR(times[1] - times[0], 2.0, 0.1);  // the camera's flight
    EXPECT_NEAR(times[2] - times[1], 2.0, 0.1);  // the rise
    // Exact equality holds because both times are the game time of one and the same frame.
    EXPECT_EQ(times[4], times[2]);
    const Vec3 viewpoint = truck->find_descendant("CameraDestination")->transform().position();
    EXPECT_LT(distance(camera_at_pull, viewpoint), 0.05f);
    EXPECT_NEAR(raised_at_stop, 0.346f, 1e-4f);
    EXPECT_TRUE(coupled_at_stop);
    EXPECT_TRUE(attached_at_stop);
    EXPECT_TRUE(kinematic_at_stop);
    EXPECT_TRUE(gm->FinishPoint->active_self());
    EXPECT_TRUE(gm->VehicleControlsCanvas->active_self());
    EXPECT_FALSE(pickup->active_self());
    EXPECT_TRUE(world.log().contains("CameraMovesBack "));

    // Released a second after the coupling; the camera is back on its rig.
    while (world.time().time() < times[2] + 0.95) world.step();
    // The flight and the rise put the stop near 4 s and the release near 5 s, so the 5 s run above
    // ends just short of it. With a longer run the truck would already be free here.
    EXPECT_TRUE(truck_kinematic());
    while (world.time().time() < times[2] + 1.05) world.step();
    EXPECT_FALSE(truck_kinematic());
    run_seconds(2);
    // The local position is measured from the camera's parent, so near zero means it sits on its
    // mount again, wherever the truck is.
    EXPECT_LT(camera->transform().local_position().length(), 1e-3f);
    EXPECT_TRUE(coupled());
    // Once per attach point.
    EXPECT_EQ(events.size(), 5u);
}

TEST_F(AttachCutScene, WithoutACutSceneTheTrailerCouplesAtOnceAndTheFinishStaysOff) {
    build(false);
    start_driving();
    record_all();
    move(*truck, hitched());
    // One frame is enough, and the missing PlayAttachCutScene and EnableFinishPoint matter as much
    // as the event that is there.
    EXPECT_EQ(events, std::vector<std::string>{"StopAttachCutScene"});
    EXPECT_TRUE(coupled());
    EXPECT_TRUE(StaticEventsHolder::IsTrailerAttached);
    EXPECT_FALSE(pickup->active_self());
    // The wait gives a delayed switch-on of the finish point time to show itself.
    run_seconds(3);
    EXPECT_FALSE(gm->FinishPoint->active_self());
}

TEST_F(AttachCutScene, AFailObjectFailsTheLevelFromTruckOrTrailer) {
    build(true);
    start_driving();
    // start_driving froze only the truck, and the trailer has to stay where move puts it too.
    trailer->get_component<Rigidbody>()->set_kinematic(true);
    world.instantiate(*content::fail_object_template({4, 3, 4}), {60, 0, 60}, {});
    world.step();
    // Each touch requests one level-failed interstitial, however many of the vehicle's
    // colliders (the truck's body and its "PAP" point) go in.
    const char* request = "GameManager: no AdsController for the level-failed interstitial";
    // The truck goes in twice, to show that the fail object reacts again after the vehicle has
    // left it.
    for (Object* vehicle : {truck, trailer, truck}) {
        SCOPED_TRACE(vehicle->name());
        gm->levelfailObj->set_active(false);
        // The log keeps growing over the three rounds, so each touch is measured as a difference:
        // the second takes the count from 1 to 2.
        const int requests = lines(request);
        const Vec3 was = vehicle->transform().position();
        move(*vehicle, {60, 0, 60});
        EXPECT_TRUE(gm->levelfailObj->active_self());
        EXPECT_EQ(lines(request), requests + 1);
        // Moving back lets a frame pass outside the trigger, so the next touch counts as a new
        // entry.
        move(*vehicle, was);
    }
}

}  // namespace
}  // namespace tg::test
