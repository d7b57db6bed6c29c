/*
 * Sets up a level and puts the player into it. awake() repairs the stored selections and fits the
 * view distance to the device; start() hides the gameplay objects, shows the level's start
 * cutscene and records levelno. The cutscene later runs InstantiatePlayer, which creates the
 * truck, trailer and finish point, then activates them along with traffic, map route and weather.
 * Most steps look up per-level lists by levelno, so start() must run before the spawn.
 */
#include "level/game_manager.h"

#include <string>

#include "ads/ads_controller.h"
#include "core/static_events.h"
#include "level/audio_manager.h"
#include "platform/fx.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/traffic.h"
#include "platform/tween_render.h"
#include "platform/vehicle.h"
#include "platform/world.h"
#include "world/cameras.h"

namespace tg {

// ---- GameManager ---------------------------------------------------------------------------

void GameManager::set_object_active(const Ref<Object>& object, bool active) {
    if (Object* o = object.get()) o->set_active(active);
}

// Returns null both for an index outside the list and for an entry whose object is unset. Callers
// take null to mean the level has no such object and skip that step or keep a default.
Object* GameManager::entry_at(const std::vector<Ref<Object>>& list, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
    return list[static_cast<std::size_t>(index)].get();
}

// Null until InstantiatePlayer has created the truck, so callers must check it.
Object* selected_player_truck() {
    GameManager* manager = GameManager::instance.get();
    return manager ? manager->SelectedPlayerTruck.get() : nullptr;
}

void GameManager::awake() {
    // Comes first so that later readers of the selections, such as start(), see the corrected
    // values.
    keep_selections_in_content();
    const bool high_end = device().system_memory_mb() > kMemoryForHighEnd;
    if (high_end) device().set_target_frame_rate(kHighEndFrameRate);
    apply_far_clip(high_end ? kHighEndFarClip : kDefaultFarClip);
    instance = this;
    set_object_active(EnvironmentObject, true);
}

// Resets a stored choice that the content no longer covers. With 10 levels, a stored 12 is logged
// and replaced by 0, while 9 is kept. When a list is empty, 0 is out of range too, which is why
// InstantiatePlayer checks again.
void GameManager::keep_selections_in_content() {
    const GamePlayDataHolder* data = gameplayDataHolderObject.get();
    if (!data) return;
    auto keep = [&](const char* key, std::size_t count, const char* what) {
        const int stored = prefs().get_int(key);
        if (GamePlayDataHolder::in_range(stored, count)) return;
        log().error(std::string("GameManager: stored \"") + key + "\" " + std::to_string(stored) +
                    " is not one of the " + std::to_string(count) + " " + what +
                    "; playing index 0");
        prefs().set_int(key, 0);
    };
    keep("SelectedLevel", data->LevelDataObject.size(), "levels");
    keep("SelectedTruck", data->PlayerTrucks.size(), "trucks");
}

void GameManager::apply_far_clip(float distance) {
    Object* rig = driving_camera_object();
    // The camera sits two levels down, as the first child of the rig's first child. Both child
    // counts are tested before child(0) is used at either level.
    if (!rig || rig->child_count() == 0 || rig->child(0).child_count() == 0) return;
    if (auto* camera = rig->child(0).child(0).get_component<Camera>())
        camera->set_far_clip(distance);
}

Object* GameManager::driving_camera_object() const {
    VehicleCamera* camera = DrivingCamera.get();
    return camera ? &camera->object() : nullptr;
}

void GameManager::start() {
    // Stays off until the start cutscene hands over in Proceed.
    set_object_active(GameplayData, false);
    const int level = prefs().get_int("SelectedLevel");
    if (Object* cutscene = entry_at(StartCutScenes, level)) cutscene->set_active(true);
    if (level != kLoudMusicLevel) {
        if (AudioManager* audio = AudioManager::instance.get()) audio->VolumeLesserbg();
    }
    // From here on the spawn and its helpers use this copy rather than reading the preference
    // again.
    levelno = level;
}

// Creates the player's objects in one of two ways: on kBuiltInTrailerLevel the trailer comes
// inside the truck and starts coupled, while on other levels it is spawned apart from the truck at
// its own position. Each placement falls back to the template's own pose when the level has no
// entry in the position list.
Routine GameManager::InstantiatePlayer() {
    const GamePlayDataHolder* data = gameplayDataHolderObject.get();
    const int truck_index = prefs().get_int("SelectedTruck");
    const LevelsData* level = data ? data->level(levelno) : nullptr;
    if (!level || !GamePlayDataHolder::in_range(truck_index, data->PlayerTrucks.size())) {
        log().error("GameManager: no content for this level or truck; nothing to drive");
        co_return;
    }
    Object& truck = world().instantiate(*data->PlayerTrucks[static_cast<std::size_t>(truck_index)]);
    if (Object* spawn = entry_at(truckPos, levelno)) {
        truck.transform().set_position(spawn->transform().position());
        truck.transform().set_rotation(spawn->transform().rotation());
    }
    SelectedPlayerTruck = &truck;
    CamDistanceCustom* distances = truck.get_component<CamDistanceCustom>();
    // Called directly because the distances are read below, and awake() may not have run yet if
    // the truck's template is inactive.
    if (distances) distances->take_level_values();
    if (levelno == kBuiltInTrailerLevel) {
        // Holds the truck still while the trailer is taken out of its hierarchy and settles;
        // Kinematicfalse gives it back to physics after kKinematicHold.
        if (auto* body = truck.get_component<Rigidbody>()) body->set_kinematic(true);
        invoke("Kinematicfalse", kKinematicHold, [this] { Kinematicfalse(); });
        if (auto* built_in = truck.get_component<TrailerObj>()) {
            SelectedPlayerTrailer = built_in->trailerinside;
        }
        // The trailer rides on its own body: it leaves the truck's hierarchy, where it stands.
        if (Object* trailer = SelectedPlayerTrailer.get()) {
            trailer->transform().set_parent(nullptr, true);
        }
        set_object_active(SelectedPlayerTrailer, true);
        if (distances)
            set_driving_camera_follow(distances->distanceTrailer, distances->heightTrailer);
        // The truck starts with its trailer, so the flag is set here without a pickup, and the
        // finish point is shown at once. In the other branch the finish point is placed but not
        // activated here.
        StaticEventsHolder::IsTrailerAttached = true;
        place_finish_point(*level);
        set_object_active(FinishPoint, true);
    } else {
        // A null template means this level has no trailer for the chosen truck; the level then
        // goes on without one.
        if (TemplatePtr trailer = trailer_template_for(*level)) {
            Object& spawned = world().instantiate(*trailer);
            if (Object* at = entry_at(trailerPosition, levelno)) {
                spawned.transform().set_position(at->transform().position());
                spawned.transform().set_rotation(at->transform().rotation());
            }
            SelectedPlayerTrailer = &spawned;
        }
        if (distances) set_driving_camera_follow(distances->distanceTruck, distances->heightTruck);
        place_finish_point(*level);
    }
    log().error("0");
    co_await seconds(0);
    EnableRelatedObjects();
    invoke("WeatherChange", kWeatherDelay, [this] { WeatherChange(); });
}

// Trucks 0 and 1 have trailers of their own, and every other truck shares level.Trailer. There is
// no fallback between them: an empty trailertruck1 gives truck 1 no trailer even when
// level.Trailer is set.
TemplatePtr GameManager::trailer_template_for(const LevelsData& level) const {
    switch (prefs().get_int("SelectedTruck")) {
        case 1:
            return level.trailertruck1;
        case 0:
            return level.trailertruck0;
        default:
            return level.Trailer;
    }
}

void GameManager::place_finish_point(const LevelsData& level) {
    if (!level.FinishPoint) return;
    Object& finish = world().instantiate(*level.FinishPoint);
    if (Object* at = entry_at(finishPointPosition, levelno)) {
        finish.transform().set_position(at->transform().position());
        finish.transform().set_rotation(at->transform().rotation());
    }
    // Kept so that the caller can activate the finish point when its branch needs it.
    FinishPoint = &finish;
}

void GameManager::EnableRelatedObjects() {
    if (Object* content = entry_at(levelData, levelno)) content->set_active(true);
    log().error("1");
    set_object_active(SelectedPlayerTruck, true);
    set_object_active(SelectedPlayerTrailer, true);
    // Traffic is told about the truck and trailer before its object is activated, so it starts out
    // knowing them. Passing null clears the trailer on levels without one.
    if (TrafficController* traffic = TrafficComponentObject.get()) {
        if (Object* truck = SelectedPlayerTruck.get()) traffic->set_player(&truck->transform());
        Object* trailer = SelectedPlayerTrailer.get();
        traffic->set_player_trailer(trailer ? &trailer->transform() : nullptr);
        traffic->object().set_active(true);
    }
    set_object_active(TrafficSceneObject, true);
    invoke("MapRoute", kMapRouteDelay, [this] { MapRoute(); });
}

void GameManager::MapRoute() {
    if (Object* route = entry_at(startPath, levelno)) route->set_active(true);
}

void GameManager::WeatherChange() {
    // Values other than 1, 2 and 3 leave the sky and light as they are. Night also changes the
    // ambient light, while rain and snow switch on their effect object and the sky.
    const int weather = prefs().get_int("SelectedWeather");
    log().debug("weather" + std::to_string(weather));
    RenderSettings& render = RenderSettings::of(world());
    switch (weather) {
        case 1:
            render.skybox = nightsky;
            // Saved before the tween starts, as the old colour can't be read back afterwards.
            DefaultAmbientColor = render.ambient_light;
            tween::ambient_color(world(), TargetAmbientColor, 0.01f);
            break;
        case 2:
            set_object_active(rainy, true);
            render.skybox = rainsky;
            break;
        case 3:
            set_object_active(snowy, true);
            render.skybox = snowsky;
            break;
        default:
            break;
    }
}

void GameManager::Kinematicfalse() {
    // Runs from a timer, so the truck may have gone by now.
    Object* truck = SelectedPlayerTruck.get();
    if (!truck) return;
    if (auto* body = truck->get_component<Rigidbody>()) body->set_kinematic(false);
}

void GameManager::MusicChangeGP() {
    if (AudioManager* audio = AudioManager::instance.get()) audio->MusicChange();
}

// The fail panel is shown first and doesn't depend on the ad.
void GameManager::LevelFail() {
    set_object_active(levelfailObj, true);
    if (AdsController* ads = AdsController::Instance.get()) {
        ads->ShowInterstitialAd_Loading_Admob(0);
    } else {
        log().error("GameManager: no AdsController for the level-failed interstitial");
    }
}

// Turns the camera shake on for kShakeTime; Shakefalse then ends it.
void GameManager::EngineStartbtnAndsound() {
    if (Object* shake = camshake.get()) {
        if (auto* start = shake->get_component<CameraShake>()) start->set_enabled(true);
    }
    invoke("Shakefalse", kShakeTime, [this] { Shakefalse(); });
}

void GameManager::Shakefalse() {
    Object* shake = camshake.get();
    if (!shake) return;
    if (auto* start = shake->get_component<CameraShake>()) start->set_enabled(false);
    // CameraShaker is a separate component and has to be switched off as well, though the start
    // enables just CameraShake.
    if (auto* shaker = shake->get_component<CameraShaker>()) shaker->set_enabled(false);
}

void GameManager::set_driving_camera_follow(float distance, float height) {
    if (VehicleCamera* camera = DrivingCamera.get()) {
        camera->set_follow_distance(distance);
        camera->set_follow_height(height);
    }
}

// ---- CamDistanceCustom ---------------------------------------------------------------------

void CamDistanceCustom::awake() {
    take_level_values();
}

// Reads the level from the preference, so it works without a GameManager. The two lists are
// checked separately: with five distances and eight heights, level 6 takes its height from the
// list and keeps the current distanceTrailer. The truck-only distances are not set per level.
void CamDistanceCustom::take_level_values() {
    const int level = prefs().get_int("SelectedLevel");
    if (GamePlayDataHolder::in_range(level, leveltrailerdistance.size())) {
        distanceTrailer = leveltrailerdistance[static_cast<std::size_t>(level)];
    }
    if (GamePlayDataHolder::in_range(level, leveltrailerheight.size())) {
        heightTrailer = leveltrailerheight[static_cast<std::size_t>(level)];
    }
}

}  // namespace tg
