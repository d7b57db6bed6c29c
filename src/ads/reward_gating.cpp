/*
 * Ties scene UI to the state of the ads in three independent components that share only the
 * AdsController singleton. The first keeps a reward button locked and its children hidden, polls
 * rewarded slot 0 from a routine, and unlocks the button once that ad can be shown. The second
 * swaps banner 1 for banner 2 while its object is enabled. The third gives test buttons one
 * handler per ad call and shows the test-mode state in a label. Each looks the singleton up at the
 * moment of use and copes with it being absent.
 */
#include "ads/reward_gating.h"

#include <functional>

#include "ads/ads_controller.h"

namespace tg {

namespace {

// Walks depth first and puts the parent before its children, so index 0 is the starting node
// itself. A button with an icon and a label gives button, icon, label.
void collect(Object& node, std::vector<Ref<Object>>& out) {
    out.emplace_back(&node);
    for (Object* child : node.children()) collect(*child, out);
}

AdmobManager* live_manager() {
    AdsController* facade = AdsController::Instance.get();
    return facade ? facade->_admobManager.get() : nullptr;
}

}  // namespace

// ---- RewardReadyCheck ------------------------------------------------------------------

void RewardReadyCheck::awake() {
    // A button assigned beforehand wins; otherwise the one on this same object is used.
    if (!RewardedBtn) RewardedBtn = get_component<Button>();
}

void RewardReadyCheck::on_enable() {
    if (Button* button = RewardedBtn.get()) {
        button->set_interactable(false);
        Object& node = button->object();
        if (node.child_count() > 0) {
            // Without the clear, each new enable would append the same nodes again.
            heirarchy.clear();
            collect(node, heirarchy);
            // Starts at 1 because entry 0 is the button's own object, which stays visible but not
            // clickable while its descendants are hidden.
            for (std::size_t i = 1; i < heirarchy.size(); ++i) {
                if (Object* o = heirarchy[i].get()) o->set_active(false);
            }
        }
    }
    start_routine(CheckIfRewardReady(), "CheckIfRewardReady");
}

void RewardReadyCheck::on_disable() {
    // The name must match the one given to start_routine in on_enable, or the polling would not be
    // stopped here.
    stop_routine("CheckIfRewardReady");
}

bool RewardReadyCheck::reward_ready() const {
    AdmobManager* m = live_manager();
    // The order matters: holds_rewarded(0) guards the access to _rewardedAd[0] that follows it.
    return m && m->holds_rewarded(0) && m->_rewardedAd[0]->can_show();
}

// Checks before the first wait, so an ad that is already loaded unlocks the button without delay.
// Waiting in real seconds keeps the polling going while a loading flow has stopped game time.
// After unlocking, the routine ends, and readiness is not checked again until the next enable.
Routine RewardReadyCheck::CheckIfRewardReady() {
    while (!reward_ready()) co_await real_seconds(RecheckTime);
    Button* button = RewardedBtn.get();
    if (!button) co_return;
    button->set_interactable(true);
    if (button->object().child_count() > 0) {
        for (auto& node : heirarchy) {
            if (Object* o = node.get()) o->set_active(true);
        }
    }
}

// ---- MrecEnabled -----------------------------------------------------------------------

void MrecEnabled::on_enable() {
    if (AdsController* facade = AdsController::Instance.get()) {
        facade->ShowBannerAd_Admob(2);
        facade->HideBannerAd_Admob(1);
    }
}

void MrecEnabled::on_disable() {
    if (AdsController* facade = AdsController::Instance.get()) {
        facade->HideBannerAd_Admob(2);
        facade->ShowBannerAd_Admob(1);
    }
}

// ---- Testingads ------------------------------------------------------------------------

namespace {

template <typename F>
void with_facade(F&& call) {
    // The call runs before this returns, so callers can capture their arguments by reference. With
    // no controller the request is silently dropped.
    if (AdsController* facade = AdsController::Instance.get()) call(*facade);
}

}  // namespace

void Testingads::start() {
    start_routine(show_test_mode_label(), "show_test_mode_label");
}

Routine Testingads::show_test_mode_label() {
    co_await seconds(2);
    // Looked up after the wait, so the label shows TestMode as it stands then. A missing
    // controller also reads as OFF.
    AdsController* facade = AdsController::Instance.get();
    if (Text* label = adstext.get()) {
        label->set_text(facade && facade->TestMode ? "TestMode is ON" : "TestMode is OFF");
    }
}

void Testingads::REWARD() {
    log().debug("REWARDED");
}

void Testingads::ShowBanner_Admob(int index) {
    with_facade([&](AdsController& f) { f.ShowBannerAd_Admob(index); });
}
void Testingads::HideBanner_Admob(int index) {
    // Goes straight to the manager, bypassing the controller's own HideBannerAd_Admob.
    if (AdmobManager* m = live_manager()) m->Hide_BannerAd(index);
}
void Testingads::HideBanner_All() {
    with_facade([&](AdsController& f) {
        f.HideAllBanners_Admob();
        f.HideAllBanners_Max();
    });
}
void Testingads::DestroyBanner_Admob(int index) {
    if (AdmobManager* m = live_manager()) m->Destroy_BannerAd(index);
}
void Testingads::ShowInterStitial_Admob() {
    with_facade([&](AdsController& f) { f.ShowInterstitialAd_Admob(0); });
}
void Testingads::ShowInterStitialLoading_Admob() {
    with_facade([&](AdsController& f) { f.ShowInterstitialAd_Loading_Admob(0); });
}
void Testingads::ShowRewarded_Admob() {
    with_facade([&](AdsController& f) { f.ShowRewardedAd_Admob(0, {this, &Testingads::REWARD}); });
}
void Testingads::ShowRewardedLoading_Admob() {
    with_facade([&](AdsController& f) {
        f.ShowRewardedAd_Loading_Admob(0, {this, &Testingads::REWARD});
    });
}
void Testingads::ShowRewardedInterstitial_Admob() {
    with_facade([&](AdsController& f) {
        f.ShowRewardedInterstitialAd_Admob(0, {this, &Testingads::REWARD});
    });
}
void Testingads::ShowRewardedInterstitialLoading_Admob() {
    with_facade([&](AdsController& f) {
        f.ShowRewardedInterstitialAd_Loading_Admob(0, {this, &Testingads::REWARD});
    });
}
void Testingads::ShowInterStitial_All() {
    with_facade([&](AdsController& f) { f.ShowInterstitialAd_All(0); });
}
void Testingads::ShowInterStitial_Loading_All() {
    with_facade([&](AdsController& f) { f.ShowInterstitialAd_Loading_All(0); });
}
void Testingads::ShowRewarded_All() {
    with_facade([&](AdsController& f) {
        // The third argument selects the overload of ShowRewardedAd_All that takes a failure
        // callback.
        f.ShowRewardedAd_All(0, {this, &Testingads::REWARD}, nullptr);
    });
}
void Testingads::ShowRewardedAd_Loading_All() {
    with_facade([&](AdsController& f) {
        f.ShowRewardedAd_Loading_All(0, {this, &Testingads::REWARD}, nullptr);
    });
}
void Testingads::ShowBanner_MAX(int index) {
    with_facade([&](AdsController& f) { f.ShowBannerAd_Max(index); });
}
void Testingads::HideBanner_MAX(int index) {
    with_facade([&](AdsController& f) { f.HideBannerAd_Max(index); });
}
void Testingads::ShowInterStitial_MAX() {
    with_facade([&](AdsController& f) { f.ShowInterstitialAd_Max(0); });
}
void Testingads::ShowInterStitial_Loading_MAX() {
    with_facade([&](AdsController& f) { f.ShowInterstitialAd_Loading_Max(0); });
}
void Testingads::ShowRewarded_MAX() {
    with_facade([&](AdsController& f) { f.ShowRewardedAd_Max(0, {this, &Testingads::REWARD}); });
}
void Testingads::ShowRewardedLoading_Max() {
    with_facade([&](AdsController& f) {
        f.ShowRewardedAd_Loading_Max(0, {this, &Testingads::REWARD});
    });
}

}  // namespace tg
