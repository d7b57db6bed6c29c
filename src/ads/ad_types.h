#pragma once
// Types shared by the advertising components: the caller's reward and failure callbacks, the
// networks, banner sizes and the unit records set in the start-up scene.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/ads_sdk.h"
#include "platform/object.h"
#include "platform/ref.h"

namespace tg {

// A parameterless reward or failure callback owned by the caller. One bound to its owner
// (a component or object) is dropped once the owner has been destroyed, so an ad that pays
// out after the player has left the screen never reaches freed memory.
class AdCallback {
  public:
    AdCallback() = default;
    AdCallback(std::nullptr_t) {}

    // A free action without an owner.
    template <typename F,
              typename = std::enable_if_t<std::is_invocable_r_v<void, F&> &&
                                          !std::is_same_v<std::decay_t<F>, AdCallback> &&
                                          !std::is_same_v<std::decay_t<F>, std::nullptr_t>>>
    AdCallback(F action) : action_(std::move(action)) {}

    // A member function of its owner.
    template <typename T>
    AdCallback(T* owner, void (T::*method)())
        : action_([ref = Ref<T>(owner), method] {
              if (T* target = ref.get()) (target->*method)();
          }),
          owner_(owner ? owner->lifeline() : nullptr),
          owned_(true) {}

    // An action whose captures belong to `owner`.
    template <typename F>
    AdCallback(const Component& owner, F action)
        : action_(std::move(action)), owner_(owner.lifeline()), owned_(true) {}

    // Given and, when it has an owner, that owner still alive.
    explicit operator bool() const {
        return static_cast<bool>(action_) && (!owned_ || (owner_ && owner_->alive));
    }
    void operator()() const {
        if (*this) action_();
    }

  private:
    std::function<void()> action_;
    std::shared_ptr<Lifeline> owner_;
    bool owned_ = false;
};

// The ad networks the façade can try, in the order of its `adPriority`.
enum class AdNetwork { AdMob = 0 };

// The top-level banner size enumeration (the unit record nests one with the same members).
enum class BannerAdSize {
    Banner = 0,
    MediumRectangle = 1,
    IABBanner = 2,
    Leaderboard = 3,
    adaptiveSize = 4,
    adaptiveCustomSize_500 = 5,
    collapsible = 6
};

// A banner unit: ids per platform, screen position and size.
struct _bannerAd {
    using BannerAdSize = tg::BannerAdSize;

    std::string ANDROID;
    std::string IOS;
    AdPosition _AdPosition = AdPosition::Top;
    BannerAdSize adSize = BannerAdSize::Banner;
    AdSize _adsize;

    // The SDK size for `adSize`; also kept in `_adsize`.
    AdSize _AdSize(const AdSdk& sdk) {
        switch (adSize) {
            case BannerAdSize::MediumRectangle:
                _adsize = AdSize::medium_rectangle();
                break;
            case BannerAdSize::IABBanner:
                _adsize = AdSize::iab_banner();
                break;
            case BannerAdSize::Leaderboard:
                _adsize = AdSize::leaderboard();
                break;
            case BannerAdSize::adaptiveSize:
                _adsize = sdk.anchored_adaptive_banner(AdSize::kFullWidth);
                break;
            case BannerAdSize::adaptiveCustomSize_500:
                _adsize = sdk.anchored_adaptive_banner(500);
                break;
            case BannerAdSize::Banner:
            case BannerAdSize::collapsible:
                _adsize = AdSize::banner();
                break;
        }
        return _adsize;
    }
};

// Full-screen units: ids per platform.
struct _InterstitialAd {
    std::string ANDROID;
    std::string IOS;
};
struct _RewardedAd {
    std::string ANDROID;
    std::string IOS;
};
struct _RewardedInterstitalAd {
    std::string ANDROID;
    std::string IOS;
};
struct _appOpen {
    std::string ANDROID;
    std::string IOS;
};

// Banner-hiding options of the network manager.
struct advanced {
    bool HideAllBannersWhenFullScreenAdShown = false;
    bool OnlyHideTopBannersWhenAppOpenShown = false;
};

// The network's published sample unit ids, used in test mode.
struct SampleUnitIds {
    std::string banner;
    std::string interstitial;
    std::string rewarded;
    std::string rewarded_interstitial;
    std::string app_open;
};

}  // namespace tg
