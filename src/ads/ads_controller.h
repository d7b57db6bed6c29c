#pragma once
// AdsController: the one entry point through which game code asks for ads. It routes every
// request to AdmobManager, runs the loading flows (a countdown panel that may stop game time,
// asks for the ad when it is not loaded yet, counts down in real seconds and then shows it),
// passes reward and failure callbacks on, hides the banners while a full-screen ad is up, and
// holds the test-mode and debug-log switches of all advertising code.
//
// Game code reaches it through `AdsController::Instance` and uses ShowBannerAd_Admob,
// HideBannerAd_Admob, ShowInterstitialAd_Loading_Admob and ShowRewardedAd_Admob.
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "ads/ad_types.h"
#include "ads/admob_manager.h"
#include "platform/event.h"
#include "platform/ref.h"
#include "platform/tween.h"
#include "platform/tween_ui.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace tg {

// Options and UI of the loading flows.
struct _loadingAdStuff {
    bool ShowLoadingBar = false;
    bool ShowWhenLoaded = false;
    bool ShowBackground = true;
    bool PauseTimeScale = true;
    int _CountdownTime = 3;
    Ref<Object> _Timer_Panel;
    Ref<Object> _FullScreenBackGround;
    Ref<Text> _CountdownDisplay;
    Ref<Object> LoadingType_Integer;
    Ref<Object> LoadingType_Bar;
    Ref<Slider> Loading_Bar;
    Ref<Object> BlackBackgroundImageForBanners;
};

class AdsController : public Component {
  public:
    static inline Ref<AdsController> Instance;
    bool TestMode = true;
    bool DebugMode = false;

    Ref<AdmobManager> _admobManager;
    bool isAdMobActive = false;
    bool isCorvaneActive = false;
    bool isMaxActive = false;
    std::vector<AdNetwork> adPriority;
    _loadingAdStuff _LoadingAdStuff;
    bool ShowLoadingBar_Defualt = false;
    bool ShowWhenLoaded_Defualt = false;
    bool ShowBackground_Defualt = true;
    bool PauseTimeScale_Defualt = true;

    Event<> OnShowInterstitialAd;
    Event<> OnShowRewardedAd;
    Event<> OnShowRewardedInterstitialAd;
    Event<> OnShowAppOpen;

    // ---- banners ----
    void ShowBannerAd_Admob(int index);
    void HideBannerAd_Admob(int index);
    void HideAllBanners_Admob();
    void DestroyBannerAd_Admob(int index);
    void HideAllBanners_ALL();

    // ---- interstitial ----
    void ShowInterstitialAd_Admob(int index);
    void ShowInterstitialAd_Loading_Admob(int index);
    void ShowInterstitialAd_Loading_Admob_Custom(int index, bool showloadingbar,
                                                 bool showwhenloaded, bool showbackground,
                                                 bool pausetimescale);

    // ---- rewarded ----
    void ShowRewardedAd_Admob(int index, AdCallback _reward, AdCallback _failed = {});
    void ShowRewardedAd_Loading_Admob(int index, AdCallback _reward, AdCallback _failed = {});
    void ShowRewardedAd_Loading_Admob_Custom(int index, bool showloadingbar, bool showwhenloaded,
                                             bool showbackground, bool pausetimescale,
                                             AdCallback _reward, AdCallback _failed = {});

    // ---- rewarded interstitial ----
    void ShowRewardedInterstitialAd_Admob(int index, AdCallback _reward, AdCallback _failed = {});
    void ShowRewardedInterstitialAd_Loading_Admob(int index, AdCallback _reward,
                                                  AdCallback _failed = {});
    void ShowRewardedInterstitialAd_Loading_Admob_Custom(int index, bool showloadingbar,
                                                         bool showwhenloaded, bool showbackground,
                                                         bool pausetimescale, AdCallback _reward,
                                                         AdCallback _failed = {});

    // ---- every network, in adPriority order ----
    void ShowInterstitialAd_All(int index);
    void ShowInterstitialAd_Loading_All(int index);
    void ShowInterstitialAd_Loading_All_Custom(int index, bool showloadingbar, bool showwhenloaded,
                                               bool showbackground, bool pausetimescale);
    void ShowRewardedAd_All(int index, AdCallback reward);
    void ShowRewardedAd_All(int index, AdCallback reward, AdCallback failed);
    void ShowRewardedAd_Loading_All(int index, AdCallback _reward, AdCallback _failed = {});
    void ShowRewardedAd_Loading_All_Custom(int index, bool showloadingbar, bool showwhenloaded,
                                           bool showbackground, bool pausetimescale,
                                           AdCallback _reward, AdCallback _failed = {});

    // ---- test operations ----
    void Test_ShowReward_Admob();
    void Test_ShowRewardLoading_Admob();
    void Test_ShowRewardInter_Admob();
    void Test_ShowRewardInterLoading_Admob();
    void Test_ShowReward_All(int index);
    void Test_ShowRewardedAd_Loading_All(int index);
    void Test_Reward();
    void Test_Reward_All();
    void scenechange();

