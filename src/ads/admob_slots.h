/*
 * Lets the interstitial, rewarded and rewarded interstitial formats share one load-and-show path
 * in AdmobManager. Slots carries references to one format's arrays plus the method that reloads
 * it, texts_for picks that format's log wording, and paid_texts_for picks the values sent to
 * analytics with a paid impression. The tables are function-local statics, built on first use and
 * handed out by const reference, so a caller can hold the reference without copying. A Slots must
 * not outlive the manager whose vectors it refers to.
 */
#pragma once
// Inside AdmobManager: the per-slot arrays of one full-screen format, taken together, and the
// log texts and analytics values that differ between the formats.
#include <string>
#include <vector>

#include "ads/admob_manager.h"
#include "platform/analytics_sdk.h"

namespace tg {

// Slots is passed by value, yet its array members are references, so a copy still writes to the
// manager's own vectors. AdmobManager only forward-declares the type, so code that builds or reads
// one needs this definition.
struct AdmobManager::Slots {
    AdFormat format;
    std::vector<FullScreenAdPtr>& ads;
    std::vector<std::string>& ids;
    std::vector<bool>& loading;
    // Points to the manager method that requests this format again. It is called on a manager, as
    // (this->*slots.reload)(index), so shared code needs no switch on the format.
    void (AdmobManager::*reload)(int);
};

// The tables below fill these fields by position. Neighbours such as opened and closed have the
// same signature, so two swapped entries would still compile and log the wrong event. The lambdas
// capture nothing, which is what lets them convert to plain function pointers.
struct FormatTexts {
    const char* name;
    const char* load_operation;
    const char* show_operation;
    const char* already_loading;
    std::string (*load_error)(int index, const AdError& error);
    // Covers a load that reports neither an ad nor an error, so there is no AdError to pass in.
    std::string (*null_load)(int index);
    std::string (*opened)(int index);
    std::string (*closed)(int index);
    std::string (*failed_to_show)(int index, const AdError& error);
    std::string (*not_ready)(int index);
    std::string (*showing)(int index);
};

// For example, texts_for(AdFormat::Rewarded).showing(2) gives "Showing Rewarded Ad index 2".
inline const FormatTexts& texts_for(AdFormat format) {
    static const FormatTexts interstitial{
        "interstitial",
        "RequestAndLoadInterstitialAd",
        "ShowInterstitialAd",
        "_Already Loading Interstitial",
        [](int i, const AdError& e) {
            return "Interstitial ad " + std::to_string(i) +
                   " failed to load an ad with error : " + e.full_text();
        },
        [](int i) {
            return "Unexpected error: Interstitial ad  " + std::to_string(i) +
                   " load event fired with null ad and null error.";
        },
        [](int i) {
            return "Interstitial ad " + std::to_string(i) + " full screen content Opened. ";
        },
        [](int i) {
            return "Interstitial ad " + std::to_string(i) + " full screen content Closed. ";
        },
        [](int i, const AdError& e) {
            return "Interstitial ad " + std::to_string(i) +
                   " failed to open full screen content with error : " + e.full_text();
        },
        [](int i) {
            return "Interstitial ad at index " + std::to_string(i) +
                   " is not ready yet so Loading it";
        },
        [](int i) { return "Showing Interstitial Ad index " + std::to_string(i); },
    };
    static const FormatTexts rewarded{
        "rewarded",
        "RequestAndLoadRewardedAd",
        "ShowRewardedAd",
        "_RewardedAdUnit Already Loading",
        [](int, const AdError& e) {
            return "Rewarded ad failed to load an ad with error : " + e.full_text();
        },
        [](int) {
            return std::string(
                "Unexpected error: Rewarded load event fired with null ad and null "
                "error.");
        },
        [](int) { return std::string("Rewarded ad full screen content Opened."); },
        [](int) { return std::string("Rewarded ad full screen content Closed."); },
        [](int, const AdError& e) {
            return "Rewarded ad failed to open full screen content with error : " + e.full_text();
        },
        [](int i) {
            return "Rewarded ad at index " + std::to_string(i) + " is not ready yet so Loading it";
        },
        [](int i) { return "Showing Rewarded Ad index " + std::to_string(i); },
    };
    static const FormatTexts rewarded_interstitial{
        "rewarded interstitial",
        "RequestAndLoadRewarded_InterstitalAd",
        "ShowRewardedInterstitalAd",
        "_RewardedInterstitalAdUnit is loading",
        [](int, const AdError& e) {
            // Takes just the message here, where the other two formats log full_text().
            return "RewardedInterstital ad failed to load with error: " + e.message;
        },
        [](int) { return std::string("RewardedInterstital ad failed to load."); },
        [](int) { return std::string("Rewarded interstitial ad full screen content Opened."); },
        [](int) { return std::string("Rewarded interstitial ad full screen content closed."); },
        [](int, const AdError& e) {
            return "Rewarded interstitial ad failed to open full screen content with error : " +
                   e.full_text();
        },
        [](int i) {
            return "Rewarded Interstitial ad at index" + std::to_string(i) +
                   " is not ready yet so Loading it";
        },
        [](int i) { return "Showing Rewarded Interstitial Ad index " + std::to_string(i); },
    };
    switch (format) {
        case AdFormat::Rewarded:
            return rewarded;
        case AdFormat::RewardedInterstitial:
            return rewarded_interstitial;
        // Banner and AppOpen have no table of their own, so they get the interstitial wording too.
        default:
            return interstitial;
    }
}

// How a paid impression of each format is reported to the two analytics SDKs.
struct PaidTexts {
    AdEventType ad_type;
    const char* ad_sdk_name;
    const char* ad_format;
};

inline const PaidTexts& paid_texts_for(AdFormat format) {
    static const PaidTexts banner{AdEventType::Banner, "ADMOB", "Banner"};
    static const PaidTexts interstitial{AdEventType::Interstitial, "ADMOB", "Interstitial Ad"};
    static const PaidTexts rewarded{AdEventType::RewardedVideo, "ADMOB", "Rewarded Ad"};
    // Shares the RewardedVideo event type with rewarded ads; the SDK name and the format string
    // are what tell the two apart in reports.
    static const PaidTexts rewarded_interstitial{
        AdEventType::RewardedVideo, "ADMOB Rewarded Interstitial", "RewardedInterstitial Ad"};
    static const PaidTexts app_open{AdEventType::AppOpen, "ADMOB", "Appopen Ad"};
    switch (format) {
        case AdFormat::Banner:
            return banner;
        case AdFormat::Interstitial:
            return interstitial;
        case AdFormat::Rewarded:
            return rewarded;
        case AdFormat::RewardedInterstitial:
            return rewarded_interstitial;
        case AdFormat::AppOpen:
            return app_open;
    }
    // Reached just for a value outside the cases above. With no default in the switch, a compiler
    // that checks switches can point out a format added later.
    return interstitial;
}

}  // namespace tg
