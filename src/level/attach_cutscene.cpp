/*
 * Runs the trailer coupling cutscene as a chain of static events, so its parts never call each
 * other directly. PlayAttachCutScene sends the camera to the viewpoint, its arrival raises
 * PullArmsUp, and the end of that lift raises StopAttachCutScene, EnableFinishPoint and
 * UnfadeCanvas in turn. Vehicles hand their viewpoint and attach point to the camera through
 * ParabolicMove::instance when they are enabled, so the camera must have woken before them. Each
 * listener added in on_enable is removed in on_disable.
 */
#include "level/attach_cutscene.h"

#include "core/static_events.h"
#include "level/audio_manager.h"
#include "level/game_manager.h"
#include "level/level_triggers.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/tween.h"
#include "world/cameras.h"

namespace tg {

// ---- ObjectsInChildren ----------------------------------------------------------------

void ObjectsInChildren::on_enable() {
    if (IsTrailer) {
        log().error("Trailer Enabled");
    } else {
        if (FollowFromAbove::instance) FollowFromAbove::instance->target = object();
    }
    StaticEventsHolder::StopAttachCutScene.add(this, &ObjectsInChildren::HideIcon);
    // Only references that are set are copied, so a truck and a trailer can both pass through here
    // without the one that lacks a field clearing what the other gave.
    if (ParabolicMove* mover = ParabolicMove::instance.get()) {
        if (CameraDestination) mover->target = CameraDestination;
        if (TrailerAttacher) mover->TrailerAttacher = TrailerAttacher;
    }
}

void ObjectsInChildren::on_disable() {
    StaticEventsHolder::StopAttachCutScene.remove(this, &ObjectsInChildren::HideIcon);
    // Exits are not heard while switched off.
    failTouches_.clear();
}

void ObjectsInChildren::on_trigger_enter(Collider& other) {
    if (!other.object().compare_tag("failobj")) return;
    // The count is read before it is raised: the first collider in sees 0 and goes on to fail the
    // level, a second sees 1 and stops here.
    if (touches_of(other.object())++ > 0) return;
    if (GameManager::instance) GameManager::instance->LevelFail();
}

void ObjectsInChildren::on_trigger_exit(Collider& other) {
    if (!other.object().compare_tag("failobj")) return;
    int& touches = touches_of(other.object());
    // An exit can arrive with a count of 0, since on_disable forgets touches. Going to -1 would
    // let the next two colliders each fail the level.
    if (touches > 0) --touches;
}

// The reference points into the vector, so use it before the next call, which may erase entries or
// grow the storage. Entries whose object is gone are dropped first.
int& ObjectsInChildren::touches_of(Object& fail_object) {
    std::erase_if(failTouches_, [](const auto& entry) { return !entry.first; });
    for (auto& [object, touches] : failTouches_) {
        if (object == &fail_object) return touches;
    }
    return failTouches_.emplace_back(Ref<Object>(fail_object), 0).second;
}

void ObjectsInChildren::HideIcon() {
    if (IsTrailer && DirectionDetectionCollider) DirectionDetectionCollider->set_active(false);
}

// ---- ParabolicMove --------------------------------------------------------------------

void ParabolicMove::awake() {
    instance = this;
}

void ParabolicMove::on_enable() {
    StaticEventsHolder::PlayAttachCutScene.add(this, &ParabolicMove::StartMovement);
    StaticEventsHolder::StopAttachCutScene.add(this, &ParabolicMove::StopMovement);
    StaticEventsHolder::EnableFinishPoint.add(this, &ParabolicMove::EnableFinishPoint);
}

void ParabolicMove::on_disable() {
    StaticEventsHolder::PlayAttachCutScene.remove(this, &ParabolicMove::StartMovement);
    StaticEventsHolder::StopAttachCutScene.remove(this, &ParabolicMove::StopMovement);
    StaticEventsHolder::EnableFinishPoint.remove(this, &ParabolicMove::EnableFinishPoint);
}

void ParabolicMove::start() {
    Tweens::of(world()).set_capacity(kTweenerCapacity, kSequenceCapacity);
}

void ParabolicMove::StartMovement() {
    MoveToTarget();
}

// Both ways out must lead to PullArmsUp, because the controls hidden here come back only in
// StopMovement, at the end of that chain.
void ParabolicMove::MoveToTarget() {
    log().error("Hereeee");
    show_vehicle_controls(false);
    if (!target) {
        // Nothing to fly to: go straight on, so the cutscene still ends and frees the truck.
        log().error("ParabolicMove: no camera viewpoint on the truck");
        StaticEventsHolder::PullArmsUp.raise();
        return;
    }
    const Transform& viewpoint = target->transform();
    tween::move(transform(), viewpoint.position(), transitionDuration).set_ease(Ease::InOutSine);
    // Both tweens last transitionDuration, so the end of the turn also stands for the end of the
    // flight.
    tween::rotate(transform(), viewpoint.euler_angles(), transitionDuration, RotateMode::Fast)
        .set_ease(Ease::InOutSine)
        .on_complete([] { StaticEventsHolder::PullArmsUp.raise(); });
}

void ParabolicMove::StopMovement() {
    // Local zero is the camera's rest pose under its parent. With the default duration the turn
    // ends after 2 s and the move after 2.5 s, while the controls return at once.
    tween::local_move(transform(), {0, 0, 0}, kReturnTime).set_ease(Ease::InOutSine);
    if (TrailerAttacher) {
        TrailerAttacher->AttachTheTrailer();
    } else {
        log().error("ParabolicMove: no trailer attach point to couple");
    }
    tween::local_rotate(transform(), {0, 0, 0}, transitionDuration, RotateMode::Fast)
        .set_ease(Ease::InOutSine);
    show_vehicle_controls(true);
    log().error("CameraMovesBack ");
}

void ParabolicMove::EnableFinishPoint() {
    if (GameManager::instance && GameManager::instance->FinishPoint) {
        GameManager::instance->FinishPoint->set_active(true);
    }
}

void ParabolicMove::show_vehicle_controls(bool on) {
    if (GameManager::instance && GameManager::instance->VehicleControlsCanvas) {
        GameManager::instance->VehicleControlsCanvas->set_active(on);
    }
}

// ---- MoveItUp -------------------------------------------------------------------------

void MoveItUp::on_enable() {
    StaticEventsHolder::PullArmsUp.add(this, &MoveItUp::PullUp);
}

void MoveItUp::on_disable() {
    StaticEventsHolder::PullArmsUp.remove(this, &MoveItUp::PullUp);
}

void MoveItUp::PullUp() {
    log().error("StartArmUps");
    if (AudioManager::instance) AudioManager::instance->PlaySound("ShutterUp");
    tween::local_move_y(transform(), ValueOfY, kRiseTime).on_complete([this] { Raised(); });
}

void MoveItUp::Raised() {
    log().error("Moving Up");
    // StopAttachCutScene goes first because it couples the trailer and starts the camera's return;
    // the finish point is raised after it.
    StaticEventsHolder::StopAttachCutScene.raise();
    StaticEventsHolder::EnableFinishPoint.raise();
    StaticEventsHolder::UnfadeCanvas.raise();
}

}  // namespace tg