    // ---- the second network (removed from the game: every call only logs) ----
    void ShowBannerAd_Max(int index);
    void HideBannerAd_Max(int index);
    void HideAllBanners_Max();
    void ShowInterstitialAd_Max(int index);
    void ShowInterstitialAd_Loading_Max(int index);
    void ShowRewardedAd_Max(int index, AdCallback _reward, AdCallback _failed = {});
    void ShowRewardedAd_Loading_Max(int index, AdCallback _reward, AdCallback _failed = {});
    void ShowRewardedAd_Loading_Max_Custom(int index, bool showloadingbar, bool showwhenloaded,
                                           bool showbackground, bool pausetimescale,
                                           AdCallback _reward, AdCallback _failed = {});
    void Test_ShowReward_Max();
    void Test_ShowRewardedAd_Loading_Max();
    void Test_Reward_Max();
    void ShowDebugger_Max();

    // ---- the third network (not present: calls only set the loading options) ----
    void ShowBannerAd_Corvane(int index);
    void HideBannerAd_Corvane(int index);
    void HideAllBanners_Corvane();
    void DestroyBannerAd_Corvane(int index);
    void ShowInterstitialAd_Corvane(int index);
    void ShowInterstitialAd_Loading_Corvane(int index);
    void ShowInterstitialAd_Loading_Corvane_Custom(int index, bool showloadingbar,
                                                   bool showwhenloaded, bool showbackground,
                                                   bool pausetimescale);
    void ShowRewardedAd_Corvane(int index, AdCallback _reward, AdCallback _failed = {});
    void ShowRewardedAd_Loading_Corvane(AdCallback _reward, AdCallback _failed);
    void ShowRewardedAd_Loading_Corvane_Custom(bool showloadingbar, bool showwhenloaded,
                                               bool showbackground, bool pausetimescale,
                                               AdCallback _reward, AdCallback _failed);
    void Test_ShowReward_Corvane();
    void Test_ShowRewardedAd_Loading_Corvane();
    void Test_Reward_Corvane();

    // A loading flow is counting down.
    bool countdown_running() const { return *countdowns_ > 0; }

  protected:
    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void start() override;

  private:
    void SetDefaultLoadingValues();
    void set_loading_values(bool showloadingbar, bool showwhenloaded, bool showbackground,
                            bool pausetimescale);
    void PrintStatus(std::string_view _string, int errorLog = 0) const;
    void LoadingType();
    void HideActiveBanners_All();
    void ShowActiveBanners_All();

    void ShowInterstitial_Admob(int index);
    void ShowInterstitial_Loading_Admob(int index);
    void ShowRewarded_Admob(int index, AdCallback _reward, AdCallback _failed);
    void ShowRewarded_Loading_Admob(int index, AdCallback _reward, AdCallback _failed);
    void ShowRewardedInterstitial_Admob(int index, AdCallback _reward, AdCallback _failed);
    void ShowRewardedInterstitial_Loading_Admob(int index, AdCallback _reward, AdCallback _failed);

    // Where the five loading flows differ; run_countdown is the flow itself.
    struct CountdownPlan {
        int index = 0;
        void (AdsController::*request)(int) = nullptr;  // step 4
        bool (AdsController::*loaded)(int) const = nullptr;
        bool shortcut_at_start = true;    // a loaded ad ends it before it starts
        bool sample_before_wait = false;  // loaded is read before each wait, not after
        bool banner_backdrop_off = true;  // step 7 switches the banner backdrop off
        bool restore_time_scale = true;   // step 7 puts back a paused game; else scale 1
        std::function<void()> hand_over;  // step 8
    };
    Routine run_countdown(CountdownPlan plan);
    void request_interstitial_in_loading(int index);
    void request_interstitial(int index);
    void request_rewarded_or_rewarded_interstitial(int index);
    void request_rewarded_interstitial(int index);
    void request_rewarded_and_rewarded_interstitial(int index);
    bool interstitial_loaded(int index) const;
    bool rewarded_kind_loaded(int index) const;
    bool rewarded_interstitial_loaded(int index) const;

    Routine Countdown_Admob(int index);
    Routine Countdown_Admob(int index, AdCallback _reward, AdCallback _failed);
    Routine Countdown_Admob_RewardedInterstitial(int index, AdCallback _reward, AdCallback _failed);
    Routine CountdownInterstitial_All(int index);
    Routine CountdownRewarded_All(int index, AdCallback _reward, AdCallback _failed);

    // Steps shared by every loading flow.
    float begin_countdown();
    void close_panel();
    void restore_time_scale(float scale_before);
    void set_banner_backdrop_if_shown(bool active);
    void write_seconds(int seconds_left);
    void set_active(const Ref<Object>& object, bool active);
    void max_removed() const;
    void install_idle_hook();
    void link_manager();

    std::shared_ptr<int> countdowns_ = std::make_shared<int>(0);
    Tween bar_tween_;
};

}  // namespace tg
