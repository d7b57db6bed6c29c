// AdmobManager: banners, the full-screen formats, paid impressions and logging.
#include "ads/admob_manager.h"

#include <algorithm>
#include <cctype>

#include "ads/admob_slots.h"
#include "platform/analytics_sdk.h"

namespace tg {

namespace {

std::string num(int index) {
    return std::to_string(index);
}

// Moves both ends inwards past whitespace: for " ab\n" begin stops at 1 and end at 3, giving "ab".
// Text of nothing but whitespace makes begin meet end and gives an empty string. The casts matter
// because std::isspace is undefined for negative char values.
std::string trimmed(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

constexpr const char* kLowRam = "LowRAM so returning without destroy banner";

}  // namespace

// ---- plumbing --------------------------------------------------------------------------

AdSdk* AdmobManager::sdk() const {
    return world().system<AdSdk>();
}

ConsentSdk* AdmobManager::consent() const {
    return world().system<ConsentSdk>();
}

void AdmobManager::PrintStatus(std::string_view _string, int /*errorLog*/) const {
    // Silent unless the facade supplies debug_mode and it returns true; the log().error lines
    // elsewhere bypass this switch.
    if (!facade_link.debug_mode || !facade_link.debug_mode()) return;
    log().debug("###ADMOB### " + std::string(_string) + " ###ADMOB###");
}

void AdmobManager::extra_error_lines(const AdError& error) const {
    if (!_ExtraErrorLogs) return;
    log().debug("Load error string: " + error.full_text());
    log().debug("Response info: " + error.response_info);
}

void AdmobManager::log_low_ram() const {
    PrintStatus(kLowRam);
}

bool AdmobManager::slot_in_range(int index, std::size_t count, std::string_view format,
                                 std::string_view operation) const {
    // A call that comes too early gets a status line, while a bad index later on is logged as an
    // error. Callers must return on false before indexing the slot's vectors.
    if (!startStuffLoaded) {
        // Before the first frame no slot exists yet; nothing can be shown, hidden or loaded.
        PrintStatus(std::string(operation) + " [" + num(index) +
                    "] before the slots are built; ignored");
        return false;
    }
    // The sign is tested before the cast to unsigned. With two units, 0 and 1 pass while -1 and 2
    // are reported.
    if (index >= 0 && static_cast<std::size_t>(index) < count) return true;
    log().error("AdmobManager." + std::string(operation) + ": " + std::string(format) + " slot " +
                num(index) + " is outside the " + std::to_string(count) +
                " configured unit(s); ignored");
    return false;
}

std::string AdmobManager::unit_id_for(const std::string& configured,
                                      const std::string& sample) const {
    // In test mode the configured id is ignored. Otherwise a blank one trims down to an empty
    // string, which the app-open functions treat as a slot to skip.
    return _TestMode ? sample : trimmed(configured);
}

void AdmobManager::start() {
    StartFunctions();
    start_routine(ShowAppOpenAtStart(), "ShowAppOpenAtStart");
}

// Quitting: the held full-screen ads go; banner views are left to the SDK.
void AdmobManager::on_destroy() {
    // Unsubscribes only when the world still hands out the same SDK. If that has gone or been
    // replaced, the stored pointer may no longer be valid, so it is compared but not dereferenced.
    if (subscribed_sdk_ && world().system<AdSdk>() == subscribed_sdk_) {
        subscribed_sdk_->app_state_changed.remove(app_state_token_);
    }
    subscribed_sdk_ = nullptr;
    // Through the destroy operations, so that each writes its own log lines.
    for (std::size_t i = 0; i < _interstitialAd.size(); ++i) DestroyInterstitialAd(int(i));
    for (std::size_t i = 0; i < _rewardedAd.size(); ++i) DestroyRewardedAd(int(i));
    for (std::size_t i = 0; i < _rewardedInterstitialAd.size(); ++i) {
        DestroyRewarded_InterstitalAd(int(i));
    }
    for (std::size_t i = 0; i < _appOpenAd.size(); ++i) DestroyAppOpenAd(int(i));
    PrintStatus("OnApplicationQuit");
}

// Builds the slots once: each format gets vectors of equal length, one entry per configured unit,
// so one checked index fits them all. A second run would overwrite held views and ads with null
// without destroying them, hence the early return.
void AdmobManager::StartStuff() {
    if (startStuffLoaded) return;
    const std::size_t banners = _BannerAdUnit.size();
    _BannerAdId.assign(banners, {});
    for (std::size_t i = 0; i < banners; ++i) {
        _BannerAdId[i] = unit_id_for(_BannerAdUnit[i].ANDROID, sample_unit_ids.banner);
    }
    _bannerViews.assign(banners, nullptr);
    _bannerLoaded.assign(banners, false);
    _bannerShowing.assign(banners, false);
    _bannerShowingForAllADs.assign(banners, false);

    // Resets one format's ids, ads and loading flags together. It requests nothing; in this method
    // only the app-open slots start loading.
    auto build = [this](auto& units, std::vector<std::string>& ids,
                        std::vector<FullScreenAdPtr>& ads, std::vector<bool>& loading,
                        const std::string& sample) {
        ids.assign(units.size(), {});
        for (std::size_t i = 0; i < units.size(); ++i)
            ids[i] = unit_id_for(units[i].ANDROID, sample);
        ads.assign(units.size(), nullptr);
        loading.assign(units.size(), false);
    };
    build(_InterstitialAdUnit, InterstitialAdId, _interstitialAd, isLoadingInterstitialAd,
          sample_unit_ids.interstitial);
    build(_RewardedAdUnit, RewardedAdId, _rewardedAd, isLoadingRewardedAd,
          sample_unit_ids.rewarded);
    build(_RewardedInterstitalAdUnit, RewardedInterstitialAdId, _rewardedInterstitialAd,
          isLoadingRewardedInterstitialAd, sample_unit_ids.rewarded_interstitial);
    // Has to precede set_up_app_open, whose loads slot_in_range would otherwise refuse as too
    // early.
    startStuffLoaded = true;
    set_up_app_open();
}

// ---- banners ---------------------------------------------------------------------------

void AdmobManager::Show_BannerAd(int index) {
    PrintStatus("Show_BannerAd [" + num(index) + "] Called");
    if (lowRam) return;
    if (!slot_in_range(index, _bannerViews.size(), "banner", "Show_BannerAd")) return;
    if (_bannerShowing[index]) {
        PrintStatus("Already bannerShowing [" + num(index) + "] because _bannerShowing[" +
                    num(index) + "]==true");
        return;
    }
    // Records that the banner is wanted, possibly before a view exists. The loaded handler reads
    // the flag when the load finishes and hides the banner if it is false.
    _bannerShowing[index] = true;
    PrintStatus("_bannerLoaded[index] at index " + num(index) + " is " +
                (_bannerLoaded[index] ? "True" : "False"));
    if (_bannerViews[index]) {
        _bannerViews[index]->show();
        PrintStatus("Banner showb at index " + num(index));
    } else if (_bannerLoaded[index]) {
        return;
    } else {
        // Reached only with no view in the slot, so LoadAndShow_BannerAd does not run
        // Destroy_BannerAd, and the flag set above survives the call.
        LoadAndShow_BannerAd(index);
        PrintStatus("Banner Not Loaded at index " + num(index) + " so loading to Show");
    }
}

// Replaces the view the slot holds. _bannerShowing is not set here, and destroying an old view
// clears it; Show_BannerAd is the call that marks a banner as wanted.
void AdmobManager::LoadAndShow_BannerAd(int index) {
    PrintStatus("_Banner LoadAndShow called ");
    if (lowRam) {
        PrintStatus("LowRAM");
        return;
    }
    if (!slot_in_range(index, _bannerViews.size(), "banner", "LoadAndShow_BannerAd")) return;
    if (_bannerViews[index]) {
        Destroy_BannerAd(index);
        // The emptied slot prints as nothing.
        PrintStatus("returning Because _bannerViews[index] is not null");
    }
    LoadAndShow_BannerAd_UPDATED(index);
}

// Expects an empty slot: the assignment below replaces the pointer without calling destroy(),
// which LoadAndShow_BannerAd does beforehand.
void AdmobManager::LoadAndShow_BannerAd_UPDATED(int index) {
    if (lowRam) {
        PrintStatus("LowRAM");
        return;
    }
    if (!slot_in_range(index, _bannerViews.size(), "banner", "LoadAndShow_BannerAd_UPDATED")) {
        return;
    }
    AdSdk* ads = sdk();
    if (!ads) {
        log().error("AdmobManager: no ad SDK is available; banner " + num(index) + " not loaded");
        return;
    }
    auto view = ads->create_banner_view(_BannerAdId[index], _BannerAdUnit[index]._AdSize(*ads),
                                        _BannerAdUnit[index]._AdPosition);
    _bannerViews[index] = view;
    // Comes after the view is stored, because subscribe_banner reads it from the slot, and before
    // load(), so that no result is missed.
    subscribe_banner(index);
    view->load(AdRequest{});
}

// The handlers hold a Ref and an index and do nothing once the Ref gives null. The unit id is
// copied, so paid events keep naming the unit this view was created for.
void AdmobManager::subscribe_banner(int index) {
    BannerView& view = *_bannerViews[index];
    Ref<AdmobManager> self(this);
    const std::string unit = _BannerAdId[index];
    view.loaded.add([self, index] {
        AdmobManager* m = self.get();
        if (!m) return;
        m->_bannerLoaded[index] = true;
        // False here means that Hide_BannerAd ran during the load or that Show_BannerAd was not
        // what started it; the finished load must not leave the banner up.
        if (!m->_bannerShowing[index]) {
            m->Hide_BannerAd(index);
            m->PrintStatus("OnBannerAdLoaded Called Hide Because _bannerShowing[index] == false");
        }
        m->PrintStatus("OnBannerAdLoaded");
    });
    view.load_failed.add([self, index](const AdError& error) {
        AdmobManager* m = self.get();
        if (!m) return;
        m->_bannerLoaded[index] = false;
        m->PrintStatus("_bannerViews " + num(index) +
                       " Banner ad failed to load with error: " + error.full_text());
        m->extra_error_lines(error);
    });
    view.paid.add([self, unit](const std::optional<AdValue>& value) {
        if (AdmobManager* m = self.get()) m->report_paid(AdFormat::Banner, unit, value);
    });
}

void AdmobManager::Hide_BannerAd(int index) {
    PrintStatus("Hide_BannerAd [" + num(index) + "] Called");
    if (!slot_in_range(index, _bannerViews.size(), "banner", "Hide_BannerAd")) return;
    _bannerShowing[index] = false;
    if (_bannerViews[index]) {
        _bannerViews[index]->hide();
        PrintStatus("Banner Hidden at index " + num(index));
    }
}

void AdmobManager::Destroy_BannerAd(int index) {
    PrintStatus("Destroy_BannerAd [" + num(index) + "] Called");
    if (!slot_in_range(index, _bannerViews.size(), "banner", "Destroy_BannerAd")) return;
    if (_bannerViews[index]) {
        _bannerViews[index]->destroy();
        _bannerViews[index] = nullptr;
        PrintStatus("Destroying Banner at ");
    }
    // The flags are reset even when the slot was empty. A leftover _bannerShowingForAllADs would
    // let ShowActiveBanners bring up a new view on behalf of the destroyed one.
    _bannerLoaded[index] = false;
    _bannerShowing[index] = false;
    _bannerShowingForAllADs[index] = false;
}

// Hides the visible banners and marks them in _bannerShowingForAllADs for ShowActiveBanners. With
// banner 0 visible and banner 1 already hidden, just 0 is marked, so just 0 comes back. Hiding all
// banners takes precedence over the top-only setting.
void AdmobManager::HideActiveBanners() {
    PrintStatus("HideActiveBanners Called");
    if (Advanced.HideAllBannersWhenFullScreenAdShown) {
        for (std::size_t i = 0; i < _bannerViews.size(); ++i) {
            if (!_bannerViews[i] || !_bannerShowing[i]) continue;
            _bannerViews[i]->hide();
            _bannerShowing[i] = false;
            _bannerShowingForAllADs[i] = true;
        }
    } else if (Advanced.OnlyHideTopBannersWhenAppOpenShown && isShowingAppopen) {
        HideActiveBannersForAppOpen();
    }
}

void AdmobManager::HideActiveBannersForAppOpen() {
    // The settings are tested here too, so a direct call has no effect unless the top-only option
    // is the one in force. The isShowingAppopen test is left to the caller.
    if (Advanced.HideAllBannersWhenFullScreenAdShown) return;
    if (!Advanced.OnlyHideTopBannersWhenAppOpenShown) return;
    for (std::size_t i = 0; i < _bannerViews.size(); ++i) {
        if (!_bannerViews[i] || !_bannerShowing[i]) continue;
        const AdPosition p = _BannerAdUnit[i]._AdPosition;
        if (p != AdPosition::Top && p != AdPosition::TopLeft && p != AdPosition::TopRight) {
            continue;
        }
        _bannerViews[i]->hide();
        _bannerShowing[i] = false;
        _bannerShowingForAllADs[i] = true;
    }
}

void AdmobManager::ShowActiveBanners() {
    PrintStatus("ShowActiveBanners Called");
    for (std::size_t i = 0; i < _bannerViews.size(); ++i) {
        // Restores just the banners that the hide methods marked and swaps the two flags back, so
        // a repeated call finds nothing to do.
        if (!_bannerViews[i] || !_bannerShowingForAllADs[i]) continue;
        _bannerViews[i]->show();
        _bannerShowing[i] = true;
        _bannerShowingForAllADs[i] = false;
    }
}

// ---- full-screen formats ---------------------------------------------------------------

AdmobManager::Slots AdmobManager::interstitial_slots() {
    // A Slots ties one format's vectors to its load method, which lets the shared code below serve
    // three formats. That code writes ads and flags through a Slots passed by value, so the
    // vectors in it must be references to the members.
    return Slots{AdFormat::Interstitial, _interstitialAd, InterstitialAdId, isLoadingInterstitialAd,
                 &AdmobManager::RequestAndLoadInterstitialAd};
}

AdmobManager::Slots AdmobManager::rewarded_slots() {
    return Slots{AdFormat::Rewarded, _rewardedAd, RewardedAdId, isLoadingRewardedAd,
                 &AdmobManager::RequestAndLoadRewardedAd};
}

AdmobManager::Slots AdmobManager::rewarded_interstitial_slots() {
    return Slots{AdFormat::RewardedInterstitial, _rewardedInterstitialAd, RewardedInterstitialAdId,
                 isLoadingRewardedInterstitialAd,
                 &AdmobManager::RequestAndLoadRewarded_InterstitalAd};
}

void AdmobManager::RequestAndLoadInterstitialAd(int index) {
    request_and_load(interstitial_slots(), index);
}

void AdmobManager::RequestAndLoadRewardedAd(int index) {
    request_and_load(rewarded_slots(), index);
}

void AdmobManager::RequestAndLoadRewarded_InterstitalAd(int index) {
    request_and_load(rewarded_interstitial_slots(), index);
}

// Does nothing for an empty slot and leaves the loading flag alone; a caller that wants the slot
// to load again must clear the flag itself.
void AdmobManager::destroy_held(std::vector<FullScreenAdPtr>& ads, int index) {
    if (!holds(ads, index)) return;
    ads[index]->destroy();
    ads[index] = nullptr;
}

// Shared load path of the three formats. The loading flag stays true after success, so a filled
// slot also answers as already loading. It is cleared by a failed load, by the end of the ad, or
// by a show that finds the held ad unusable.
void AdmobManager::request_and_load(Slots slots, int index) {
    if (lowRam) {
        log_low_ram();
        return;
    }
    const FormatTexts& t = texts_for(slots.format);
    if (!slot_in_range(index, slots.ads.size(), t.name, t.load_operation)) return;
    if (slots.loading[index]) {
        PrintStatus(t.already_loading);
        return;
    }
    slots.loading[index] = true;
    destroy_held(slots.ads, index);
    AdSdk* ads = sdk();
    if (!ads) {
        slots.loading[index] = false;
        log().error("AdmobManager: no ad SDK is available; " + std::string(t.name) + " slot " +
                    num(index) + " not loaded");
        return;
    }
    Ref<AdmobManager> self(this);
    const AdFormat format = slots.format;
    // Captures format and index, not slots: a Slots refers to the manager's own vectors, and the
    // manager may be gone when the load ends. It is rebuilt after the Ref check.
    ads->load(format, slots.ids[index], AdRequest{}, [self, format, index](AdLoadResult result) {
        AdmobManager* m = self.get();
        if (!m) return;
        m->on_full_screen_loaded(m->slots_for(format), index, std::move(result));
    });
}

AdmobManager::Slots AdmobManager::slots_for(AdFormat format) {
    switch (format) {
        case AdFormat::Rewarded:
            return rewarded_slots();
        case AdFormat::RewardedInterstitial:
            return rewarded_interstitial_slots();
        // Banner and AppOpen would land here too and be handled as interstitials, so pass only the
        // three formats that have a Slots.
        default:
            return interstitial_slots();
    }
}

void AdmobManager::on_full_screen_loaded(Slots slots, int index, AdLoadResult result) {
    const FormatTexts& t = texts_for(slots.format);
    // An error is looked at first, then a missing ad. Both free the flag so that the slot can be
    // requested again; neither retries by itself.
    if (result.error) {
        slots.loading[index] = false;
        PrintStatus(t.load_error(index, *result.error));
        extra_error_lines(*result.error);
        return;
    }
    if (!result.ad) {
        slots.loading[index] = false;
        PrintStatus(t.null_load(index));
        return;
    }
    destroy_held(slots.ads, index);
    slots.ads[index] = std::move(result.ad);
    slots.loading[index] = true;
    subscribe_full_screen(slots, index);
}

void AdmobManager::subscribe_full_screen(Slots slots, int index) {
    FullScreenAd& ad = *slots.ads[index];
    Ref<AdmobManager> self(this);
    const AdFormat format = slots.format;
    const std::string unit = slots.ids[index];
    ad.opened.add([self, format, index] {
        if (AdmobManager* m = self.get()) m->PrintStatus(texts_for(format).opened(index));
    });
    // Closing and failing to show share on_full_screen_gone, so a replacement is requested in both
    // cases; the app-open handlers reload only after a close.
    ad.closed.add([self, format, index] {
        AdmobManager* m = self.get();
        if (!m) return;
        m->on_full_screen_gone(m->slots_for(format), index);
        m->PrintStatus(texts_for(format).closed(index));
    });
    ad.failed_to_show.add([self, format, index](const AdError& error) {
        AdmobManager* m = self.get();
        if (!m) return;
        m->on_full_screen_gone(m->slots_for(format), index);
        m->PrintStatus(texts_for(format).failed_to_show(index, error));
    });
    ad.paid.add([self, format, unit](const std::optional<AdValue>& value) {
        if (AdmobManager* m = self.get()) m->report_paid(format, unit, value);
    });
}

// Closed or failed to show: the slot is free again and the next ad is on its way.
void AdmobManager::on_full_screen_gone(Slots slots, int index) {
    // The entry goes before full_screen_ad_on_screen() is asked, and the loading flag drops before
    // the reload, which would otherwise return as already loading. The reload also destroys the ad
    // that has just ended. Listeners of the closed event run last, after the reload call.
    clear_on_screen(slots.format, index);
    slots.loading[index] = false;
    if (!full_screen_ad_on_screen()) CanShowAppOpen = true;
    (this->*slots.reload)(index);
    after_full_screen_gone();
}

bool AdmobManager::on_screen(AdFormat format, int index) const {
    return std::any_of(on_screen_.begin(), on_screen_.end(), [&](const OnScreenAd& ad) {
        return ad.format == format && ad.index == index;
    });
}

void AdmobManager::mark_on_screen(AdFormat format, int index) {
    if (!on_screen(format, index)) on_screen_.push_back({format, index});
}

void AdmobManager::clear_on_screen(AdFormat format, int index) {
    std::erase_if(on_screen_,
                  [&](const OnScreenAd& ad) { return ad.format == format && ad.index == index; });
}

void AdmobManager::after_full_screen_gone() {
    // Acts only when the last ad is gone. With two entries listed, the first close returns here,
    // and the second allows app-open ads again and raises the event once.
    if (full_screen_ad_on_screen()) return;
    CanShowAppOpen = true;
    FullScreenAd_Closed.raise();
}

bool AdmobManager::refuse_while_on_screen(std::string_view what) const {
    if (!full_screen_ad_on_screen()) return false;
    PrintStatus(std::string(what) + " refused: a full-screen ad is already on screen");
    return true;
}

void AdmobManager::ShowInterstitialAd(int index) {
    // This format has no callbacks to pass. show_full_screen calls failed without testing it, so
    // an AdCallback has to accept a call while empty.
    show_full_screen(interstitial_slots(), index, {}, {});
}

void AdmobManager::ShowRewardedAd(int index, AdCallback _reward, AdCallback _failed) {
    show_full_screen(rewarded_slots(), index, std::move(_reward), std::move(_failed));
}

void AdmobManager::ShowRewardedInterstitalAd(int index, AdCallback _reward, AdCallback _failed) {
    if (lowRam) {
        log_low_ram();
        return;
    }
    if (_RewardedInterstitalAdUnit.empty()) {
        PrintStatus("_RewardedInterstitalAdUnit is Null");
        return;
    }
    show_full_screen(rewarded_interstitial_slots(), index, std::move(_reward), std::move(_failed));
}

// The failed callback runs when another ad is up or when the slot has nothing showable; low RAM
// and a bad index end the call with neither callback run.
void AdmobManager::show_full_screen(Slots slots, int index, AdCallback reward, AdCallback failed) {
    if (lowRam) {
        log_low_ram();
        return;
    }
    const FormatTexts& t = texts_for(slots.format);
    if (!slot_in_range(index, slots.ads.size(), t.name, t.show_operation)) return;
    if (refuse_while_on_screen(t.show_operation)) {
        failed();
        return;
    }
    if (!slots.ads[index] || !slots.ads[index]->can_show()) {
        failed();
        // The callback above may run code that changes the slot, so it is tested again. The flag
        // is freed only if an ad is held; for an empty slot it may belong to a running request,
        // which the reload then leaves alone.
        if (slots.ads[index]) {
            destroy_held(slots.ads, index);
            slots.loading[index] = false;
        }
        (this->*slots.reload)(index);
        PrintStatus(t.not_ready(index));
        return;
    }
    CanShowAppOpen = false;
    FullScreenAd_Shown.raise();
    auto show = [&] {
        if (!holds(slots.ads, index)) {  // a listener above took the ad away
            after_full_screen_gone();
            return;
        }
        mark_on_screen(slots.format, index);
        if (slots.format == AdFormat::Interstitial) {
            slots.ads[index]->show();
        } else {
            // The reward callback is captured by value because it may run after this method has
            // returned.
            slots.ads[index]->show([reward](const Reward&) { reward(); });
        }
    };
    auto announce = [&] {
        if (facade_link.ad_shown) facade_link.ad_shown(slots.format);
    };
    // For rewarded interstitials the facade hears first, and the show step then tests the slot
    // again in case the ad was destroyed meanwhile. The other two formats are announced after the
    // show step.
    if (slots.format == AdFormat::RewardedInterstitial) {
        announce();
        show();
    } else {
        show();
        announce();
    }
    PrintStatus(t.showing(index));
}

void AdmobManager::DestroyInterstitialAd(int index) {
    if (!slot_in_range(index, _interstitialAd.size(), "interstitial", "DestroyInterstitialAd")) {
        return;
    }
    destroy_held(_interstitialAd, index);
}

void AdmobManager::DestroyRewardedAd(int index) {
    if (!slot_in_range(index, _rewardedAd.size(), "rewarded", "DestroyRewardedAd")) return;
    destroy_held(_rewardedAd, index);
}

void AdmobManager::DestroyRewarded_InterstitalAd(int index) {
    if (!slot_in_range(index, _rewardedInterstitialAd.size(), "rewarded interstitial",
                       "DestroyRewarded_InterstitalAd")) {
        return;
    }
    // destroy_held copes with an empty slot by itself; this test keeps the status line below from
    // being written when nothing was destroyed.
    if (!holds(_rewardedInterstitialAd, index)) return;
    destroy_held(_rewardedInterstitialAd, index);
    PrintStatus("Destroying rewardedInterstitial Ad at ");
}

void AdmobManager::RemoteConfigUpdate() {
    // Writes a status line only; units and settings stay unchanged.
    PrintStatus("Import Pellon RemoteConfig Or Check if TextMode is Active");
}

void AdmobManager::JsonDataUpdate() {
    PrintStatus("Import Pellon RemoteConfig");
}

// ---- paid impressions ------------------------------------------------------------------

void AdmobManager::report_paid(AdFormat format, const std::string& unit_id,
                               const std::optional<AdValue>& value) {
    if (!value) {
        PrintStatus("AdValue is null in OnAdPaid callback.");
        return;
    }
    const PaidTexts& p = paid_texts_for(format);
    // The two services are looked up separately, so a missing one does not stop the report to the
    // other.
    if (auto* events = world().system<AdEventsSdk>()) {
        events->record_ad_event(AdEventAction::Show, p.ad_type, p.ad_sdk_name, unit_id);
    }
    // The value is sent in whole currency units: 2,500 micros become 0.0025, with currency_code
    // naming the currency.
    if (auto* analytics = world().system<AnalyticsSdk>()) {
        analytics->log_event("ad_impression",
                             {{"ad_platform", std::string("AdMob")},
                              {"ad_source", std::string("AdMob")},
                              {"ad_unit_name", unit_id},
                              {"ad_format", std::string(p.ad_format)},
                              {"value", static_cast<double>(value->value_micros) / 1'000'000.0},
                              {"currency", value->currency_code}});
    }
}

}  // namespace tg
