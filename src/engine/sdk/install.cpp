/*
 * Wires the simulated services into a world and connects them to the script driver.
 * install_sdk_simulators creates the systems, gives one AnalyticsRecord to both the analytics and
 * the ad-event simulator, and sets the script hooks once the ad simulator exists. The other
 * functions look the simulators up in the world at each call, so they also work on a world without
 * them: they then do nothing or return a message.
 */
#include "engine/sdk/install.h"

#include "engine/sdk/ad_placeholders.h"

#include "platform/script_hooks.h"

namespace tg::sdk {

namespace {

// The script driver's `ad FAULT`, `expect ad FORMAT shown`, `expect ad callbacks-once` and
// `app background|foreground`.
// (`wait-until ads-idle` is the façade's: it knows its countdowns.)
void install_script_hooks(World& world, AdSdkSimulator& ads) {
    // The hooks stay in use after this function returns and refer to the world and the ad
    // simulator without owning them, so both must still exist whenever a hook runs.
    ScriptHooks& hooks = ScriptHooks::of(world);
    World* w = &world;
    hooks.ad_fault = [w](std::string_view fault) -> HookError {
        std::string error = inject_fault(*w, fault);
        // inject_fault reports success as an empty string, a hook as nullopt.
        if (error.empty()) return std::nullopt;
        return error;
    };
    hooks.shown_ads = [&ads] {
        std::vector<std::string> names;
        for (AdFormat f : ads.shown()) names.emplace_back(to_string(f));
        return names;
    };
    hooks.ad_callback_faults = [&ads] { return ads.callback_faults(); };
    hooks.app_state = [&ads](bool background) -> HookError {
        ads.report_app_state(background ? AppState::Background : AppState::Foreground);
        return std::nullopt;
    };
}

}  // namespace

SdkSimulators install_sdk_simulators(World& world, const SdkSetup& setup) {
    auto record = std::make_shared<AnalyticsRecord>(world.log());
    record->set_data_dir(setup.data_dir);
    auto& ads = world.add_system<AdSdkSimulator>(world, setup.settings.ads);
    ads.set_verbose(setup.ads_debug);
    auto& consent = world.add_system<ConsentSimulator>(world, setup.settings.consent);
    consent.set_data_dir(setup.data_dir);
    auto& analytics = world.add_system<AnalyticsSimulator>(world, setup.settings.analytics, record);
    auto& ad_events = world.add_system<AdEventsSimulator>(world, record);
    auto& clock = world.add_system<LocalClock>(
        world.time(), setup.clock_start.value_or(std::chrono::system_clock::now()));
    auto& switches = world.add_system<AdsLaunchSwitches>();
    switches.test_mode = setup.ads_test_mode;
    switches.debug_mode = setup.ads_debug;
    install_script_hooks(world, ads);
    if (setup.settings.ads.placeholders) world.add_system<AdPlaceholders>(world, ads);
    // These are references to systems held by the world, so the result must not be used after
    // them.
    return SdkSimulators{ads, consent, analytics, ad_events, clock};
}

void set_data_dir(World& world, const std::filesystem::path& dir) {
    if (auto* consent = world.system<ConsentSimulator>()) consent->set_data_dir(dir);
    if (auto* analytics = world.system<AnalyticsSimulator>()) {
        // The ad-event simulator shares this record, so setting the directory here once covers
        // both.
        analytics->record().set_data_dir(dir);
    }
}

std::string inject_fault(World& world, std::string_view text) {
    FaultParse parsed = parse_fault(text);
    if (!parsed.fault) return parsed.error;
    const Fault& fault = *parsed.fault;
    // The two consent kinds go to the consent simulator's own queue; the others, init-no-status
    // included, go to the ad simulator. A fault put in the wrong queue would wait there for a
    // take() of its kind.
    const bool consent_fault =
        fault.kind == FaultKind::ConsentUpdateError || fault.kind == FaultKind::ConsentFormError;
    if (consent_fault) {
        auto* consent = world.system<ConsentSimulator>();
        if (!consent) return "no simulated consent service is running";
        consent->inject(fault);
    } else {
        auto* ads = world.system<AdSdkSimulator>();
        if (!ads) return "no simulated ad service is running";
        ads->inject(fault);
    }
    return {};
}

void report_app_state(World& world, AppState state) {
    if (auto* ads = world.system<AdSdkSimulator>()) ads->report_app_state(state);
}

}  // namespace tg::sdk
