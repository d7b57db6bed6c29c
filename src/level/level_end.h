#pragma once
// The end of a level: the finish point's trigger that records the completion and the reward,
// the results panel that counts them up, and the pause panel.
#include <cstdint>
#include <string_view>

#include "platform/object.h"
#include "platform/ref.h"
#include "platform/routine.h"
#include "platform/ui.h"

namespace tg {

// On the level's finish point: the truck arriving with its trailer completes the level once.
class LevelFinishHandler : public Component {
  public:
    static constexpr int kPlayerTruckLayer = 8;
    static constexpr std::int32_t kLevelCoins = 500;
    static constexpr std::int32_t kLevelBonus = 250;
    static constexpr int kLevelSeconds = 180;  // every level counts as three minutes
    static constexpr double kStopDelay = 0.5;
    static constexpr double kApplauseTime = 2.0;

    bool B = false;  // the finish has been taken since the last enable
    Ref<Object> ConfettiParticles;

    void on_trigger_stay(Collider& other) override;

  protected:
    void on_disable() override;

  private:
    void record_completion();
    Routine CallLevelComplete();
    void Onlyonedelay();

    Ref<Object> truck_;
};

// The results panel: freezes time, counts the four numbers up and offers Home, Retry, Next.
class GameCompletePanel : public Component {
  public:
    static constexpr double kCounterDelay = 0.5;  // real seconds
    static constexpr float kCounterTime = 1.5f;
    static constexpr int kLastLevelIndex = 4;

    Ref<Button> NextButton;
    Ref<Button> RetryButton;
    Ref<Button> HomeButton;
    Ref<Text> LevelCoins;
    Ref<Text> LevelBonus;
    Ref<Text> LevelTime;
    Ref<Text> TotalReward;

  protected:
    void on_enable() override;
    void on_disable() override;
    void start() override;

  private:
    void ButtonPressed(std::string_view str);
    void on_home() { ButtonPressed("Home"); }
    void on_retry() { ButtonPressed("Retry"); }
    void on_next() { ButtonPressed("Next"); }
    Routine count_up();
};

// The pause panel: freezes time, silences the listener and offers Home, Retry, Resume.
class GamePauseHandler : public Component {
  public:
    Ref<Button> HomeButton;
    Ref<Button> RetryButton;
    Ref<Button> ResumeButton;

  protected:
    void on_enable() override;
    void on_disable() override;

  private:
    void ButtonPressed(std::string_view str);
    void on_home() { ButtonPressed("Home"); }
    void on_retry() { ButtonPressed("Retry"); }
    void on_resume() { ButtonPressed("Resume"); }
};

// The level-failed panel's buttons: Home and Retry, as on the pause panel.
class LevelFailPanel : public Component {
  public:
    Ref<Button> HomeButton;
    Ref<Button> RetryButton;

  protected:
    void on_enable() override;
    void on_disable() override;

  private:
    void ButtonPressed(std::string_view str);
    void on_home() { ButtonPressed("Home"); }
    void on_retry() { ButtonPressed("Retry"); }
};

// Leaves the gameplay scene through the loading panel: back to the menu, or the gameplay
// scene again with whatever "SelectedLevel" holds.
void leave_through_loading_panel(bool to_menu);

}  // namespace tg
