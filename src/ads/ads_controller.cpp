/*
 * Gives the game one entry point for ads and runs the countdown panel that can precede a
 * full-screen ad. Direct show calls go to AdmobManager; loading calls build a CountdownPlan, and
 * run_countdown requests an ad, waits and hands over to a show method. The options in
 * _LoadingAdStuff are shared, so full-screen show calls set or reset them first,
 * ShowRewardedInterstitial_Admob excepted. In return, the manager's events drive the banners and
 * their backdrop. awake must run before these calls, since it saves the default options and links
 * the manager.
 */
#include "ads/ads_controller.h"

#include <string>

#include "platform/script_hooks.h"

namespace tg {

namespace {

// Counts a running loading flow for as long as its routine lives.
class CountdownGuard {
  public:
    // The constructor and destructor pair up the count, so it drops both when the routine finishes
    // and when its frame is destroyed during a wait.
    explicit CountdownGuard(std::shared_ptr<int> count) : count_(std::move(count)) { ++*count_; }
    ~CountdownGuard() { --*count_; }
    // A copy would decrement a second time for a single increment, so copying is ruled out.
    CountdownGuard(const CountdownGuard&) = delete;
    CountdownGuard& operator=(const CountdownGuard&) = delete;

  private:
    // Shared ownership keeps the counter alive for a guard whose routine frame is destroyed after
    // the controller.
    std::shared_ptr<int> count_;
};

}  // namespace

// ---- life ------------------------------------------------------------------------------

void AdsController::awake() {
    // The first controller to wake becomes the Instance; a later one has its object destroyed.
    if (!Instance) {
        Instance = this;
        // Done just for an object without a parent; a controller placed under another object
        // shares the life of that parent.
        if (!object().parent()) world().dont_destroy_on_load(object());
    } else {
        world().destroy(object());
    }
    // A copy taken once. A later change of TestMode is seen through facade_link.test_mode, which
    // reads the field on each call, not through this value.
    if (AdmobManager* m = _admobManager.get()) m->_TestMode = TestMode;
    // A duplicate must not install its own lambdas. They would replace those of the live
    // controller and, once the duplicate is destroyed, answer as if there were no façade.
    if (Instance == this) {
        install_idle_hook();
        link_manager();
    }
    // Saved before a _Custom call can overwrite the configured options, because
    // SetDefaultLoadingValues copies these four values back.
    ShowLoadingBar_Defualt = _LoadingAdStuff.ShowLoadingBar;
    ShowWhenLoaded_Defualt = _LoadingAdStuff.ShowWhenLoaded;
    ShowBackground_Defualt = _LoadingAdStuff.ShowBackground;
    PauseTimeScale_Defualt = _LoadingAdStuff.PauseTimeScale;
}

// The manager learns the switches and show events from here; it does not know this class.
void AdsController::link_manager() {
    AdmobManager* m = _admobManager.get();
    if (!m) return;
    // The manager keeps these functions and may call them after the controller is gone. The Ref
    // then tests false, so both switches answer false and ad_shown raises nothing.
    Ref<AdsController> self(this);
    m->facade_link.debug_mode = [self] { return self && self->DebugMode; };
    m->facade_link.test_mode = [self] { return self && self->TestMode; };
    m->facade_link.ad_shown = [self](AdFormat format) {
        AdsController* facade = self.get();
        if (!facade) return;
        switch (format) {
            case AdFormat::Interstitial:
                facade->OnShowInterstitialAd.raise();
                break;
            case AdFormat::Rewarded:
                facade->OnShowRewardedAd.raise();
                break;
            case AdFormat::RewardedInterstitial:
                facade->OnShowRewardedInterstitialAd.raise();
                break;
            case AdFormat::AppOpen:
                facade->OnShowAppOpen.raise();
                break;
            // Banners have no show event here; the case is listed so that the switch names the
            // format.
            case AdFormat::Banner:
                break;
        }
    };
}

// `wait-until ads-idle` of the script driver.
void AdsController::install_idle_hook() {
    Ref<AdsController> self(this);
    ScriptHooks::of(world()).ads_idle = [self] {
        AdsController* facade = self.get();
        // With no controller left there is nothing to wait for, so the answer is idle; otherwise a
        // waiting script could hang.
        if (!facade) return true;
        AdmobManager* m = facade->_admobManager.get();
        // Idle needs both conditions: no countdown running and no full-screen ad on screen.
        // Without a manager the countdown alone decides.
        return !facade->countdown_running() && !(m && m->full_screen_ad_on_screen());
    };
}

void AdsController::on_enable() {
    if (AdmobManager* m = _admobManager.get()) {
        // Subscribing here and unsubscribing in on_disable keeps the two in step, so a controller
        // that is switched off and on again does not handle the same event twice.
        m->FullScreenAd_Shown.add(this, &AdsController::HideActiveBanners_All);
        m->FullScreenAd_Closed.add(this, &AdsController::ShowActiveBanners_All);
    }
}

void AdsController::on_disable() {
    if (AdmobManager* m = _admobManager.get()) {
        m->FullScreenAd_Shown.remove(this, &AdsController::HideActiveBanners_All);
        m->FullScreenAd_Closed.remove(this, &AdsController::ShowActiveBanners_All);
    }
}

void AdsController::start() {
    set_active(_LoadingAdStuff._Timer_Panel, false);
}

void AdsController::PrintStatus(std::string_view _string, int /*errorLog*/) const {
    if (DebugMode) log().debug("###AdsController### " + std::string(_string));
}

void AdsController::SetDefaultLoadingValues() {
    // Undoes what an earlier _Custom call left behind. For example, after a custom call with
    // pausetimescale true, a plain loading call returns to the configured value before its
    // countdown starts.
    set_loading_values(ShowLoadingBar_Defualt, ShowWhenLoaded_Defualt, ShowBackground_Defualt,
                       PauseTimeScale_Defualt);
}

void AdsController::set_loading_values(bool showloadingbar, bool showwhenloaded,
                                       bool showbackground, bool pausetimescale) {
    // There is one set of options for the whole controller, not one per flow. A running countdown
    // reads ShowWhenLoaded at each poll, so a call made meanwhile also changes how that countdown
    // ends.
    _LoadingAdStuff.ShowLoadingBar = showloadingbar;
    _LoadingAdStuff.ShowWhenLoaded = showwhenloaded;
    _LoadingAdStuff.ShowBackground = showbackground;
    _LoadingAdStuff.PauseTimeScale = pausetimescale;
}

void AdsController::set_active(const Ref<Object>& object, bool active) {
    // A panel part that is not set, or no longer exists, is skipped, so callers need no checks of
    // their own.
    if (Object* o = object.get()) o->set_active(active);
}

// ---- banners ---------------------------------------------------------------------------

void AdsController::ShowBannerAd_Admob(int index) {
    if (AdmobManager* m = _admobManager.get()) m->Show_BannerAd(index);
}

void AdsController::HideBannerAd_Admob(int index) {
    if (AdmobManager* m = _admobManager.get()) m->Hide_BannerAd(index);
}

void AdsController::HideAllBanners_Admob() {
    AdmobManager* m = _admobManager.get();
    if (!m) return;
    // Walks the configured units rather than the loaded views, so Hide_BannerAd is also called for
    // a slot whose banner has not loaded.
    for (std::size_t i = 0; i < m->_BannerAdUnit.size(); ++i) m->Hide_BannerAd(static_cast<int>(i));
}

void AdsController::DestroyBannerAd_Admob(int index) {
    if (AdmobManager* m = _admobManager.get()) m->Destroy_BannerAd(index);
}

void AdsController::HideAllBanners_ALL() {
    if (_admobManager) HideAllBanners_Admob();
}

void AdsController::HideActiveBanners_All() {
    PrintStatus("HideActiveBanners_All CALLED");
    // Runs on FullScreenAd_Shown. The backdrop goes on whatever ShowBackground says; that option
    // is consulted in set_banner_backdrop_if_shown.
    set_active(_LoadingAdStuff.BlackBackgroundImageForBanners, true);
    if (AdmobManager* m = _admobManager.get()) m->HideActiveBanners();
}

void AdsController::ShowActiveBanners_All() {
    PrintStatus("ShowActiveBanners_All CALLED");
    // The counterpart for FullScreenAd_Closed: the backdrop goes off before the banners return.
    set_active(_LoadingAdStuff.BlackBackgroundImageForBanners, false);
    if (AdmobManager* m = _admobManager.get()) m->ShowActiveBanners();
}

// ---- interstitial ----------------------------------------------------------------------

void AdsController::ShowInterstitialAd_Admob(int index) {
    ShowInterstitial_Admob(index);
}

void AdsController::ShowInterstitial_Admob(int index) {
    SetDefaultLoadingValues();
    if (AdmobManager* m = _admobManager.get()) m->ShowInterstitialAd(index);
}

void AdsController::ShowInterstitialAd_Loading_Admob(int index) {
    ShowInterstitial_Loading_Admob(index);
}

void AdsController::ShowInterstitial_Loading_Admob(int index) {
    SetDefaultLoadingValues();
    // Returns at once; the request, the wait and the show happen inside the routine.
    start_routine(Countdown_Admob(index), "Countdown_Admob");
}

void AdsController::ShowInterstitialAd_Loading_Admob_Custom(int index, bool showloadingbar,
                                                            bool showwhenloaded,
                                                            bool showbackground,
                                                            bool pausetimescale) {
    // These options replace the defaults and are not put back when the countdown ends. The
    // interstitial hand-over goes straight to the manager, so they stay until another call sets or
    // resets them.
    set_loading_values(showloadingbar, showwhenloaded, showbackground, pausetimescale);
    start_routine(Countdown_Admob(index), "Countdown_Admob");
}

// ---- rewarded --------------------------------------------------------------------------

void AdsController::ShowRewardedAd_Admob(int index, AdCallback _reward, AdCallback _failed) {
    ShowRewarded_Admob(index, std::move(_reward), std::move(_failed));
}

void AdsController::ShowRewarded_Admob(int index, AdCallback _reward, AdCallback _failed) {
    // Also runs when a rewarded countdown hands over to this method, so custom options given to
    // that flow end here.
    SetDefaultLoadingValues();
    AdmobManager* m = _admobManager.get();
    if (!m) {
        log().error("AdsController: no network manager is set; the rewarded ad cannot be shown");
        _failed();
        return;
    }
    if (m->_RewardedAdUnit.empty()) {
        PrintStatus("_RewardedAdUnit is Null");
        return;
    }
    // A rewarded ad is preferred, and a rewarded interstitial in the same slot number is the
    // substitute. The callbacks are moved in just one of the branches, so they are still intact
    // when the chosen branch uses them.
    if (m->holds_rewarded(index)) {
        m->ShowRewardedAd(index, std::move(_reward), std::move(_failed));
    } else if (!m->_RewardedInterstitalAdUnit.empty() && m->holds_rewarded_interstitial(index)) {
        // The empty rewarded slot is requested before the substitute is shown, so that a later
        // call can find the preferred kind.
        m->RequestAndLoadRewardedAd(index);
        m->ShowRewardedInterstitalAd(index, std::move(_reward), std::move(_failed));
    } else {
        // Nothing is held for this slot, so the caller hears of the failure now and the loads
        // serve a later call; an ad that arrives afterwards is not shown by this one.
        _failed();
        m->RequestAndLoadRewardedAd(index);
        if (!m->_RewardedInterstitalAdUnit.empty()) m->RequestAndLoadRewarded_InterstitalAd(index);
        return;
    }
    // Placed after the show call because the check inside looks at what is on screen. If the
    // manager could not show the ad, the backdrop stays as it was.
    set_banner_backdrop_if_shown(true);
}

void AdsController::ShowRewardedAd_Loading_Admob(int index, AdCallback _reward,
                                                 AdCallback _failed) {
    ShowRewarded_Loading_Admob(index, std::move(_reward), std::move(_failed));
}

void AdsController::ShowRewarded_Loading_Admob(int index, AdCallback _reward, AdCallback _failed) {
    SetDefaultLoadingValues();
    // The callbacks move into the routine because they have to outlive this call, which returns
    // before the countdown ends.
    start_routine(Countdown_Admob(index, std::move(_reward), std::move(_failed)),
                  "Countdown_Admob");
}

void AdsController::ShowRewardedAd_Loading_Admob_Custom(int index, bool showloadingbar,
                                                        bool showwhenloaded, bool showbackground,
                                                        bool pausetimescale, AdCallback _reward,
                                                        AdCallback _failed) {
    set_loading_values(showloadingbar, showwhenloaded, showbackground, pausetimescale);
    start_routine(Countdown_Admob(index, std::move(_reward), std::move(_failed)),
                  "Countdown_Admob");
}

// ---- rewarded interstitial -------------------------------------------------------------

void AdsController::ShowRewardedInterstitialAd_Admob(int index, AdCallback _reward,
                                                     AdCallback _failed) {
    ShowRewardedInterstitial_Admob(index, std::move(_reward), std::move(_failed));
}

// Uses whatever loading options the last call left.
void AdsController::ShowRewardedInterstitial_Admob(int index, AdCallback _reward,
                                                   AdCallback _failed) {
    AdmobManager* m = _admobManager.get();
    if (!m) return;
    if (m->holds_rewarded_interstitial(index)) {
        m->ShowRewardedInterstitalAd(index, std::move(_reward), std::move(_failed));
        // Reads ShowBackground as the previous call left it, since the options are not reset in
        // this method.
        set_banner_backdrop_if_shown(true);
        return;
    }
    PrintStatus("_rewardedInterstitialAd[" + std::to_string(index) + "] is Null ");
    // Fills the slot for a later call; the ad is not shown when it arrives.
    m->RequestAndLoadRewarded_InterstitalAd(index);
}

void AdsController::ShowRewardedInterstitialAd_Loading_Admob(int index, AdCallback _reward,
                                                             AdCallback _failed) {
    ShowRewardedInterstitial_Loading_Admob(index, std::move(_reward), std::move(_failed));
}

void AdsController::ShowRewardedInterstitial_Loading_Admob(int index, AdCallback _reward,
                                                           AdCallback _failed) {
    SetDefaultLoadingValues();
    start_routine(
        Countdown_Admob_RewardedInterstitial(index, std::move(_reward), std::move(_failed)),
        "Countdown_Admob_RewardedInterstitial");
}

void AdsController::ShowRewardedInterstitialAd_Loading_Admob_Custom(
    int index, bool showloadingbar, bool showwhenloaded, bool showbackground, bool pausetimescale,
    AdCallback _reward, AdCallback _failed) {
    set_loading_values(showloadingbar, showwhenloaded, showbackground, pausetimescale);
    start_routine(
        Countdown_Admob_RewardedInterstitial(index, std::move(_reward), std::move(_failed)),
        "Countdown_Admob_RewardedInterstitial");
}

// ---- every network ---------------------------------------------------------------------

void AdsController::ShowInterstitialAd_All(int index) {
    SetDefaultLoadingValues();
    AdmobManager* m = _admobManager.get();
    // The list is tried in order and the first network that holds an ad for this slot ends the
    // search. AdMob is the one network matched, so other entries are passed over. An empty list, a
    // missing manager or an index out of range ends in the log line below.
    for (AdNetwork network : adPriority) {
        if (network == AdNetwork::AdMob && m && m->holds_interstitial(index)) {
            ShowInterstitialAd_Admob(index);
            return;
        }
    }
    PrintStatus("No Ad Network is available");
}

void AdsController::ShowInterstitialAd_Loading_All(int index) {
    SetDefaultLoadingValues();
    start_routine(CountdownInterstitial_All(index), "CountdownInterstitial_All");
}

void AdsController::ShowInterstitialAd_Loading_All_Custom(int index, bool showloadingbar,
                                                          bool showwhenloaded, bool showbackground,
                                                          bool pausetimescale) {
    set_loading_values(showloadingbar, showwhenloaded, showbackground, pausetimescale);
    start_routine(CountdownInterstitial_All(index), "CountdownInterstitial_All");
}

void AdsController::ShowRewardedAd_All(int index, AdCallback reward) {
    SetDefaultLoadingValues();
    AdmobManager* m = _admobManager.get();
    for (AdNetwork network : adPriority) {
        if (network == AdNetwork::AdMob && m && m->holds_rewarded(index)) {
            // Moving inside the loop is sound because the method returns right after it, so reward
            // cannot be used again in a later pass.
            ShowRewardedAd_Admob(index, std::move(reward));
            return;
        }
    }
    PrintStatus("No Rewarded Ad Available");
}

void AdsController::ShowRewardedAd_All(int index, AdCallback reward, AdCallback failed) {
    SetDefaultLoadingValues();
    AdmobManager* m = _admobManager.get();
    for (AdNetwork network : adPriority) {
        if (network == AdNetwork::AdMob && m && m->holds_rewarded(index)) {
            ShowRewardedAd_Admob(index, std::move(reward), std::move(failed));
            return;
        }
    }
    PrintStatus("No Rewarded Ad Available");
    // Reached when no entry in adPriority could serve the slot; a successful hand-over has
    // returned before this.
    failed();
}

void AdsController::ShowRewardedAd_Loading_All(int index, AdCallback _reward, AdCallback _failed) {
    SetDefaultLoadingValues();
    start_routine(CountdownRewarded_All(index, std::move(_reward), std::move(_failed)),
                  "CountdownRewarded_All");
}

void AdsController::ShowRewardedAd_Loading_All_Custom(int index, bool showloadingbar,
                                                      bool showwhenloaded, bool showbackground,
                                                      bool pausetimescale, AdCallback _reward,
                                                      AdCallback _failed) {
    set_loading_values(showloadingbar, showwhenloaded, showbackground, pausetimescale);
    start_routine(CountdownRewarded_All(index, std::move(_reward), std::move(_failed)),
                  "CountdownRewarded_All");
}

// ---- loading flows ---------------------------------------------------------------------

void AdsController::LoadingType() {
    _loadingAdStuff& ui = _LoadingAdStuff;
    // The number and the bar exclude each other, so each branch also switches off the view that an
    // earlier flow may have left on.
    if (!ui.ShowLoadingBar) {
        set_active(ui.LoadingType_Integer, true);
        set_active(ui.LoadingType_Bar, false);
        return;
    }
    set_active(ui.LoadingType_Integer, false);
    set_active(ui.LoadingType_Bar, true);
    Slider* bar = ui.Loading_Bar.get();
    if (!bar) return;
    Ref<Slider> bar_ref(bar);
    // The bar fills over the full countdown time. It ignores the time scale because
    // begin_countdown may set that to 0, which would otherwise freeze the bar. Killing the tween
    // returns the bar to 0 for the next flow, and the Ref covers a slider destroyed before then.
    bar_tween_ = tween::value(*bar, 1.0f, static_cast<float>(ui._CountdownTime))
                     .set_ignore_time_scale()
                     .on_kill([bar_ref] {
                         if (Slider* b = bar_ref.get()) b->set_value(0);
                     });
}

// The panel view, the panel and game time, as every loading flow starts. Returns the time
// scale in force before, for the flows that put it back.
float AdsController::begin_countdown() {
    LoadingType();
    set_active(_LoadingAdStuff._Timer_Panel, true);
    set_active(_LoadingAdStuff._FullScreenBackGround, _LoadingAdStuff.ShowBackground);
    // Must be read before the next line overwrites it, as run_countdown passes the value to
    // restore_time_scale.
    const float scale_before = time().time_scale();
    // Without PauseTimeScale the scale is set to 1, not left alone: a game running at 0.5 runs at
    // 1 during the countdown.
    time().set_time_scale(_LoadingAdStuff.PauseTimeScale ? 0.0f : 1.0f);
    return scale_before;
}

void AdsController::write_seconds(int seconds_left) {
    if (Text* display = _LoadingAdStuff._CountdownDisplay.get()) {
        display->set_text(std::to_string(seconds_left));
    }
}

void AdsController::close_panel() {
    // Clears the last number before the panel is hidden; a countdown cut short at 4 would
    // otherwise leave 4 in the text.
    write_seconds(0);
    set_active(_LoadingAdStuff._Timer_Panel, false);
    set_active(_LoadingAdStuff._FullScreenBackGround, false);
}

// A flow started while the game was paused leaves it paused.
void AdsController::restore_time_scale(float scale_before) {
    // The remembered value decides just whether to write. A flow that began at 0.5 ends at 1,
    // while one that began at 0 keeps the scale that begin_countdown set.
    if (scale_before != 0) time().set_time_scale(1);
}

// The banner backdrop stands behind a full-screen ad: it goes on only while one is really on
// screen (an ad that could not be shown leaves it off) and stays on while one still is.
void AdsController::set_banner_backdrop_if_shown(bool active) {
    if (!_LoadingAdStuff.ShowBackground) return;
    const AdmobManager* m = _admobManager.get();
    const bool ad_up = m && m->full_screen_ad_on_screen();
    // Acts when the wish matches the screen: true with an ad up switches the backdrop on, false
    // with no ad up switches it off. In the two mixed cases it is left as it is.
    if (active == ad_up) set_active(_LoadingAdStuff.BlackBackgroundImageForBanners, active);
}

// ---- the five loading flows: one countdown, five plans -------------------------------------

// Step 4 of each flow: what is asked for when its slot is empty.
void AdsController::request_interstitial_in_loading(int index) {
    AdmobManager* m = _admobManager.get();
    // A slot that already holds an ad is not requested again, so the countdown can use the ad it
    // has.
    if (!m || m->holds_interstitial(index)) return;
    m->RequestAndLoadInterstitialAd(index);
    PrintStatus("RequestAndLoadInterstitialAd in loading");
}

void AdsController::request_interstitial(int index) {
    if (AdmobManager* m = _admobManager.get(); m && !m->holds_interstitial(index)) {
        m->RequestAndLoadInterstitialAd(index);
    }
}

// A rewarded ad where rewarded units exist, else a rewarded interstitial.
void AdsController::request_rewarded_or_rewarded_interstitial(int index) {
    AdmobManager* m = _admobManager.get();
    // The negative index is turned away before the cast, where -1 would become the largest
    // std::size_t.
    if (!m || index < 0) return;
    const auto slot = static_cast<std::size_t>(index);
    // The choice is made per slot. With one rewarded unit and two rewarded interstitial units,
    // index 0 asks for a rewarded ad, index 1 for a rewarded interstitial and index 2 for nothing.
    // A rewarded slot that is already filled does not fall through to the other kind.
    if (slot < m->_RewardedAdUnit.size()) {
        if (!m->holds_rewarded(index)) m->RequestAndLoadRewardedAd(index);
    } else if (slot < m->_RewardedInterstitalAdUnit.size() &&
               !m->holds_rewarded_interstitial(index)) {
        m->RequestAndLoadRewarded_InterstitalAd(index);
    }
}

void AdsController::request_rewarded_interstitial(int index) {
    if (AdmobManager* m = _admobManager.get(); m && !m->holds_rewarded_interstitial(index)) {
        m->RequestAndLoadRewarded_InterstitalAd(index);
    }
}

// Both rewarded kinds.
void AdsController::request_rewarded_and_rewarded_interstitial(int index) {
    AdmobManager* m = _admobManager.get();
    if (!m) return;
    if (!m->holds_rewarded(index)) m->RequestAndLoadRewardedAd(index);
    // Rewarded interstitials are optional, so they are requested just when units for them are
    // configured.
    if (!m->_RewardedInterstitalAdUnit.empty() && !m->holds_rewarded_interstitial(index)) {
        m->RequestAndLoadRewarded_InterstitalAd(index);
    }
}

// What each flow counts as loaded.
bool AdsController::interstitial_loaded(int index) const {
    const AdmobManager* m = _admobManager.get();
    // Loaded means that the slot holds an ad object. An index out of range or a missing manager
    // gives false, so the countdown then runs to its end.
    return m && m->holds_interstitial(index);
}

bool AdsController::rewarded_kind_loaded(int index) const {
    const AdmobManager* m = _admobManager.get();
    return m && (m->holds_rewarded(index) || m->holds_rewarded_interstitial(index));
}

bool AdsController::rewarded_interstitial_loaded(int index) const {
    const AdmobManager* m = _admobManager.get();
    return m && m->holds_rewarded_interstitial(index);
}

// Guard, begin, request, poll once a real second, close, hand over. The plan is the routine's
// own copy (a parameter), so nothing it holds lives in a temporary across a wait.
Routine AdsController::run_countdown(CountdownPlan plan) {
    CountdownGuard counting(countdowns_);
    const float remembered_scale = begin_countdown();
    (this->*plan.request)(plan.index);
    // ShowWhenLoaded is tested first: with it off this stays false even when an ad is held, and
    // the full countdown runs. It is read anew on each call, not fixed at the start.
    auto loaded = [this, &plan] {
        return _LoadingAdStuff.ShowWhenLoaded && (this->*plan.loaded)(plan.index);
    };
    // With the shortcut, an ad already held makes left 0 and the loop is skipped. Without it and
    // with _CountdownTime at 5, the panel shows 5 for one second before a held ad can end the
    // wait.
    int left = plan.shortcut_at_start && loaded() ? 0 : _LoadingAdStuff._CountdownTime;
    while (left > 0) {
        write_seconds(left);
        const bool loaded_before_wait = loaded();
        co_await real_seconds(1);
        // Say the countdown is 3 and an ad arrives half a second in. Checking after the wait ends
        // the loop at 1 second. With sample_before_wait the first sample was still false, so 2 is
        // shown and the loop ends at 2 seconds.
        const bool done = plan.sample_before_wait ? loaded_before_wait : loaded();
        left = done ? 0 : left - 1;
    }
    // The panel is closed and game time is set before the hand-over, so that the ad does not open
    // over the countdown.
    close_panel();
    if (plan.banner_backdrop_off) set_banner_backdrop_if_shown(false);
    if (plan.restore_time_scale) {
        restore_time_scale(remembered_scale);
    } else {
        // These flows end at normal speed whatever the scale was before they began.
        time().set_time_scale(1);
    }
    // Runs whether the ad arrived or time ran out, so the show method it calls has to cope with an
    // empty slot.
    plan.hand_over();
}

Routine AdsController::Countdown_Admob(int index) {
    // There is no co_await in this method, so it is an ordinary function: the plan is filled in at
    // once and the routine returned is that of run_countdown. The same holds for the other four
    // flows.
    CountdownPlan plan;
    plan.index = index;
    plan.request = &AdsController::request_interstitial_in_loading;
    plan.loaded = &AdsController::interstitial_loaded;
    plan.hand_over = [this, index] {
        if (AdmobManager* m = _admobManager.get()) m->ShowInterstitialAd(index);
    };
    return run_countdown(std::move(plan));
}

Routine AdsController::Countdown_Admob(int index, AdCallback _reward, AdCallback _failed) {
    CountdownPlan plan;
    plan.index = index;
    plan.request = &AdsController::request_rewarded_or_rewarded_interstitial;
    plan.loaded = &AdsController::rewarded_kind_loaded;
    // The backdrop is left to ShowRewarded_Admob, which switches it on once an ad is up.
    plan.banner_backdrop_off = false;
    plan.hand_over = [this, index, _reward = std::move(_reward), _failed = std::move(_failed)] {
        // Inside a lambda that is not mutable the captured callbacks are const, so they are passed
        // on as copies.
        ShowRewarded_Admob(index, _reward, _failed);
    };
    return run_countdown(std::move(plan));
}

Routine AdsController::Countdown_Admob_RewardedInterstitial(int index, AdCallback _reward,
                                                            AdCallback _failed) {
    CountdownPlan plan;
    plan.index = index;
    plan.request = &AdsController::request_rewarded_interstitial;
    plan.loaded = &AdsController::rewarded_interstitial_loaded;
    plan.shortcut_at_start = false;  // the whole countdown always runs
    plan.hand_over = [this, index, _reward = std::move(_reward), _failed = std::move(_failed)] {
        ShowRewarded_Admob(index, _reward, _failed);
    };
    return run_countdown(std::move(plan));
}

Routine AdsController::CountdownInterstitial_All(int index) {
    CountdownPlan plan;
    plan.index = index;
    plan.request = &AdsController::request_interstitial;
    plan.loaded = &AdsController::interstitial_loaded;
    // A loaded ad is noticed as of the moment the number is written, so one that arrives during a
    // second is acted on at the end of the next.
    plan.sample_before_wait = true;  // as the number is written
    plan.restore_time_scale = false;
    // Goes back through adPriority instead of straight to the manager, and resets the loading
    // options on the way.
    plan.hand_over = [this, index] { ShowInterstitialAd_All(index); };
    return run_countdown(std::move(plan));
}

Routine AdsController::CountdownRewarded_All(int index, AdCallback _reward, AdCallback _failed) {
    CountdownPlan plan;
    plan.index = index;
    plan.request = &AdsController::request_rewarded_and_rewarded_interstitial;
    plan.loaded = &AdsController::rewarded_kind_loaded;
    plan.sample_before_wait = true;
    plan.banner_backdrop_off = false;
    plan.restore_time_scale = false;
    plan.hand_over = [this, index, _reward = std::move(_reward), _failed = std::move(_failed)] {
        // If no rewarded ad is held when the countdown ends, ShowRewardedAd_All reports that
        // through _failed.
        ShowRewardedAd_All(index, _reward, _failed);
    };
    return run_countdown(std::move(plan));
}

// ---- test operations -------------------------------------------------------------------

void AdsController::Test_ShowReward_Admob() {
    ShowRewardedAd_Admob(0, AdCallback(this, &AdsController::Test_Reward), nullptr);
}

void AdsController::Test_ShowRewardLoading_Admob() {
    ShowRewardedAd_Loading_Admob(0, AdCallback(this, &AdsController::Test_Reward));
}

void AdsController::Test_ShowRewardInter_Admob() {
    ShowRewardedInterstitialAd_Admob(0, AdCallback(this, &AdsController::Test_Reward), nullptr);
}

void AdsController::Test_ShowRewardInterLoading_Admob() {
    ShowRewardedInterstitialAd_Loading_Admob(0, AdCallback(this, &AdsController::Test_Reward));
}

void AdsController::Test_ShowReward_All(int index) {
    // The third argument selects the overload that takes a failure callback; with two arguments
    // the other one would be called.
    ShowRewardedAd_All(index, AdCallback(this, &AdsController::Test_Reward_All), nullptr);
}

void AdsController::Test_ShowRewardedAd_Loading_All(int index) {
    ShowRewardedAd_Loading_All(index, AdCallback(this, &AdsController::Test_Reward_All), nullptr);
}

void AdsController::Test_Reward() {
    PrintStatus("Reward Given");
}

void AdsController::Test_Reward_All() {
    PrintStatus("Reward Given All");
}

void AdsController::scenechange() {
    // Loads the scene with index 1, whichever scene is current.
    scenes().load(1);
}

// ---- the second network: removed -------------------------------------------------------

void AdsController::max_removed() const {
    // Goes through PrintStatus, so the message appears just with DebugMode on.
    PrintStatus("Max SDK is removed from project, Please Add");
}

void AdsController::ShowBannerAd_Max(int) {
    max_removed();
}
void AdsController::HideBannerAd_Max(int) {
    max_removed();
}
void AdsController::HideAllBanners_Max() {
    max_removed();
}
void AdsController::ShowInterstitialAd_Max(int) {
    // The shared options are reset even though no ad follows, which matters to a later
    // ShowRewardedInterstitial_Admob, as that method uses them unchanged.
    SetDefaultLoadingValues();
    max_removed();
}
void AdsController::ShowInterstitialAd_Loading_Max(int) {
    SetDefaultLoadingValues();
    max_removed();
}
void AdsController::ShowRewardedAd_Max(int, AdCallback, AdCallback) {
    // Both callbacks are dropped without being called, so a caller gets neither a reward nor a
    // failure from this network.
    SetDefaultLoadingValues();
    max_removed();
}
void AdsController::ShowRewardedAd_Loading_Max(int, AdCallback, AdCallback) {
    SetDefaultLoadingValues();
    max_removed();
}
void AdsController::ShowRewardedAd_Loading_Max_Custom(int, bool showloadingbar, bool showwhenloaded,
                                                      bool showbackground, bool pausetimescale,
                                                      AdCallback, AdCallback) {
    // The custom options are stored although no countdown starts, and they remain until another
    // call sets or resets them.
    set_loading_values(showloadingbar, showwhenloaded, showbackground, pausetimescale);
    max_removed();
}
void AdsController::Test_ShowReward_Max() {
    SetDefaultLoadingValues();
    max_removed();
}
void AdsController::Test_ShowRewardedAd_Loading_Max() {
    SetDefaultLoadingValues();
    max_removed();
}
void AdsController::Test_Reward_Max() {
    PrintStatus("Reward Given Max");
}
void AdsController::ShowDebugger_Max() {}

// ---- the third network: not present ----------------------------------------------------

void AdsController::ShowBannerAd_Corvane(int) {}
void AdsController::HideBannerAd_Corvane(int) {}
void AdsController::HideAllBanners_Corvane() {}
void AdsController::DestroyBannerAd_Corvane(int) {}
void AdsController::ShowInterstitialAd_Corvane(int) {
    // The one effect of this call is on the shared loading options; unlike the Max calls, it logs
    // nothing.
    SetDefaultLoadingValues();
}
void AdsController::ShowInterstitialAd_Loading_Corvane(int) {
    SetDefaultLoadingValues();
}
void AdsController::ShowInterstitialAd_Loading_Corvane_Custom(int, bool showloadingbar,
                                                              bool showwhenloaded,
                                                              bool showbackground,
                                                              bool pausetimescale) {
    set_loading_values(showloadingbar, showwhenloaded, showbackground, pausetimescale);
}
void AdsController::ShowRewardedAd_Corvane(int, AdCallback, AdCallback) {
    // Neither callback is called here, so game code must not wait for one.
    SetDefaultLoadingValues();
}
void AdsController::ShowRewardedAd_Loading_Corvane(AdCallback, AdCallback) {
    SetDefaultLoadingValues();
}
void AdsController::ShowRewardedAd_Loading_Corvane_Custom(bool showloadingbar, bool showwhenloaded,
                                                          bool showbackground, bool pausetimescale,
                                                          AdCallback, AdCallback) {
    // Stores the options just as a working network's custom call does, so they carry over to a
    // following ShowRewardedInterstitial_Admob.
    set_loading_values(showloadingbar, showwhenloaded, showbackground, pausetimescale);
}
void AdsController::Test_ShowReward_Corvane() {
    SetDefaultLoadingValues();
}
void AdsController::Test_ShowRewardedAd_Loading_Corvane() {
    SetDefaultLoadingValues();
}
void AdsController::Test_Reward_Corvane() {
    PrintStatus("Reward Given Corvane");
}

}  // namespace tg
