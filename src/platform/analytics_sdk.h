#pragma once
// The two analytics SDKs. The analytics SDK checks its dependencies asynchronously and then
// takes events with text or number parameters; the ad-events SDK records ad events (action,
// ad type, ad SDK name, placement). Both are Systems: `world.system<AnalyticsSdk>()`,
// `world.system<AdEventsSdk>()`.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/world.h"

namespace tg {

enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdaterequired,
    UnavailableUpdating,
    UnavailableOther,
};
// The status's name, e.g. "Available", "UnavailableOther".
const char* to_string(DependencyStatus status);

struct AnalyticsParameter {
    std::string name;
    std::variant<std::string, double, std::int64_t> value;
    bool operator==(const AnalyticsParameter&) const = default;
};

namespace analytics_user_property {
inline constexpr const char* kSignUpMethod = "sign_up_method";
}

class AnalyticsSdk : public System {
  public:
    static constexpr SystemSlot kSlot = SystemSlot::sdk;
    // Checks (and where it can, fixes) what the SDK needs; the continuation runs on the main
    // thread on a later frame.
    virtual void check_and_fix_dependencies(std::function<void(DependencyStatus)> done) = 0;
    virtual void set_analytics_collection_enabled(bool on) = 0;
    virtual void set_user_property(std::string_view name, std::string_view value) = 0;
    virtual void set_session_timeout(std::chrono::seconds timeout) = 0;
    // Parameters are sent in the order given.
    virtual void log_event(std::string_view name,
                           const std::vector<AnalyticsParameter>& parameters = {}) = 0;
};

enum class AdEventAction { Show, Click, Request, Load, Reward };
enum class AdEventType { Banner, Interstitial, RewardedVideo, AppOpen, Native };
const char* to_string(AdEventAction action);
const char* to_string(AdEventType type);

class AdEventsSdk : public System {
  public:
    static constexpr SystemSlot kSlot = SystemSlot::sdk;
    // Starts from the SDK's own settings.
    virtual void initialize() = 0;
    virtual void record_ad_event(AdEventAction action, AdEventType type,
                                 std::string_view ad_sdk_name, std::string_view placement) = 0;
};

}  // namespace tg
