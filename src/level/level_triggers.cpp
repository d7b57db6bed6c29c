/*
 * Reacts to trucks and other objects touching a level's trigger zones and colliders. Callbacks
 * filter by layer or tag before they act, and several set a bool latch so that a repeated contact
 * does nothing until the latch is cleared. The trailer coupling runs in steps: on_attach_point
 * records the truck and either signals the listener or freezes the truck for a cutscene, then
 * AttachTheTrailer couples them and schedules the release. AttachTheTrailer therefore needs a
 * recorded truck first.
 */
#include "level/level_triggers.h"

#include "core/static_events.h"
#include "level/audio_manager.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/tween.h"

namespace tg {

namespace {

bool on_layer(const Collider& collider, int layer) {
    return collider.object().layer() == layer;
}

void play_sound(std::string_view name) {
    if (AudioManager::instance) AudioManager::instance->PlaySound(name);
}

Tween swing_barrier(Object& arm, Vec3 euler) {
    return tween::local_rotate(arm.transform(), euler, BarrierController::kSwingTime,
                               RotateMode::Fast)
        .set_ease(Ease::Linear);
}

void set_kinematic(const Ref<VehicleController>& vehicle, bool kinematic) {
    if (vehicle && vehicle->rigidbody()) vehicle->rigidbody()->set_kinematic(kinematic);
}

}  // namespace

// ---- CustomTrailerAttachPoint ---------------------------------------------------------

void CustomTrailerAttachPoint::on_attach_point(TrailerAttachPoint& other,
                                               VehicleController& other_vehicle) {
    // Both references are stored before any event is raised, because a listener may call
    // AttachTheTrailer from inside raise(), and that reads otherVehicle.
    otherAttacher = other;
    otherVehicle = other_vehicle;
    if (!DoPlayCutScene) {
        // The cutscene camera's listener couples at once.
        StaticEventsHolder::StopAttachCutScene.raise();
        return;
    }
    // With no listener nothing would play the cutscene, so the truck is not frozen.
    // SingleTimeCaller stays false in that case, and a later contact can still start it.
    if (SingleTimeCaller || StaticEventsHolder::PlayAttachCutScene.empty()) return;
    StaticEventsHolder::PlayAttachCutScene.raise();
    SingleTimeCaller = true;
    // The truck waits while the cutscene plays.
    set_kinematic(otherVehicle, true);
}

void CustomTrailerAttachPoint::AttachTheTrailer() {
    if (!otherVehicle) {
        log().error("CustomTrailerAttachPoint: no truck has reached this trailer");
        return;
    }
    attach_trailer(*otherVehicle);
    // The release also ends the freeze that DirectionDetector::place_truck puts on the truck,
    // since that class does not lift it itself. If no freeze is in force, clearing the flag
    // changes nothing.
    invoke("Thoradelay", kReleaseDelay, [this] { Thoradelay(); });
    StaticEventsHolder::IsTrailerAttached = true;
}

void CustomTrailerAttachPoint::Thoradelay() {
    set_kinematic(otherVehicle, false);
}

// ---- SnapOnTrigger --------------------------------------------------------------------

void SnapOnTrigger::on_trigger_enter(Collider& other) {
    if (!on_layer(other, kPlayerTruckLayer) || !other.object().compare_tag(targetTag)) return;
    if (!childToSnap) return;
    // The whole object is shifted by the gap between child and collider, so childToSnap has to
    // move along with this object. With the collider at x = 5 and the child at x = 3, the object
    // moves by +2 and the child ends at 5. Rotation is left alone.
    const Vec3 offset = other.transform().position() - childToSnap->transform().position();
    transform().set_position(transform().position() + offset);
}

// ---- BarrierController ----------------------------------------------------------------

void BarrierController::on_trigger_enter(Collider& other) {
    if (!on_layer(other, kPlayerTruckLayer) || SingleTimer) return;
    log().debug("ASD");
    SingleTimer = true;
    RRR();
}

void BarrierController::on_trigger_exit(Collider& other) {
    // The truck's own exit is ignored here, so the arm does not close when the truck leaves the
    // trigger. Clearing SingleTimer below lets the next truck entry open it again.
    if (!on_layer(other, kBarrierAndHornLayer)) return;
    log().debug("FGH");
    if (Barrier) swing_barrier(*Barrier, {0, 0, -180});
    SingleTimer = false;
}

void BarrierController::RRR() {
    // Open and closed differ by 90 degrees about y; the z angle of -180 is the same in both, so
    // only the y turn shows.
    if (Barrier) swing_barrier(*Barrier, {0, 90, -180});
}

// ---- BarrierControllerAnim ------------------------------------------------------------

void BarrierControllerAnim::on_trigger_enter(Collider& other) {
    if (!on_layer(other, kPlayerTruckLayer) || SingleTimer) return;
    log().debug("ASD");
    SingleTimer = true;
    // Enabling the animator is what sets the animation going, so it has to be disabled until then.
    // SingleTimer is not cleared in this class.
    if (anim) anim->set_enabled(true);
}

// ---- PoleDetection --------------------------------------------------------------------

void PoleDetection::on_trigger_enter(Collider& other) {
    if (!other.object().compare_tag("Player") || singleTimeCaller) return;
    // A kinematic body ignores forces; clearing the flag hands the pole to the physics. The latch
    // keeps later contacts from scheduling the removal again.
    if (rb) rb->set_kinematic(false);
    singleTimeCaller = true;
    world().destroy(object(), kRemoveDelay);
}

void PoleDetection::AssignRigidBody() {
    rb = get_component<Rigidbody>();
}

// ---- CollissionDetection --------------------------------------------------------------

void CollissionDetection::on_collision_enter(const Collision& collision) {
    if (!collision.game_object || collision.game_object->layer() != kPlayerTruckLayer) return;
    log().error("Collisision accure");
    play_sound("AngryVO");
}

// ---- CarHornController ----------------------------------------------------------------

void CarHornController::on_trigger_enter(Collider& other) {
    // There is no latch, so each entry from either layer sounds the horn again.
    if (!on_layer(other, kBarrierAndHornLayer) && !on_layer(other, kPlayerTruckLayer)) return;
    if (_audioSource) _audioSource->play_one_shot(_audioClip);
}

// ---- PowerIncreasingJunction ----------------------------------------------------------

void PowerIncreasingJunction::on_trigger_enter(Collider& other) {
    if (!on_layer(other, kPlayerTruckLayer) || limiter) return;
    VehicleController* vehicle = VehicleSceneManager::active_player_vehicle(world());
    if (!vehicle) return;
    // The latch is set only once a vehicle is found, so an entry without one can be retried. It
    // also protects the saved value: with a torque of 800, a second entry would otherwise store
    // 1200 as the default, and the exit could not restore 800.
    limiter = true;
    defaultTorque = vehicle->max_engine_torque();
    vehicle->set_max_engine_torque(kBoostedTorque);
}

void PowerIncreasingJunction::on_trigger_exit(Collider& other) {
    if (!on_layer(other, kPlayerTruckLayer) || !limiter) return;
    if (VehicleController* vehicle = VehicleSceneManager::active_player_vehicle(world())) {
        vehicle->set_max_engine_torque(defaultTorque);
    }
    // Cleared even when no vehicle is active, so the zone can boost again on the next entry.
    limiter = false;
}

// ---- CruiseHandler --------------------------------------------------------------------

void CruiseHandler::CruiseActivator() {
    if (!BrakeButton || !RaceButton) return;
    // The brake wins: while it is held the race pedal is let go, otherwise the race pedal is
    // pressed. The brake is sampled only during this call, so a later change has no effect until
    // the next one.
    if (!BrakeButton->held()) RaceButton->set_held(true);
    if (BrakeButton->held()) RaceButton->set_held(false);
}

}  // namespace tg
