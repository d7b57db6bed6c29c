#pragma once
// AdmobManager: the one live ad network. Per format it keeps the configured units and, per
// slot, the loaded ad and its flags; it loads, shows, hides, reloads and destroys ads, reports
// every paid impression to both analytics SDKs, raises FullScreenAd_Shown / _Closed around
// every full-screen ad, gathers consent and starts the ad SDK, and runs the app-open policy.
// It refuses all ad work on devices with too little memory.
#include <any>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ads/ad_types.h"
#include "platform/ads_sdk.h"
#include "platform/consent_sdk.h"
#include "platform/event.h"
#include "platform/world.h"

namespace tg {

class AdmobManager : public Component {
  public:
    using DateTime = std::chrono::system_clock::time_point;
    using TimeSpan = std::chrono::system_clock::duration;

    static inline bool DictUpdated = false;

    Event<> FullScreenAd_Shown;
    Event<> FullScreenAd_Closed;

    bool _UseMediation = false;
    bool _ExtraErrorLogs = false;
    std::string Android_AppId;
    std::string IOS_AppId;
    bool _TestMode = true;
    bool StopShowingAdsOnLowEndDevices = false;
    int minRamSize_GB = 1;
    float deviceRam = 0;
    bool lowRam = false;
    std::map<std::string, std::any> tempdict;

    std::vector<BannerViewPtr> _bannerViews;
    advanced Advanced;
    std::vector<bool> _bannerLoaded;
    std::vector<bool> _bannerShowing;
    std::vector<bool> _bannerShowingForAllADs;
    std::vector<std::string> _BannerAdId;
    std::vector<_bannerAd> _BannerAdUnit;

    std::vector<FullScreenAdPtr> _interstitialAd;
    std::vector<std::string> InterstitialAdId;
    std::vector<bool> isLoadingInterstitialAd;
    std::vector<_InterstitialAd> _InterstitialAdUnit;

    std::vector<FullScreenAdPtr> _rewardedAd;
    std::vector<std::string> RewardedAdId;
    std::vector<bool> isLoadingRewardedAd;
    std::vector<_RewardedAd> _RewardedAdUnit;

    std::vector<FullScreenAdPtr> _rewardedInterstitialAd;
    std::vector<std::string> RewardedInterstitialAdId;
    std::vector<bool> isLoadingRewardedInterstitialAd;
    std::vector<_RewardedInterstitalAd> _RewardedInterstitalAdUnit;

    TimeSpan TIMEOUT = std::chrono::hours(4);
    DateTime _expireTime = DateTime::min();
    bool CanShowAppOpen = false;
    bool CanShowAppOpenAtStartup = false;
    std::vector<FullScreenAdPtr> _appOpenAd;
    std::vector<std::string> _AppOpenAdId;
    bool isShowingAppopen = false;
    std::vector<bool> isLoadingAppopenAd;
    std::vector<_appOpen> _AppOpenAdUnit;

    bool startStuffLoaded = false;
    DateTime _lastAppOpenAdShownTime = DateTime::min();
    TimeSpan _appOpenDebounceTime = std::chrono::seconds(2);

    // The sample unit ids used in test mode (configuration).
    SampleUnitIds sample_unit_ids;

    // What the manager sees of the façade above it: its switches and its show-event lists.
    // The live façade fills it in when it becomes the Instance; the manager never reaches up
    // to the façade itself, so the dependency runs one way, façade to manager.
    struct FacadeLink {
        std::function<bool()> debug_mode;  // the façade's DebugMode, false without one
        std::function<bool()> test_mode;   // its TestMode
        std::function<void(AdFormat format)> ad_shown;  // raises that format's show-event list
    };
    FacadeLink facade_link;

    // ---- banners ----
    void Show_BannerAd(int index);
    void Hide_BannerAd(int index);
    void Destroy_BannerAd(int index);
    void LoadAndShow_BannerAd(int index);
    void LoadAndShow_BannerAd_UPDATED(int index);
    void HideActiveBanners();
    void ShowActiveBanners();
    void HideActiveBannersForAppOpen();

