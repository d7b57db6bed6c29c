#pragma once
// Route guidance along a level's two legs: the trailer pickup point, which freezes the truck in
// front of the trailer and swaps the first leg's guides for the second's, and the voice-prompt
// points, which speak a direction once and flash a turn arrow on the HUD.
#include <cstdint>
#include <string_view>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/routine.h"

namespace tg {

// Which prompt a voice-prompt point speaks; the audio manager finds its clip by the name.
enum class DirectionVoType : std::int32_t {
    DriveSafe = 0,
    ExitLeft = 1,
    ExitRight = 2,
    KeepRight = 3,
    LetsGetStarted = 4,
    TurnLeft = 5,
    TurnRight = 6,
};

// The prompt's name ("TurnLeft", ...), or empty for a value outside the enumeration.
std::string_view to_string(DirectionVoType type);

// The trailer pickup point: a trigger the truck drives into.
class DirectionDetector : public Component {
  public:
    static constexpr int kPlayerTruckLayer = 8;
    static constexpr double kTrailerAttacherOffDelay = 1.5;

    // Where the truck is placed (position and rotation).
    Ref<Object> posauto;
    // The truck has been placed and has not left the trigger since.
    bool IsSettled = false;
    Ref<Object> TruckObject;
    Vec3 PointAngle{};
    Vec3 TruckAngles{};
    float angleTolerance = 1;

    void on_trigger_enter(Collider& other) override;
    void on_trigger_exit(Collider& other) override;

  protected:
    void start() override;

  private:
    void place_truck(Object& truck, Collider& entered);
    void swap_guides();
    void OffCustom();
};

// A voice-prompt point along the route: speaks once per level.
class DirectionVOHandler : public Component {
  public:
    static constexpr int kPlayerTruckLayer = 8;
    static constexpr double kTurnImageTime = 2.0;

    DirectionVoType DirectionVoTypeObject = DirectionVoType::DriveSafe;
    // The prompt has been spoken; never reset.
    bool singletimer = false;

    void on_trigger_enter(Collider& other) override;

  private:
    void show_turn(bool left);
    Routine hide_turn_images();

    RoutineHandle hideRoutine_;
};

}  // namespace tg
