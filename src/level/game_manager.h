#pragma once
// The gameplay scene's controller and the two small components every truck template carries.
//
// GameManager reads the menus' selections, tunes frame rate and view distance to the device,
// spawns truck, trailer and finish point, switches on the level's content and the traffic,
// shows the route to the trailer and applies the chosen weather. Its per-level arrays are how
// the cutscenes, the HUD, the route guidance and the finish find the level's objects.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/asset_records.h"
#include "platform/assets.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/routine.h"
#include "platform/vehicle.h"

namespace tg {

class TrafficController;

// The player's truck in the gameplay scene, if a game manager has chosen one (what the world's
// parts that follow the truck are handed).
Object* selected_player_truck();

class GameManager : public Component {
  public:
    static inline Ref<GameManager> instance;

    static constexpr int kMemoryForHighEnd = 4072;  // MB; above it: 60 fps and far clip 300
    static constexpr int kHighEndFrameRate = 60;
    static constexpr float kHighEndFarClip = 300;
    static constexpr float kDefaultFarClip = 200;
    static constexpr int kBuiltInTrailerLevel = 1;
    static constexpr int kLoudMusicLevel = 2;
    static constexpr double kKinematicHold = 2.0;
    static constexpr double kMapRouteDelay = 0.2;
    static constexpr double kWeatherDelay = 2.0;
    static constexpr double kShakeTime = 2.0;

    std::shared_ptr<GamePlayDataHolder> gameplayDataHolderObject;
    Ref<Object> SelectedPlayerTruck;
    Ref<Object> SelectedPlayerTrailer;
    Ref<Object> FinishPoint;
    Ref<TrafficController> TrafficComponentObject;
    Ref<Object> TrafficSceneObject;  // the traffic package's second object
    Ref<Object> GameplayData;
    Ref<Object> EnvironmentObject;
    Ref<Object> levelfailObj;
    std::vector<Ref<Object>> StartCutScenes;
    std::vector<Ref<Object>> EndCutScenes;
    std::vector<Ref<Object>> levelData;
    std::vector<Ref<Object>> startArrow;
    std::vector<Ref<Object>> endarrow;
    std::vector<Ref<Object>> startPath;
    std::vector<Ref<Object>> endPath;
    std::vector<Ref<Object>> truckPos;
    std::vector<Ref<Object>> trailerPosition;
    std::vector<Ref<Object>> finishPointPosition;
    Ref<VehicleCamera> DrivingCamera;  // the vehicle package's driving camera
    Ref<Object> rainy;
    Ref<Object> snowy;
    Ref<Object> fadeImg;
    Ref<Object> camshake;
    Ref<Object> VehicleControlsCanvas;  // the vehicle package's on-screen controls
    MaterialPtr nightsky;
    MaterialPtr snowsky;
    MaterialPtr rainsky;
    MaterialPtr daysky;
    std::int32_t levelno = 0;
    Color DefaultAmbientColor;
    Color TargetAmbientColor = Color::rgba8(40, 46, 72);

    // Spawns truck, trailer and finish point, then one frame later switches them on.
    Routine InstantiatePlayer();
    void EnableRelatedObjects();
    void MusicChangeGP();
    // Shows the level-failed panel and requests an interstitial; repeats on every touch.
    void LevelFail();
    // The engine-start button's shake of the driving view.
    void EngineStartbtnAndsound();

    // The driving camera's follow distance and height (for the pickup point and the spawn).
    void set_driving_camera_follow(float distance, float height);
    // The driving camera's object (its camera is the first child of its first child).
    Object* driving_camera_object() const;

  protected:
    void awake() override;
    void start() override;

  private:
    // A stored level or truck outside the content plays index 0 (stored back, logged once).
    void keep_selections_in_content();
    void Kinematicfalse();
    void MapRoute();
    void WeatherChange();
    void Shakefalse();
    void place_finish_point(const LevelsData& level);
    TemplatePtr trailer_template_for(const LevelsData& level) const;
    void apply_far_clip(float distance);
    static void set_object_active(const Ref<Object>& object, bool active);
    static Object* entry_at(const std::vector<Ref<Object>>& list, int index);
};

// The driving camera's distances for one truck: alone, and with a trailer per level.
class CamDistanceCustom : public Component {
  public:
    float distanceTruck = 9;
    float heightTruck = 3.5f;
    float distanceTrailer = 16;
    float heightTrailer = 5;
    std::vector<float> leveltrailerdistance;
    std::vector<float> leveltrailerheight;
    Ref<Object> backCamleft;
    Ref<Object> backCamright;
    Ref<Object> trailerattacher;

    // The per-level trailer values of the level being started; taken when the truck is
    // spawned, before it is switched on.
    void take_level_values();

  protected:
    void awake() override;
};

// Names the truck's built-in trailer, used by the level whose truck brings its own.
class TrailerObj : public Component {
  public:
    Ref<Object> trailerinside;
};

}  // namespace tg