    // ---- full-screen formats ----
    void RequestAndLoadInterstitialAd(int index);
    void RequestAndLoadRewardedAd(int index);
    void RequestAndLoadRewarded_InterstitalAd(int index);
    void ShowInterstitialAd(int index);
    void ShowRewardedAd(int index, AdCallback _reward, AdCallback _failed = {});
    void ShowRewardedInterstitalAd(int index, AdCallback _reward, AdCallback _failed = {});
    void DestroyInterstitialAd(int index);
    void DestroyRewardedAd(int index);
    void DestroyRewarded_InterstitalAd(int index);

    void RemoteConfigUpdate();
    void JsonDataUpdate();

    // ---- consent ----
    void GatherConsent(std::function<void(const std::string&)> onComplete);
    void OpenPrivacyOptions();
    void ResetConsentInformation();

    // ---- app open ----
    void LoadAppOpenAd(int index);
    void ShowAppOpenAdIfAvailable(int index);
    void DestroyAppOpenAd(int index);

    // Whether a slot holds an ad object (out-of-range slots hold none).
    bool holds_interstitial(int index) const { return holds(_interstitialAd, index); }
    bool holds_rewarded(int index) const { return holds(_rewardedAd, index); }
    bool holds_rewarded_interstitial(int index) const {
        return holds(_rewardedInterstitialAd, index);
    }
    bool holds_app_open(int index) const { return holds(_appOpenAd, index); }
    // A full-screen ad has been shown and has not yet closed or failed to show.
    bool full_screen_ad_on_screen() const { return !on_screen_.empty(); }
    bool on_screen(AdFormat format, int index) const;

  protected:
    void start() override;
    void on_destroy() override;

  private:
    // What differs between the full-screen formats in loading and showing.
    struct Slots;
    Slots interstitial_slots();
    Slots rewarded_slots();
    Slots rewarded_interstitial_slots();
    Slots slots_for(AdFormat format);

    void StartFunctions();
    void StartStuff();
    void InitiliazeStuff();
    void Start_UserConsent();
    void InitializeNimbraConsent();
    void OnConsentInfoUpdated(const std::optional<ConsentError>& consentError);
    void OnConsentFormHandled(const std::optional<ConsentError>& formError);
    void InitializeNimbra();
    Routine InitiliazeAdUnits();

    void OnAppStateChanged(AppState state);
    Routine ShowAppOpenAtStart();
    void RegisterEventHandlers(int index);
    void set_up_app_open();
    bool destroy_app_open(int index);

    void request_and_load(Slots slots, int index);
    void on_full_screen_loaded(Slots slots, int index, AdLoadResult result);
    void subscribe_full_screen(Slots slots, int index);
    void show_full_screen(Slots slots, int index, AdCallback reward, AdCallback failed);
    void on_full_screen_gone(Slots slots, int index);
    void report_paid(AdFormat format, const std::string& unit_id,
                     const std::optional<AdValue>& value);
    void subscribe_banner(int index);
    void destroy_held(std::vector<FullScreenAdPtr>& ads, int index);

    static bool holds(const std::vector<FullScreenAdPtr>& ads, int index) {
        return index >= 0 && static_cast<std::size_t>(index) < ads.size() && ads[index];
    }
    // Logs an error and answers false when `index` is outside a unit array of `count`.
    bool slot_in_range(int index, std::size_t count, std::string_view format,
                       std::string_view operation) const;
    std::string unit_id_for(const std::string& configured, const std::string& sample) const;

    void PrintStatus(std::string_view _string, int errorLog = 0) const;
    // The two detail lines of a load failure, written whatever the debug switch says.
    void extra_error_lines(const AdError& error) const;
    void log_low_ram() const;

    AdSdk* sdk() const;
    ConsentSdk* consent() const;

    // Every full-screen ad that has been shown and has not yet closed or failed to show, by
    // format and slot: one ad going away must not clear what another still shows.
    struct OnScreenAd {
        AdFormat format;
        int index;
    };
    void mark_on_screen(AdFormat format, int index);
    void clear_on_screen(AdFormat format, int index);
    // A request while another ad is up is refused: showing it would destroy the ad on screen.
    bool refuse_while_on_screen(std::string_view what) const;
    // What follows an ad that closed or failed to show; the banners come back and app-open ads
    // are allowed again only once no full-screen ad is left on screen.
    void after_full_screen_gone();

    EventToken app_state_token_;
    AdSdk* subscribed_sdk_ = nullptr;
    std::vector<OnScreenAd> on_screen_;
};

}  // namespace tg
