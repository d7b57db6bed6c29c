/*
 * Moves the player from the first leg of a route to the second and gives spoken directions on the
 * way. When the truck enters the pickup trigger, DirectionDetector freezes and places it, swaps
 * the level's arrows and paths, widens or narrows the camera follow to the trailer values, and
 * later switches off an attacher object. DirectionVOHandler speaks its prompt once and, for the
 * two turns, shows an arrow until a routine hides it. Both reach the scene through singleton
 * instances and skip the steps whose target is absent.
 */
#include "level/route_guidance.h"

#include <cstdio>
#include <string>

#include "level/audio_manager.h"
#include "level/game_manager.h"
#include "level/gameplay_hud.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/prefs.h"

namespace tg {

namespace {

void set_active(const Ref<Object>& object, bool active) {
    if (object) object->set_active(active);
}

void set_entry_active(const std::vector<Ref<Object>>& list, int index, bool active) {
    // The level number comes from saved preferences, so it may not fit a list. With five entries,
    // index 5 or -1 changes nothing.
    if (index >= 0 && static_cast<std::size_t>(index) < list.size()) {
        set_active(list[index], active);
    }
}

void show_image(const Ref<Image>& image, bool on) {
    if (image) image->object().set_active(on);
}

std::string format_vector(Vec3 v) {
    char text[96];
    // snprintf cuts a text that does not fit into the buffer and still terminates it.
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
    return text;
}

}  // namespace

std::string_view to_string(DirectionVoType type) {
    switch (type) {
        case DirectionVoType::DriveSafe:
            return "DriveSafe";
        case DirectionVoType::ExitLeft:
            return "ExitLeft";
        case DirectionVoType::ExitRight:
            return "ExitRight";
        case DirectionVoType::KeepRight:
            return "KeepRight";
        case DirectionVoType::LetsGetStarted:
            return "LetsGetStarted";
        case DirectionVoType::TurnLeft:
            return "TurnLeft";
        case DirectionVoType::TurnRight:
            return "TurnRight";
    }
    // Reached only for a value outside the enumeration, such as a bad number in scene data.
    // on_trigger_enter takes the empty name as nothing to speak.
    return {};
}

// ---- DirectionDetector ----------------------------------------------------------------

void DirectionDetector::start() {
    // Authored under the trailer; from now on it stays where it is.
    transform().set_parent(nullptr, true);
}

void DirectionDetector::on_trigger_enter(Collider& other) {
    if (other.object().layer() != kPlayerTruckLayer || IsSettled) return;
    // Set before anything else, so further truck colliders entering the trigger do not place the
    // truck again. on_trigger_exit clears it.
    IsSettled = true;
    PointAngle = object().root().transform().euler_angles();
    Object& truck = other.object().root();
    TruckObject = truck;
    // Read before place_truck turns the truck, so this keeps the angles of its arrival.
    TruckAngles = truck.transform().euler_angles();
    place_truck(truck, other);
    swap_guides();
    invoke("OffCustom", kTrailerAttacherOffDelay, [this] { OffCustom(); });
}

void DirectionDetector::place_truck(Object& truck, Collider& entered) {
    GameManager* manager = GameManager::instance.get();
    if (manager) set_active(manager->fadeImg, true);
    // Frozen until the trailer is coupled.
    Rigidbody* body = truck.get_component<Rigidbody>();
    // The body is looked for on the truck's root first; the entered collider's own body is the
    // fallback when it sits lower in the hierarchy.
    if (!body) body = entered.attached_rigidbody();
    if (body) {
        body->set_kinematic(true);
        log().debug(format_vector(body->velocity()));
    }
    // Without posauto the truck stays where it entered, but is still frozen.
    if (posauto) {
        truck.transform().set_position(posauto->transform().position());
        truck.transform().set_rotation(posauto->transform().rotation());
    }
}

void DirectionDetector::swap_guides() {
    GameManager* manager = GameManager::instance.get();
    if (!manager) return;
    // One level index serves all four lists. For level 2, entry 2 of startArrow and startPath goes
    // off and entry 2 of endarrow and endPath goes on; a list too short for it is skipped.
    const int level = prefs().get_int("SelectedLevel");
    set_entry_active(manager->startArrow, level, false);
    set_entry_active(manager->endarrow, level, true);
    set_entry_active(manager->startPath, level, false);
    set_entry_active(manager->endPath, level, true);
    // The guides are already swapped here, so a missing truck or CamDistanceCustom only leaves the
    // camera as it was.
    if (!manager->SelectedPlayerTruck) return;
    if (auto* distances = manager->SelectedPlayerTruck->get_component<CamDistanceCustom>()) {
        manager->set_driving_camera_follow(distances->distanceTrailer, distances->heightTrailer);
    }
}

void DirectionDetector::OffCustom() {
    // Manager and truck are looked up afresh, since either may have gone during the delay.
    GameManager* manager = GameManager::instance.get();
    if (!manager || !manager->SelectedPlayerTruck) return;
    if (auto* distances = manager->SelectedPlayerTruck->get_component<CamDistanceCustom>()) {
        set_active(distances->trailerattacher, false);
    }
}

void DirectionDetector::on_trigger_exit(Collider&) {
    IsSettled = false;
    if (CustomGamePlayCanvas::instance) {
        set_active(CustomGamePlayCanvas::instance->WrongDirectionPanelObject, false);
    }
}

// ---- DirectionVOHandler ---------------------------------------------------------------

void DirectionVOHandler::on_trigger_enter(Collider& other) {
    if (other.object().layer() != kPlayerTruckLayer || singletimer) return;
    // Set before the prompt is checked, so a point with an invalid value is used up as well.
    singletimer = true;
    const std::string_view prompt = to_string(DirectionVoTypeObject);
    if (prompt.empty()) return;
    if (AudioManager::instance) AudioManager::instance->PlayDirectionVO(prompt);
    // Only the two turns have arrows; ExitLeft, ExitRight and KeepRight are voice only.
    if (DirectionVoTypeObject == DirectionVoType::TurnLeft) show_turn(true);
    if (DirectionVoTypeObject == DirectionVoType::TurnRight) show_turn(false);
}

void DirectionVOHandler::show_turn(bool left) {
    if (CustomGamePlayCanvas* hud = CustomGamePlayCanvas::instance.get()) {
        // Both images are set each time, so an arrow still showing for the opposite turn goes off.
        show_image(hud->LeftTurnDirectionImage, left);
        show_image(hud->RightTurnDirectionImage, !left);
    }
    // hideRoutine_ keeps its old handle after the routine ends, so the scheduler is asked whether
    // it still runs. Stopping a running one gives the new arrow its full two seconds.
    if (world().scheduler().running(hideRoutine_)) stop_routine(hideRoutine_);
    hideRoutine_ = start_routine(hide_turn_images(), "hide_turn_images");
}

Routine DirectionVOHandler::hide_turn_images() {
    co_await seconds(kTurnImageTime);
    // The HUD is fetched again after the wait, because it may have been destroyed meanwhile.
    if (CustomGamePlayCanvas* hud = CustomGamePlayCanvas::instance.get()) {
        show_image(hud->LeftTurnDirectionImage, false);
        show_image(hud->RightTurnDirectionImage, false);
    }
}

}  // namespace tg
