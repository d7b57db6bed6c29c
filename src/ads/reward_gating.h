#pragma once
// Small ad components that scenes put on UI objects: a reward button that waits for a
// rewarded ad (RewardReadyCheck), the medium-rectangle swap of banner slots (MrecEnabled) and
// the ad test panel (Testingads).
#include <vector>

#include "platform/ref.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace tg {

// Keeps its button disabled, and the button's children hidden, until the network manager
// holds a rewarded ad in slot 0 that can be shown; tests again every RecheckTime real seconds.
class RewardReadyCheck : public Component {
  public:
    Ref<Button> RewardedBtn;
    float RecheckTime = 2;
    std::vector<Ref<Object>> heirarchy;

  protected:
    void awake() override;
    void on_enable() override;
    void on_disable() override;

  private:
    Routine CheckIfRewardReady();
    bool reward_ready() const;
};

// While its panel is enabled, banner slot 2 (the medium rectangle) replaces banner slot 1.
class MrecEnabled : public Component {
  protected:
    void on_enable() override;
    void on_disable() override;
};

// The ad test panel: one operation per button, and a label that tells whether test mode is on.
class Testingads : public Component {
  public:
    static inline Ref<Testingads> Instance;
    Ref<Text> adstext;

    void ShowBanner_Admob(int index);
    void HideBanner_Admob(int index);
    void HideBanner_All();
    void DestroyBanner_Admob(int index);
    void ShowInterStitial_Admob();
    void ShowInterStitialLoading_Admob();
    void ShowRewarded_Admob();
    void ShowRewardedLoading_Admob();
    void ShowRewardedInterstitial_Admob();
    void ShowRewardedInterstitialLoading_Admob();
    void ShowInterStitial_All();
    void ShowInterStitial_Loading_All();
    void ShowRewarded_All();
    void ShowRewardedAd_Loading_All();
    void ShowBanner_MAX(int index);
    void HideBanner_MAX(int index);
    void ShowInterStitial_MAX();
    void ShowInterStitial_Loading_MAX();
    void ShowRewarded_MAX();
    void ShowRewardedLoading_Max();
    void ShowDebugger_Max() {}
    void REWARD();

  protected:
    void start() override;

  private:
    Routine show_test_mode_label();
};

}  // namespace tg
