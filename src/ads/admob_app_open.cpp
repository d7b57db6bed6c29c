// AdmobManager: app-open ads. A loaded ad expires after TIMEOUT, show attempts closer together
// than the debounce are dropped, and none is shown while another full-screen ad is up
// (CanShowAppOpen). Only slot 0 is ever shown.
#include "ads/admob_manager.h"
#include "platform/clock.h"

namespace tg {

namespace {

constexpr const char* kLowRam = "LowRAM so returning without destroy banner";

std::string num(int index) {
    return std::to_string(index);
}

// now - then < span, without overflowing on the "never" value.
bool within(AdmobManager::DateTime now, AdmobManager::DateTime then, AdmobManager::TimeSpan span) {
    if (then == AdmobManager::DateTime::min()) return false;
    // The end of the span is exclusive: with then at 10:00:00 and a span of 5 s, 10:00:04 is
    // within and 10:00:05 is not.
    return now < then + span;
}

}  // namespace

// Runs at the end of StartStuff, once startStuffLoaded is set, because the loads started here go
// through slot_in_range. The ids, ads and loading flags share one slot index and must keep equal
// lengths.
void AdmobManager::set_up_app_open() {
    if (AdSdk* ads = sdk()) {
        // Dropping the earlier subscription first keeps one state change from reaching the manager
        // twice if this runs again.
        if (subscribed_sdk_) subscribed_sdk_->app_state_changed.remove(app_state_token_);
        Ref<AdmobManager> self(this);
        app_state_token_ = ads->app_state_changed.add([self](AppState state) {
            if (AdmobManager* m = self.get()) m->OnAppStateChanged(state);
        });
        subscribed_sdk_ = ads;
    }
    const std::size_t count = _AppOpenAdUnit.size();
    _AppOpenAdId.assign(count, {});
    for (std::size_t i = 0; i < count; ++i) {
        _AppOpenAdId[i] = unit_id_for(_AppOpenAdUnit[i].ANDROID, sample_unit_ids.app_open);
    }
    _appOpenAd.assign(count, nullptr);
    isLoadingAppopenAd.assign(count, false);
    for (std::size_t i = 0; i < count; ++i) {
        isLoadingAppopenAd[i] = false;
        LoadAppOpenAd(static_cast<int>(i));
    }
}

// Starts a request unless a guard stops it; the result arrives in the callback. CanShowAppOpen
// blocks loading as well as showing, so a caller that wants a reload must see that flag raised
// first.
void AdmobManager::LoadAppOpenAd(int index) {
    PrintStatus("LoadAppOpenAd Called");
    if (!slot_in_range(index, _appOpenAd.size(), "app-open", "LoadAppOpenAd")) return;
    if (_AppOpenAdId[index].empty()) {
        PrintStatus("ADMOB _AppOpenAdId " + num(index) + " is Empty, Returning");
        return;
    }
    if (lowRam) {
        PrintStatus(kLowRam);
        return;
    }
    if (!CanShowAppOpen) {
        PrintStatus("CanShowAppOpen =false");
        return;
    }
    // The flag stays true once an ad has arrived, so it means loading or loaded. A repeated call
    // leaves a ready ad alone until a show, expiry or failure clears the flag.
    if (isLoadingAppopenAd[index]) {
        PrintStatus("isLoadingAppopenAd = true");
        return;
    }
    isLoadingAppopenAd[index] = true;
    if (_appOpenAd[index]) {
        DestroyAppOpenAd(index);
        PrintStatus("_appOpenAd is Not Null and you are Loading again, Destroying");
    }
    AdSdk* ads = sdk();
    if (!ads) {
        isLoadingAppopenAd[index] = false;
        log().error("AdmobManager: no ad SDK is available; app-open slot " + num(index) +
                    " not loaded");
        return;
    }
    Ref<AdmobManager> self(this);
    ads->load(AdFormat::AppOpen, _AppOpenAdId[index], AdRequest{},
              [self, index](AdLoadResult result) {
                  AdmobManager* m = self.get();
                  if (!m) return;
                  if (result.error) {
                      m->isLoadingAppopenAd[index] = false;
                      m->PrintStatus("App open ad failed to load an ad with error : " +
                                     result.error->full_text());
                      m->extra_error_lines(*result.error);
                      return;
                  }
                  if (!result.ad) {
                      m->isLoadingAppopenAd[index] = false;
                      m->PrintStatus(
                          "Unexpected error: App open ad load event fired with  null ad and null "
                          "error.");
                      return;
                  }
                  m->destroy_held(m->_appOpenAd, index);
                  m->_appOpenAd[index] = std::move(result.ad);
                  m->_expireTime = local_now(m->world()) + m->TIMEOUT;
                  m->isLoadingAppopenAd[index] = true;
                  m->RegisterEventHandlers(index);
                  m->PrintStatus("App open ad loaded ");
              });
}

void AdmobManager::ShowAppOpenAdIfAvailable(int index) {
    if (_AppOpenAdUnit.empty()) {
        PrintStatus("ADMOB _AppOpenAdUnit is Empty, Returning");
        return;
    }
    if (!slot_in_range(index, _appOpenAd.size(), "app-open", "ShowAppOpenAdIfAvailable")) return;
    if (_AppOpenAdId[index].empty()) {
        PrintStatus("ADMOB _AppOpenAdId at index " + num(index) + " is Empty, Returning");
        return;
    }
    const DateTime now = local_now(world());
    if (within(now, _lastAppOpenAdShownTime, _appOpenDebounceTime)) {
        PrintStatus("AppOpenAd call debounced");
        return;
    }
    // Stamped before the remaining checks, so an attempt refused below still starts the debounce,
    // while a debounced one does not extend it. With a 5 s debounce, an attempt refused at 0 s
    // blocks one at 3 s, and one at 5 s gets through.
    _lastAppOpenAdShownTime = now;
    if (lowRam) {
        PrintStatus(kLowRam);
        return;
    }
    if (!CanShowAppOpen || full_screen_ad_on_screen()) {
        PrintStatus("CanShowAppOpen = false so returning");
        return;
    }
    if (now > _expireTime) {
        // The flag is freed only if an ad was destroyed. With an empty slot a request may still be
        // running, and keeping its flag makes LoadAppOpenAd return instead of sending a second
        // one.
        if (destroy_app_open(index)) isLoadingAppopenAd[index] = false;
        LoadAppOpenAd(index);
        PrintStatus("DateTime.Now > _expireTime ");
        return;
    }
    if (_appOpenAd[index] && _appOpenAd[index]->can_show()) {
        isLoadingAppopenAd[index] = false;
        // State is set before the event so that listeners see it; HideActiveBanners reads
        // isShowingAppopen to choose which banners to hide.
        isShowingAppopen = true;
        CanShowAppOpen = false;
        FullScreenAd_Shown.raise();
        if (facade_link.ad_shown) facade_link.ad_shown(AdFormat::AppOpen);
        // Tested again because a listener or the facade may have destroyed the ad. The else branch
        // then goes through after_full_screen_gone, which matches the shown event with a closed
        // one.
        if (_appOpenAd[index]) {
            // Marked before show(), so that a close or failure raised during the call finds an
            // entry to remove.
            mark_on_screen(AdFormat::AppOpen, index);
            _appOpenAd[index]->show();
        } else {
            isShowingAppopen = false;
            after_full_screen_gone();
        }
        PrintStatus("Showing AppOpen Ad.");
        return;
    }
    if (_appOpenAd[index]) {
        destroy_held(_appOpenAd, index);
        isLoadingAppopenAd[index] = false;
    }
    LoadAppOpenAd(index);
    PrintStatus("Cant Showing AppOpen Ad.");
}

void AdmobManager::DestroyAppOpenAd(int index) {
    destroy_app_open(index);
}

// Answers whether a held ad was destroyed.
bool AdmobManager::destroy_app_open(int index) {
    // Leaves the loading flag to the caller: LoadAppOpenAd has just set it and needs it kept,
    // while the expiry path clears it on a true result.
    PrintStatus("DestroyAppOpenAd CAlled.");
    if (!slot_in_range(index, _appOpenAd.size(), "app-open", "DestroyAppOpenAd")) return false;
    if (_AppOpenAdId[index].empty()) {
        PrintStatus("ADMOB _AppOpenAdId is Empty, Returning");
        return false;
    }
    if (!_appOpenAd[index]) return false;
    destroy_held(_appOpenAd, index);
    PrintStatus("Destroying app open ad.");
    return true;
}

void AdmobManager::OnAppStateChanged(AppState state) {
    if (lowRam) {
        PrintStatus(kLowRam);
        return;
    }
    // The isShowingAppopen test keeps a return to the foreground during an app-open ad from
    // restarting the debounce with an attempt that would be refused.
    if (state == AppState::Foreground && !isShowingAppopen) ShowAppOpenAdIfAvailable(0);
    PrintStatus(std::string("App State changed to : ") + to_string(state));
}

Routine AdmobManager::ShowAppOpenAtStart() {
    if (_AppOpenAdUnit.empty()) {
        PrintStatus("ADMOB _AppOpenAdUnit is Empty, Returning");
        co_return;
    }
    // Looks once a second, the first time after a full second, until slot 0 holds an ad; the wait
    // has no time limit.
    do {
        co_await seconds(1);
    } while (!holds_app_open(0));
    // The startup chance is used up either way. If another scene is active when the ad arrives,
    // the ad stays in its slot for a later foreground event.
    if (CanShowAppOpenAtStartup && scenes().active_index() == 0) ShowAppOpenAdIfAvailable(0);
    CanShowAppOpenAtStartup = false;
}

void AdmobManager::RegisterEventHandlers(int index) {
    FullScreenAd& ad = *_appOpenAd[index];
    Ref<AdmobManager> self(this);
    const std::string unit = _AppOpenAdId[index];
    ad.opened.add([self] {
        if (AdmobManager* m = self.get()) m->PrintStatus("App open ad full screen content Opened.");
    });
    ad.closed.add([self, index] {
        AdmobManager* m = self.get();
        if (!m) return;
        // Order matters: LoadAppOpenAd refuses while the loading flag is set or CanShowAppOpen is
        // false, and the on-screen entry must go before full_screen_ad_on_screen() is asked, or
        // this ad would count against itself.
        m->isLoadingAppopenAd[index] = false;
        m->isShowingAppopen = false;
        m->clear_on_screen(AdFormat::AppOpen, index);
        if (!m->full_screen_ad_on_screen()) m->CanShowAppOpen = true;
        m->LoadAppOpenAd(index);
        m->after_full_screen_gone();
        // Loads finish on a later frame, so what the slot still holds is the closed ad.
        m->destroy_held(m->_appOpenAd, index);
        m->PrintStatus("App open ad full screen content Closed.");
    });
    ad.failed_to_show.add([self, index](const AdError& error) {
        AdmobManager* m = self.get();
        if (!m) return;
        // No reload here, unlike after a close: the slot is left empty, and the next show attempt
        // that passes the checks requests a new ad.
        m->isLoadingAppopenAd[index] = false;
        m->isShowingAppopen = false;
        m->clear_on_screen(AdFormat::AppOpen, index);
        m->after_full_screen_gone();
        m->destroy_held(m->_appOpenAd, index);
        m->PrintStatus("App open ad failed to open full screen content with error : " +
                       error.full_text());
    });
    ad.paid.add([self, unit](const std::optional<AdValue>& value) {
        if (AdmobManager* m = self.get()) m->report_paid(AdFormat::AppOpen, unit, value);
    });
}

}  // namespace tg
