#pragma once
// The weather panel between mode and level selection: day, night, rain or snow. The first four
// weathers are unlocked each time it opens; a later one would be unlocked by a rewarded ad.
#include <vector>

#include "platform/assets.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/routine.h"
#include "platform/ui.h"

namespace tg {

class WeatherSelectionHandler : public Component {
  public:
    static constexpr int kAlwaysUnlocked = 4;
    static constexpr double kNoRewardedBarTime = 2;

    std::vector<Ref<Image>> SelectorImage;
    std::vector<Ref<Button>> WeatherButtons;
    Ref<Button> NextButton;
    Ref<Button> Back;
    SpritePtr selectedSprite;
    SpritePtr AvailableSprite;
    Ref<Text> ScoreText;
    Ref<Object> RewardedAdNotAvailableBar;

    void OnModeButtonClick(int index);
    void WeatherAvailabilityCheck();
    void WeatherUnLocking();
    void RewardComplete();
    void ShowNoRewardedBar();
    void MoveForward();
    void MoveBack();

  protected:
    void on_enable() override;
    void on_disable() override;

  private:
    Routine hide_bar();

    RoutineHandle crtn;
};

}  // namespace tg
