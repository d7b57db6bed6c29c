#pragma once
// Settings of the simulated ad, consent and analytics services. Times are real seconds.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "platform/ads_sdk.h"
#include "platform/analytics_sdk.h"

namespace tg::sdk {

struct AdSimSettings {
    double fill_rate = 1.0;      // share of loads that deliver an ad (seeded draw)
    double load_latency = 0.5;   // from load request to result
    double init_latency = 0.2;   // from initialise to its completion
    double ad_duration = 5.0;    // a full-screen ad's countdown; with auto_close it then closes
    double reward_moment = 4.0;  // after opening; later than the duration: never earned
    std::int64_t paid_value_micros = 1'500'000;
    std::string currency = "USD";
    double expiry = 3600.0;     // a loaded full-screen ad can no longer be shown after this
    bool auto_close = true;     // false: the player closes them (a person at the window)
    bool placeholders = false;  // windowed: draw test-ad placeholders with a close button
    std::map<std::string, AdapterStatus::State> adapters = {
        {"GADMobileAds", AdapterStatus::State::Ready}};
    int screen_width = 1920;  // for adaptive banner sizes
};

struct ConsentSimSettings {
    double latency = 0.2;
    bool in_eea = false;          // where the device is, without debug geography
    bool player_consents = true;  // the answer given on the consent form
    double form_time = 1.0;       // how long the player takes over a form
};

struct AnalyticsSimSettings {
    double dependency_latency = 0.3;
    DependencyStatus dependency_status = DependencyStatus::Available;
};

struct SdkSettings {
    AdSimSettings ads;
    ConsentSimSettings consent;
    AnalyticsSimSettings analytics;
};

// Files in the data directory.
inline constexpr const char* kAnalyticsFileName = "analytics.jsonl";
inline constexpr const char* kConsentFileName = "consent.json";

}  // namespace tg::sdk
