// Names of the SDK enumerations, as logs and the analytics file show them.
#include <string_view>

#include "platform/ads_sdk.h"
#include "platform/analytics_sdk.h"
#include "platform/consent_sdk.h"

namespace tg {

namespace {
// The formats that ad_format_from_string can find. A new format needs an entry here as well as a
// case in to_string, or its name is printed but not recognised when read back.
constexpr AdFormat kFormats[] = {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded,
                                 AdFormat::RewardedInterstitial, AdFormat::AppOpen};
}

// These names are also input: parse_fault reads a fault's format through them, and the script hook
// for shown ads returns them. Changing one changes what scripts must say.
const char* to_string(AdFormat format) {
    switch (format) {
        case AdFormat::Banner:
            return "banner";
        case AdFormat::Interstitial:
            return "interstitial";
        case AdFormat::Rewarded:
            return "rewarded";
        case AdFormat::RewardedInterstitial:
            return "rewarded-interstitial";
        case AdFormat::AppOpen:
            return "app-open";
    }
    // Reached only by a value outside the cases above. The switch has no default, so compilers
    // that check enum switches can point out a missing case.
    return "?";
}

// Compares with the output of to_string, so both directions share one spelling. The match is
// exact: "app-open" is found, "App-Open" and "app_open" give nullopt.
std::optional<AdFormat> ad_format_from_string(std::string_view text) {
    for (AdFormat f : kFormats) {
        if (text == to_string(f)) return f;
    }
    return std::nullopt;
}

// Any value other than Background reads as Foreground; there is no "?" here.
const char* to_string(AppState state) {
    return state == AppState::Background ? "Background" : "Foreground";
}

// Joins the parts on one line, such as "Code: 3, Domain: ads, Message: no fill". The response part
// is added only when there is one, so no empty label trails the text.
std::string AdError::full_text() const {
    std::string text =
        "Code: " + std::to_string(code) + ", Domain: " + domain + ", Message: " + message;
    if (!response_info.empty()) text += ", Response: " + response_info;
    return text;
}

const char* to_string(ConsentStatus status) {
    switch (status) {
        case ConsentStatus::Unknown:
            return "Unknown";
        case ConsentStatus::NotRequired:
            return "NotRequired";
        case ConsentStatus::Required:
            return "Required";
        case ConsentStatus::Obtained:
            return "Obtained";
    }
    return "?";
}

const char* to_string(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission:
            return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdaterequired:
            return "UnavailableUpdaterequired";
        case DependencyStatus::UnavailableUpdating:
            return "UnavailableUpdating";
        case DependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    return "?";
}

const char* to_string(AdEventAction action) {
    switch (action) {
        case AdEventAction::Show:
            return "show";
        case AdEventAction::Click:
            return "click";
        case AdEventAction::Request:
            return "request";
        case AdEventAction::Load:
            return "load";
        case AdEventAction::Reward:
            return "reward";
    }
    return "?";
}

// Spelled with underscores, unlike the ad formats: an app-open ad is "app_open" here and
// "app-open" as an AdFormat, so the two sets of names cannot stand in for each other.
const char* to_string(AdEventType type) {
    switch (type) {
        case AdEventType::Banner:
            return "banner";
        case AdEventType::Interstitial:
            return "interstitial";
        case AdEventType::RewardedVideo:
            return "rewarded_video";
        case AdEventType::AppOpen:
            return "app_open";
        case AdEventType::Native:
            return "native";
    }
    return "?";
}

}  // namespace tg
