#pragma once
// The ad SDK as the game sees it: full-screen ads (interstitial, rewarded, rewarded
// interstitial, app open) loaded for a unit id, banner views, initialisation with the state of
// its mediation adapters, a request configuration and the application-state notifier.
//
// Every result and ad event is delivered on the main thread, in the platform-events phase of a
// later frame than the call that caused it. The SDK is a System: reach it with
// `world.system<AdSdk>()` (null when the platform has none).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/event.h"
#include "platform/world.h"

namespace tg {

enum class AdFormat { Banner, Interstitial, Rewarded, RewardedInterstitial, AppOpen };

// "banner", "interstitial", "rewarded", "rewarded-interstitial", "app-open".
const char* to_string(AdFormat format);
std::optional<AdFormat> ad_format_from_string(std::string_view text);

enum class AppState { Background, Foreground };
// "Background" or "Foreground".
const char* to_string(AppState state);

// An ad request. The game always sends an empty one.
struct AdRequest {};

struct AdError {
    int code = 0;
    std::string domain;
    std::string message;
    std::string response_info;  // what the network answered, as text
    // Code, domain, message and response information in one line.
    std::string full_text() const;
};

// A paid impression: the amount in millionths of the currency unit and the ISO currency code.
struct AdValue {
    enum class Precision { Unknown, Estimated, PublisherProvided, Precise };
    std::int64_t value_micros = 0;
    std::string currency_code;
    Precision precision = Precision::Unknown;
};

struct Reward {
    std::string type;
    double amount = 0;
};

// A loaded full-screen ad. It is shown at most once; `can_show` turns false once it has been
// shown, destroyed, or has expired.
class FullScreenAd {
  public:
    virtual ~FullScreenAd() = default;
    virtual AdFormat format() const = 0;
    virtual const std::string& unit_id() const = 0;
    virtual bool can_show() const = 0;
    // Rewarded kinds call `on_earned` when the player has earned the reward, at most once.
    virtual void show(std::function<void(const Reward&)> on_earned = {}) = 0;
    // Releases the ad; no event of it is delivered afterwards.
    virtual void destroy() = 0;

    Event<> opened;
    Event<> closed;
    Event<const AdError&> failed_to_show;
    // Without a value when the network reported the impression but no amount.
    Event<const std::optional<AdValue>&> paid;
};
using FullScreenAdPtr = std::shared_ptr<FullScreenAd>;

// The outcome of a full-screen load: an ad, an error, or (a misbehaving network) neither.
struct AdLoadResult {
    FullScreenAdPtr ad;
    std::optional<AdError> error;
};
using AdLoadCallback = std::function<void(AdLoadResult)>;

// Screen anchors of a banner, with the SDK's numbering.
enum class AdPosition {
    Top = 0,
    Bottom = 1,
    TopLeft = 2,
    TopRight = 3,
    BottomLeft = 4,
    BottomRight = 5,
    Center = 6
};

struct AdSize {
    enum class Type { Standard, MediumRectangle, FullBanner, Leaderboard, AnchoredAdaptive };
    static constexpr int kFullWidth = -1;

    Type type = Type::Standard;
    int width = 320;
    int height = 50;

    static AdSize banner() { return {Type::Standard, 320, 50}; }
    static AdSize medium_rectangle() { return {Type::MediumRectangle, 300, 250}; }
    static AdSize iab_banner() { return {Type::FullBanner, 468, 60}; }
    static AdSize leaderboard() { return {Type::Leaderboard, 728, 90}; }
    bool operator==(const AdSize&) const = default;
};

// A banner slot on screen. A new view is visible; it shows its ad as soon as one has loaded.
class BannerView {
  public:
    virtual ~BannerView() = default;
    virtual const std::string& unit_id() const = 0;
    virtual AdSize size() const = 0;
    virtual AdPosition position() const = 0;
    virtual void load(const AdRequest& request) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool visible() const = 0;
    virtual void destroy() = 0;

    Event<> loaded;
    Event<const AdError&> load_failed;
    Event<const std::optional<AdValue>&> paid;
};
using BannerViewPtr = std::shared_ptr<BannerView>;

struct AdapterStatus {
    enum class State { NotReady, Ready };
    State state = State::NotReady;
    std::string description;
    int latency_ms = 0;
};

// Initialisation result: the state of every mediation adapter, by adapter name.
struct InitializationStatus {
    std::map<std::string, AdapterStatus> adapters;
};

struct RequestConfiguration {
    enum class Tag { Unspecified, False, True };
    Tag tag_for_child_directed_treatment = Tag::Unspecified;
    Tag tag_for_under_age_of_consent = Tag::Unspecified;
    bool publisher_first_party_id_enabled = true;
    bool operator==(const RequestConfiguration&) const = default;
};

class AdSdk : public System {
  public:
    static constexpr SystemSlot kSlot = SystemSlot::sdk;
    // Ask for every ad event to be raised on the main thread.
    virtual void set_raise_events_on_main_thread(bool on) = 0;
    // `on_complete` receives the status, or null when the SDK delivered none.
    virtual void initialize(std::function<void(const InitializationStatus*)> on_complete) = 0;
    virtual void set_request_configuration(const RequestConfiguration& configuration) = 0;

    // Loads an interstitial, rewarded, rewarded-interstitial or app-open ad.
    virtual void load(AdFormat format, const std::string& unit_id, const AdRequest& request,
                      AdLoadCallback on_loaded) = 0;
    virtual BannerViewPtr create_banner_view(const std::string& unit_id, AdSize size,
                                             AdPosition position) = 0;
    // An anchored adaptive banner size for the current screen orientation; `width` in points,
    // or AdSize::kFullWidth for the whole screen width.
    virtual AdSize anchored_adaptive_banner(int width) const = 0;

    // The application-state notifier: raised when the game goes to the background or comes
    // back to the foreground.
    Event<AppState> app_state_changed;
};

// Switches for the advertising code given when the game was launched; the start-up content
// applies them over its configuration. Installed by the executable; absent in most tests.
class AdsLaunchSwitches : public System {
  public:
    static constexpr SystemSlot kSlot = SystemSlot::sdk;
    std::optional<bool> test_mode;
    bool debug_mode = false;
};

}  // namespace tg
