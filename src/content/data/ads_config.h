#pragma once
// The advertising configuration of the start-up scene (data/ads.json): unit ids per format,
// app ids, the sample ids used in test mode, and the scene values of the façade and the
// network manager.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ads/ad_types.h"

namespace tg::content {

struct AdsConfig {
    bool TestMode = true;
    bool DebugMode = false;
    std::string Android_AppId;
    std::string IOS_AppId;
    SampleUnitIds sample_unit_ids;

    // façade
    bool isAdMobActive = false;
    bool isCorvaneActive = false;
    bool isMaxActive = false;
    std::vector<AdNetwork> adPriority;
    bool ShowLoadingBar = false;
    bool ShowWhenLoaded = false;
    bool ShowBackground = true;
    bool PauseTimeScale = true;
    int _CountdownTime = 3;

    // network manager
    bool _UseMediation = false;
    bool _ExtraErrorLogs = false;
    bool StopShowingAdsOnLowEndDevices = false;
    int minRamSize_GB = 1;
    bool CanShowAppOpen = false;
    bool CanShowAppOpenAtStartup = false;
    advanced Advanced;

    std::vector<_bannerAd> banners;
    std::vector<_InterstitialAd> interstitials;
    std::vector<_RewardedAd> rewarded;
    std::vector<_RewardedInterstitalAd> rewarded_interstitials;
    std::vector<_appOpen> app_open;
};

struct AdsConfigResult {
    AdsConfig config;   // the defaults (no units) when the text could not be used
    std::string error;  // empty when the configuration was read
};

AdsConfigResult parse_ads_config(std::string_view json_text);
AdsConfigResult load_ads_config(const std::filesystem::path& file);
// data/ads.json of the game's data.
std::filesystem::path default_ads_config_path();

}  // namespace tg::content
