// Each level's start and end cutscenes: the truck driving in, the camera flights and the
// characters standing by.
#include "content/gameplay/scene_parts.h"

#include "content/gameplay/gameplay_panels.h"
#include "content/shared/ui_builders.h"
#include "level/cutscenes.h"
#include "platform/animation.h"

namespace tg::content {

namespace {

// Sideways from a vehicle in the right-hand lane: over the middle of the street, and onto the
// sidewalk (the buildings begin just behind it).
constexpr float kOverTheStreet = 4.0f;
// With the default street the lane runs 3.5 metres from the centre line, so 5 more reaches 8.5,
// between the kerb at 7 and the building fronts at 10.
constexpr float kToTheSidewalk = 5.0f;

Camera& add_cutscene_camera(World& world, Object& parent, const char* name) {
    Object& o = world.create_object(name, &parent);
    auto& camera = o.add_component<Camera>();
    camera.set_far_clip(300);
    camera.set_depth(5);
    return camera;
}

// Characters standing by: an animator whose trigger starts the gesture, picked by a selector.
template <typename Selector>
void add_character(World& world, Object& parent, const char* name, Vec3 at, AnimationType gesture) {
    // The selector type must have animationType and animator members, as both are filled in below.
    Object& o = world.create_object(name, &parent);
    o.transform().set_position(at);
    auto& look = o.add_component<MeshRenderer>();
    look.set_model("pedestrian", {{0, 0.9f, 0}, {0.3f, 0.9f, 0.2f}});
    auto clip = std::make_shared<AnimationClip>(animation_trigger(gesture), AnimationWrap::Loop);
    // The first and last keys are equal, so the loop restarts without a jump. Only the rotation is
    // keyed, which leaves the character where it was placed.
    clip->add_euler("", {{0, {0, 0, 0}}, {0.6f, {0, 25, 0}, Ease::InOutSine}, {1.2f, {0, 0, 0}}});
    auto& animator = o.add_component<Animator>();
    animator.add_state("Idle", nullptr);
    // The string from animation_trigger names the clip and the state and is passed twice to the
    // transition, so these uses have to stay in step.
    animator.add_state(animation_trigger(gesture), clip);
    animator.add_transition(animation_trigger(gesture), animation_trigger(gesture));
    auto& selector = o.add_component<Selector>();
    selector.animationType = gesture;
    selector.animator = &animator;
}

// The aim is worked out only at the two ends, each from its own position, and the rotation is
// eased between them; midway the camera need not point exactly at either target. A look point must
// differ from its camera position, or there is no direction to normalise.
ClipPtr camera_flight(Vec3 from, Vec3 to, Vec3 look_from, Vec3 look_to, float duration) {
    auto clip = std::make_shared<AnimationClip>("CameraFlight");
    clip->add_position("", {{0, from}, {duration, to, Ease::InOutSine}});
    clip->add_rotation(
        "", {{0, Quat::look_rotation((look_from - from).normalized())},
             {duration, Quat::look_rotation((look_to - to).normalized()), Ease::InOutSine}});
    return clip;
}

}  // namespace

// Builds the scene switched off and appends it to the manager's list, so the list follows the
// order of the calls. The handler's Delay sets the pace of the truck and the camera alike, which
// is why it is filled in before the timeline.
void build_start_cutscene(World& world, GameManager& manager, std::size_t i,
                          const GameplayContent& c, Object& root, Object& canvas) {
    const LevelSpec& spec = c.levels[i];
    const LevelGeometry& g = c.geometry[i];
    Object& scene = world.create_object(indexed("StartCutScenes", i), &root);
    scene.set_active(false);
    auto& handler = scene.add_component<StartCutSceneHandler>();
    handler.Delay = spec.start_cutscene.delay;
    handler.skyStateObject = spec.start_cutscene.night ? SkyState::Night : SkyState::Day;
    handler.vehicleInsstart = spec.start_cutscene.vehicleInsstart;
    handler.GamePlayDataHolderObject = c.data;
    if (spec.start_cutscene.skip) {
        Object& skip_canvas = make_canvas(world, "CutSceneCanvas", 5);
        // Hanging the canvas under the scene makes the skip button appear and vanish with the
        // cutscene.
        skip_canvas.transform().set_parent(&scene.transform(), false);
        handler.SkipButton = &build_skip_button(world, skip_canvas);
    }
    // The truck model rolls up the lane towards the spawn while the camera sweeps down.
    Vec3 forward = g.truck.rotation * Vec3::forward();
    Object& mount = world.create_object("CutSceneTruck", &scene);
    auto& model = mount.add_component<PlayerTruckInstantiateInCS>();
    model.GamePlayDataHolderObject = c.data;
    model.target = &mount;
    auto drive_in = std::make_shared<AnimationClip>("DriveIn");
    // For a truck spawning at z = 60 and facing north, the roll ends at 46 with vehicleInsstart
    // set and at 60 without it; it begins 40 metres further back, at 6 or 20.
    Vec3 stop = g.truck.position - forward * (spec.start_cutscene.vehicleInsstart ? 14.0f : 0.0f);
    drive_in->add_position("", {{0, stop - forward * 40.0f}, {handler.Delay, stop, Ease::OutSine}});
    // A single key holds the spawn's heading for the whole drive.
    drive_in->add_rotation("", {{0, g.truck.rotation}});
    auto& timeline = scene.add_component<CutsceneTimeline>();
    timeline.add_object_track(mount, drive_in);
    Camera& camera = add_cutscene_camera(world, scene, "CutSceneCamera");
    // Both ends of the flight lie over the street, above the oncoming lane: a camera moved
    // sideways from the truck's lane soon stands inside the buildings along the sidewalk.
    Vec3 side = g.truck.rotation * Vec3::right();
    // The camera starts 30 metres behind the spawn and 24 up, and ends 10 metres ahead of it and 3
    // up, looking back at the place where the truck stops.
    Vec3 high = g.truck.position - side * kOverTheStreet + Vec3{0, 24, 0} - forward * 30.0f;
    Vec3 low = g.truck.position - side * kOverTheStreet + Vec3{0, 3, 0} + forward * 10.0f;
    // The flight outlasts the handler's Delay by 0.2 seconds and the track by a full second, so
    // the shot is still running when the delay is over: a Delay of 6 gives 6.2 and 7.
    timeline.add_camera_track(
        camera.object(),
        camera_flight(high, low, stop - forward * 30.0f, stop, handler.Delay + 0.2f), 0,
        handler.Delay + 1.0f);
    Vec3 kerb = g.truck.position + side * kToTheSidewalk;
    // The gesture alternates with the level index: even ones walk and talk, odd ones talk on the
    // phone.
    add_character<CutSceneAIAnimationSelector>(
        world, scene, "CutSceneAI", kerb + forward * 6.0f,
        i % 2 ? AnimationType::TalkOnPhone : AnimationType::WalkAndTalk);
    add_character<CutSceneAIAnimationSelector>(world, scene, "CutSceneAI", kerb + forward * 9.0f,
                                               AnimationType::Argument);
    world.create_object("AnimShifter", &scene).add_component<CutScenesAnimShifter>();
    manager.StartCutScenes.emplace_back(&scene);
    (void)canvas;
}

// Mirrors the start cutscene around the finish pose: the scene is built switched off, and its
// handler sits on a child object of its own.
void build_end_cutscene(World& world, GameManager& manager, std::size_t i, const GameplayContent& c,
                        Object& root) {
    const LevelSpec& spec = c.levels[i];
    const LevelGeometry& g = c.geometry[i];
    Object& scene = world.create_object(indexed("EndCutScenes", i), &root);
    scene.set_active(false);
    // The handler removes only its own object when the results come up, so the cutscene's last
    // shot stays behind the results panel.
    world.create_object("EndCutSceneDirector", &scene).add_component<EndCutSceneHandler>().Delay =
        spec.end_cutscene.delay;
    Vec3 forward = g.finish.rotation * Vec3::forward();
    Vec3 side = g.finish.rotation * Vec3::right();
    if (spec.end_cutscene.shows_own_truck) {
        // No timeline track moves this mount, so the truck stands at the finish pose throughout.
        Object& mount = world.create_object("CutSceneTruck", &scene);
        mount.transform().set_position(g.finish.position);
        mount.transform().set_rotation(g.finish.rotation);
        auto& model = mount.add_component<PlayerTruckInstantiateInCS>();
        model.GamePlayDataHolderObject = c.data;
        model.target = &mount;
    }
    Camera& camera = add_cutscene_camera(world, scene, "EndCutSceneCamera");
    auto& timeline = scene.add_component<CutsceneTimeline>();
    // The camera passes from 16 metres ahead of the finish to 10 behind it while climbing from 4
    // to 9 metres. Both look points are the finish itself, so the view swings round as it goes by.
    Vec3 from = g.finish.position + forward * 16.0f - side * kOverTheStreet + Vec3{0, 4, 0};
    Vec3 to = g.finish.position - forward * 10.0f - side * kOverTheStreet + Vec3{0, 9, 0};
    // The flight takes exactly the handler's delay, and the track's extra second keeps the last
    // view in place beyond it.
    timeline.add_camera_track(
        camera.object(),
        camera_flight(from, to, g.finish.position, g.finish.position, spec.end_cutscene.delay), 0,
        spec.end_cutscene.delay + 1.0f);
    Vec3 kerb = g.finish.position + side * kToTheSidewalk;
    add_character<CutSceneAIAnimationSelector>(world, scene, "CutSceneAI", kerb,
                                               AnimationType::Cheer);
    add_character<CutSceneAIAnimationSelector>(world, scene, "CutSceneAI", kerb + forward * 3.0f,
                                               AnimationType::StandingClap);
    // The animal goes through the same helper with its own selector type, 2 metres behind the
    // cheering character.
    add_character<AnimalAnimationSelector>(world, scene, "Animal", kerb - forward * 2.0f,
                                           AnimationType::Idle);
    manager.EndCutScenes.emplace_back(&scene);
}

}  // namespace tg::content
