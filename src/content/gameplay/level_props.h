#pragma once
// Templates of the props the levels place along their routes, and the parts of the trailer
// attach cutscene. Each template builds one object tree, named as the fields that refer to it;
// instantiate it where the level needs it.
//
// Layers and tags the props rely on: the player truck's root is on layer 8 and tagged
// "Player"; the truck's attach point collider is tagged "PAP"; fail objects are tagged
// "failobj".
#include <memory>

#include "level/attach_cutscene.h"
#include "level/level_triggers.h"
#include "level/route_guidance.h"
#include "platform/assets.h"
#include "platform/math.h"
#include "platform/world.h"

namespace tg::content {

// The trailer pickup point: a trigger box with DirectionDetector and a child "posauto" at
// `posauto_offset` (its local frame: where the truck is put, facing the trailer). Place it in
// front of the trailer, as a child of the trailer (it detaches itself on its first frame).
TemplatePtr pickup_point_template(Vec3 trigger_size = {8, 4, 6}, Vec3 posauto_offset = {0, 0, 0});

// A voice-prompt point: a trigger box with DirectionVOHandler speaking `type`.
TemplatePtr voice_prompt_template(DirectionVoType type, Vec3 trigger_size = {12, 4, 4});

// Gives a trailer built from the vehicle package's trailer template the game's attach point:
// on its "AttachPoint" object the package's own point is switched off and the game's takes
// over. `play_cutscene` plays the attach cutscene; otherwise the trailer couples at once.
// (The truck keeps the package's "PAP" point.) Null, with an error logged, when the trailer
// has no "AttachPoint".
CustomTrailerAttachPoint* add_game_attach_point(Object& trailer, bool play_cutscene = true);

// A barrier across the road: a trigger with BarrierController and its arm "Barrier".
TemplatePtr barrier_template(float road_width = 8);
// A barrier whose arm is swung by an animation when the truck arrives.
TemplatePtr animated_barrier_template(float road_width = 8);
// A pole that the truck can knock over: PoleDetection with a kinematic rigid body.
TemplatePtr pole_template();
// A horn zone: CarHornController with its audio source, sounding `clip`.
TemplatePtr horn_trigger_template(AudioClipPtr clip, Vec3 trigger_size = {8, 4, 8});
// A torque-boost zone: PowerIncreasingJunction on a trigger box.
TemplatePtr torque_zone_template(Vec3 trigger_size = {10, 4, 30});
// A fail object: a trigger box tagged "failobj".
TemplatePtr fail_object_template(Vec3 trigger_size = {4, 3, 4});
// A street lamp standing on the kerb at its origin: a post whose arm reaches kStreetLampReach
// along +Z over the road at kStreetLampHeight, with the point light "Lamp" under its head,
// dark until something lights it.
inline constexpr float kStreetLampHeight = 6.6f;
inline constexpr float kStreetLampReach = 1.6f;
TemplatePtr street_lamp_template();
// SnapOnTrigger with its child "childToSnap" at `child_offset`.
TemplatePtr snap_on_trigger_template(Vec3 child_offset = {0, 0, 0}, Vec3 trigger_size = {2, 2, 2});

// The attach cutscene's camera mover on the given camera object (the driving camera's
// camera, which rests at local (0, 0, 0) under its rig).
ParabolicMove& add_attach_cutscene_camera(Object& camera);
// The part of the trailer that rises at the end of the camera flight (an object "RaisedPart"
// under `parent` at `local_position`); one per trailer template.
MoveItUp& add_raised_part(World& world, Object& parent, Vec3 local_position,
                          float value_of_y = 0.346f);

// The hook-up component of a truck or trailer template, added switched off (the start
// cutscene switches it on). On a truck, `camera_destination` is the cutscene viewpoint; on a
// trailer, `pickup_trigger` is its pickup point.
struct VehicleHookUp {
    bool IsTrailer = false;
    Object* CameraDestination = nullptr;
    CustomTrailerAttachPoint* TrailerAttacher = nullptr;
    Object* DirectionDetectionCollider = nullptr;
    Object* NavmeshPoint = nullptr;
    Object* PlayerIcon = nullptr;
};
ObjectsInChildren& add_objects_in_children(Object& vehicle, const VehicleHookUp& parts);

}  // namespace tg::content
