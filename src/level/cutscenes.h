#pragma once
// The start and end cutscenes of a level and the small components placed inside them.
//
// The start cutscene sets its day or night look, offers a skip paid by a rewarded ad, starts
// the truck's spawn and hands over to driving when its time is up. The end cutscene hides the
// driving objects and then shows the results panel with an interstitial.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/asset_records.h"
#include "platform/animation.h"
#include "platform/event.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/routine.h"
#include "platform/ui.h"

namespace tg {

enum class SkyState : std::int32_t { Day = 0, Night = 1 };

class StartCutSceneHandler : public Component {
  public:
    static constexpr double kEarlySpawnDelay = 0.5;
    static constexpr double kHandOverTime = 0.01;
    static constexpr float kAmbientTweenTime = 0.01f;

    float Delay = 6;
    Ref<Button> SkipButton;
    Color TargetAmbientColor = Color::rgba8(40, 46, 72);
    Color DefaultAmbientColor;
    SkyState skyStateObject = SkyState::Day;
    std::shared_ptr<GamePlayDataHolder> GamePlayDataHolderObject;
    bool vehicleInsstart = false;

  protected:
    void on_enable() override;
    void on_disable() override;
    void start() override;

  private:
    void SkipCutScene();
    void StartAfterfewsec();
    void SkipCutSceneAfterRewardedAd();
    void NoRewardedAdAvailable();
    Routine Proceed(float delay);
    void restart_proceed(float delay);

    RoutineHandle proceedRoutine_;
    bool skipBound_ = false;
};

class EndCutSceneHandler : public Component {
  public:
    float Delay = 4;

  protected:
    void start() override;

  private:
    Routine ProceedEnding();
};

// Shows the player's chosen truck model in a cutscene, mounted on `target`.
class PlayerTruckInstantiateInCS : public Component {
  public:
    std::shared_ptr<GamePlayDataHolder> GamePlayDataHolderObject;
    Ref<Object> target;  // the mount point (its transform)

  protected:
    void on_enable() override;
};

// Spins a cutscene truck's wheels by a fixed angle every frame.
class TyreRotationForCS : public Component {
  public:
    float rotationX = 660;  // degrees per frame
    float duration = 2;
    std::vector<Ref<Object>> RotationObject;  // the wheels (their transforms)
    bool Stop = false;

    void StopTyreRotation() { Stop = true; }

  protected:
    void update() override;
};

// clang-format off
enum class AnimationType : std::int32_t {
    YellingOnStage, IdleRiffle, LookingThroughFiles, WalkAndTalk, HipHopDance, inspection,
    Argument, Angry, SittingTalking, SittingIdle, TypingOnKeyboard, KneelingPointing, Nervous,
    Victory, Idle, Cheer, StandingClap, StandingTexting, Carrying, CarryingRunning,
    CarryingWalking, Typing, FemaleTalking, TalkOnPhone,
};
// The same members and values as AnimationType; nothing reads it.
enum class AnimalAnimationType : std::int32_t {
    YellingOnStage, IdleRiffle, LookingThroughFiles, WalkAndTalk, HipHopDance, inspection,
    Argument, Angry, SittingTalking, SittingIdle, TypingOnKeyboard, KneelingPointing, Nervous,
    Victory, Idle, Cheer, StandingClap, StandingTexting, Carrying, CarryingRunning,
    CarryingWalking, Typing, FemaleTalking, TalkOnPhone,
};
// clang-format on

// The animator trigger an animation type sets; null for a value outside the table.
const char* animation_trigger(AnimationType type);

class CutSceneAIAnimationSelector : public Component {
  public:
    AnimationType animationType = AnimationType::Idle;
    Ref<Animator> animator;

  protected:
    void on_enable() override;
};

class AnimalAnimationSelector : public Component {
  public:
    AnimationType animationType = AnimationType::Idle;
    Ref<Animator> animator;

  protected:
    void on_enable() override;
};

// Marks cutscene objects whose animation is shifted while authoring; no behaviour.
class CutScenesAnimShifter : public Component {};

}  // namespace tg
