#pragma once
// Puts the simulated ad, consent and analytics services and the local clock into a world,
// before its scenes are built. The executable calls this once with its flags; tests call it
// with their own settings.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/sdk/ad_sdk_simulator.h"
#include "engine/sdk/analytics_simulator.h"
#include "engine/sdk/consent_simulator.h"
#include "engine/sdk/sdk_settings.h"
#include "platform/clock.h"

namespace tg::sdk {

struct SdkSetup {
    std::filesystem::path data_dir;  // consent memory and analytics file; empty: memory only
    SdkSettings settings;
    std::optional<bool> ads_test_mode;                 // --ads-test-mode
    bool ads_debug = false;                            // --ads-debug
    std::optional<LocalClock::TimePoint> clock_start;  // default: the system clock now
};

struct SdkSimulators {
    AdSdkSimulator& ads;
    ConsentSimulator& consent;
    AnalyticsSimulator& analytics;
    AdEventsSimulator& ad_events;
    LocalClock& clock;
};

SdkSimulators install_sdk_simulators(World& world, const SdkSetup& setup);

// The installed simulators' data directory (the executable learns it after start-up).
void set_data_dir(World& world, const std::filesystem::path& dir);

// `ad FAULT` of a script: stages the fault, or returns why the text is not one.
std::string inject_fault(World& world, std::string_view text);

// `app background|foreground` of a script, and the window's focus changes.
void report_app_state(World& world, AppState state);

}  // namespace tg::sdk
