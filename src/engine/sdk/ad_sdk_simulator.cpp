/*
 * Answers ad requests without a network: a load is decided at the moment of the call, from staged
 * faults and a seeded draw, and its result is posted to a delivery queue that begin_frame runs.
 * The simulator refers to ads and banners through weak pointers, so the game owns them, while a
 * posted delivery holds a shared pointer until it has run. Ads and banners hold a weak token of
 * the simulator and do nothing once it has expired. Since time passes between posting and
 * delivery, the deliver steps check the state again before they raise an event.
 */
#include "engine/sdk/ad_sdk_simulator.h"

#include <algorithm>
#include <cmath>

namespace tg::sdk {

namespace {

constexpr const char* kErrorDomain = "simulated-ads";
// XORed into the world's seed, so that these draws differ from those of a generator seeded with
// the plain world seed.
constexpr std::uint64_t kSeedSalt = 0x5ad5eedULL;

AdError make_error(int code, std::string message) {
    return AdError{code, kErrorDomain, std::move(message),
                   "{\"adapter\": \"simulated\", \"mediation\": false}"};
}

// Drops entries whose ad or banner has been freed or destroyed. It runs before a new entry is
// added, which keeps the lists from growing with objects the game has let go.
template <typename T>
void prune(std::vector<std::weak_ptr<T>>& list) {
    std::erase_if(list, [](const std::weak_ptr<T>& w) {
        auto p = w.lock();
        return !p || p->destroyed();
    });
}

}  // namespace

AdSdkSimulator::AdSdkSimulator(World& world, AdSimSettings settings)
    : world_(world),
      settings_(std::move(settings)),
      deliveries_(world.time()),
      random_(world.seed() ^ kSeedSalt) {}

AdSdkSimulator::~AdSdkSimulator() {
    *alive_ = false;
}

// Real time is the one clock for load records, expiry and the time of a show, so these values can
// be compared with each other.
double AdSdkSimulator::now() const {
    return world_.time().real_time();
}

void AdSdkSimulator::trace(const std::string& what) const {
    if (verbose_) world_.log().debug("ad-sim: " + what);
}

void AdSdkSimulator::initialize(std::function<void(const InitializationStatus*)> on_complete) {
    ++initialize_calls_;
    trace("initialise");
    // The fault and the adapter states are read at the call, so later changes to the settings do
    // not alter a status already on its way.
    const bool no_status = faults_.take(FaultKind::InitNoStatus).has_value();
    InitializationStatus status;
    for (const auto& [name, state] : settings_.adapters) {
        status.adapters[name] = AdapterStatus{
            state, state == AdapterStatus::State::Ready ? "Ready" : "Adapter did not start",
            static_cast<int>(settings_.init_latency * 1000)};
    }
    // The pointer given to the callback refers to the copy held by this closure; a callback that
    // needs the status later has to copy it. With the InitNoStatus fault it is null.
    post(settings_.init_latency, [on_complete = std::move(on_complete), no_status, status] {
        if (on_complete) on_complete(no_status ? nullptr : &status);
    });
}

void AdSdkSimulator::set_request_configuration(const RequestConfiguration& configuration) {
    request_configuration_ = configuration;
    trace("request configuration set");
}

// A slow load is looked up on its own, so it can combine with any result below. The other cases
// are tried in order: a staged error, a staged null, an empty unit id, then the fill rate. A
// LoadNull outcome leaves filled false and error empty.
AdSdkSimulator::Outcome AdSdkSimulator::decide_load(AdFormat format, const std::string& unit_id) {
    Outcome outcome;
    outcome.latency = settings_.load_latency;
    if (auto slow = faults_.take(FaultKind::SlowLoad, format)) outcome.latency = slow->seconds;
    // Every load draws, so that a staged fault does not shift the draws of later loads.
    const double draw = static_cast<double>(random_() >> 11) * 0x1.0p-53;
    // The draw uses the top 53 bits, which gives a value from 0 up to but not including 1. A fill
    // rate of 1 therefore fills whatever is drawn and 0 fills nothing; a raw value of 2^63 gives
    // 0.5, which is no fill at a rate of 0.5.
    if (faults_.take(FaultKind::LoadError, format)) {
        outcome.error = make_error(0, "Internal error (simulated load error).");
    } else if (faults_.take(FaultKind::LoadNull, format)) {
        // neither an ad nor an error
    } else if (unit_id.empty()) {
        outcome.error = make_error(1, "Invalid request: the ad unit id is empty.");
    } else if (draw >= settings_.fill_rate) {
        outcome.error = make_error(3, "No fill.");
    } else {
        outcome.filled = true;
    }
    return outcome;
}

// An empty result stands for a paid event that carries no value, so handlers of the paid event
// must cope with nullopt.
std::optional<AdValue> AdSdkSimulator::paid_value(AdFormat format) {
    if (faults_.take(FaultKind::PaidNoValue, format)) return std::nullopt;
    return AdValue{settings_.paid_value_micros, settings_.currency, AdValue::Precision::Precise};
}

void AdSdkSimulator::load(AdFormat format, const std::string& unit_id, const AdRequest&,
                          AdLoadCallback on_loaded) {
    load_requests_.push_back(LoadRecord{format, unit_id, now()});
    trace(std::string("load ") + to_string(format) + " " + unit_id);
    // Deciding here rather than on delivery ties the draws to the order of the requests, whatever
    // their latencies.
    Outcome outcome = decide_load(format, unit_id);
    std::weak_ptr<bool> alive = alive_;
    post(outcome.latency,
         [this, alive, format, unit_id, outcome, on_loaded = std::move(on_loaded)] {
             if (alive.expired()) return;
             AdLoadResult result;
             result.error = outcome.error;
             if (outcome.filled) {
                 // The ad's age counts from delivery, not from the request, so a slow load does
                 // not use up its expiry time.
                 auto ad = std::make_shared<SimFullScreenAd>(*this, format, unit_id, now());
                 auto pending =
                     std::find(pending_unshowable_.begin(), pending_unshowable_.end(), format);
                 // One pending entry spoils one ad. A load that is not filled leaves the entry for
                 // the next ad of the format.
                 if (pending != pending_unshowable_.end()) {
                     ad->make_unshowable();
                     pending_unshowable_.erase(pending);
                 }
                 prune(ads_);
                 // The list keeps a weak pointer; the result carries the shared one, so an ad that
                 // the callback does not keep is freed.
                 ads_.push_back(ad);
                 result.ad = std::move(ad);
             }
             if (on_loaded) on_loaded(std::move(result));
         });
}

BannerViewPtr AdSdkSimulator::create_banner_view(const std::string& unit_id, AdSize size,
                                                 AdPosition position) {
    auto view = std::make_shared<SimBannerView>(*this, unit_id, size, position);
    prune(banners_);
    banners_.push_back(view);
    return view;
}

// The height is 15% of the width, rounded and held between 50 and 90: a width of 400 gives 60, 320
// gives 48 and so 50, and 728 gives 109 and so 90. Widths below 1 count as 1, apart from the
// full-width marker.
AdSize AdSdkSimulator::anchored_adaptive_banner(int width) const {
    const int w = width == AdSize::kFullWidth ? settings_.screen_width : std::max(1, width);
    const int h = std::clamp(static_cast<int>(std::lround(w * 0.15)), 50, 90);
    return AdSize{AdSize::Type::AnchoredAdaptive, w, h};
}

// Faults other than CanShowFalse wait in the queue until the matching step takes them.
// CanShowFalse acts on ads directly, because can_show() is a plain query that may be called many
// times and must not use up a fault.
void AdSdkSimulator::inject(const Fault& fault) {
    if (fault.kind != FaultKind::CanShowFalse) {
        faults_.push(fault);
        return;
    }
    // Held ads of the format stop being showable; with none held, the next one loaded.
    bool marked = false;
    prune(ads_);
    for (auto& weak : ads_) {
        auto ad = weak.lock();
        // Ads that are showing or done are passed over, so they do not count as marked.
        if (!ad || ad->state_ != SimFullScreenAd::State::Loaded) continue;
        if (fault.format && ad->format() != *fault.format) continue;
        ad->make_unshowable();
        marked = true;
    }
    if (marked) return;
    if (fault.format) {
        pending_unshowable_.push_back(*fault.format);
    } else {
        // Without a format, the fault leaves one entry for each full-screen format, so the next ad
        // loaded of each will be unshowable.
        for (AdFormat f : {AdFormat::Interstitial, AdFormat::Rewarded,
                           AdFormat::RewardedInterstitial, AdFormat::AppOpen}) {
            pending_unshowable_.push_back(f);
        }
    }
}

void AdSdkSimulator::report_app_state(AppState state) {
    std::weak_ptr<bool> alive = alive_;
    post(0, [this, alive, state] {
        if (!alive.expired()) app_state_changed.raise(state);
    });
}

void AdSdkSimulator::close_on_screen_ad() {
    auto ad = on_screen_.lock();
    if (!ad || ad->state_ != SimFullScreenAd::State::Showing) return;
    // The callback is cleared now and not in the posted close, because a reward due in the same
    // frame could otherwise be delivered first.
    ad->on_earned_ = nullptr;  // leaving now forfeits a reward not yet earned
    post(0, [ad] { ad->deliver_close(); });
}

// Closing an ad does not clear on_screen_, so the state decides whether something is on screen. An
// ad that was closed, destroyed or freed gives nullopt.
std::optional<AdSdkSimulator::OnScreen> AdSdkSimulator::on_screen() const {
    auto ad = on_screen_.lock();
    if (!ad || ad->state_ != SimFullScreenAd::State::Showing) return std::nullopt;
    return OnScreen{ad->format(), ad->unit_id(), ad->shown_at_};
}

std::vector<AdSdkSimulator::LoadRecord> AdSdkSimulator::load_requests(AdFormat format) const {
    std::vector<LoadRecord> out;
    for (const auto& r : load_requests_) {
        if (r.format == format) out.push_back(r);
    }
    return out;
}

std::vector<std::shared_ptr<SimBannerView>> AdSdkSimulator::banner_views() const {
    std::vector<std::shared_ptr<SimBannerView>> out;
    for (const auto& w : banners_) {
        if (auto v = w.lock(); v && !v->destroyed()) out.push_back(v);
    }
    return out;
}

// ---- full-screen ads -------------------------------------------------------------------

SimFullScreenAd::SimFullScreenAd(AdSdkSimulator& sim, AdFormat format, std::string unit_id,
                                 double loaded_at)
    : sim_(&sim),
      sim_alive_(sim.alive_),
      format_(format),
      unit_id_(std::move(unit_id)),
      loaded_at_(loaded_at) {}

// The limit is exclusive: with an expiry of 3600 seconds, an ad loaded at 10 can be shown until
// just before 3610.
bool SimFullScreenAd::can_show() const {
    AdSdkSimulator* s = sim();
    if (!s || state_ != State::Loaded || unshowable_) return false;
    return s->now() - loaded_at_ < s->settings_.expiry;
}

// The count grows by the number of handlers, so two handlers on one closed event are reported just
// as one handler run twice: both bring the count to 2. Callers must call this before raising the
// event.
void SimFullScreenAd::note(Callback kind, std::size_t handlers) {
    AdSdkSimulator* s = sim();
    if (!s) return;
    // The order must match the Callback enum, whose value is the index.
    static constexpr const char* kNames[] = {"opened", "closed", "failed-to-show", "paid",
                                             "reward"};
    auto& runs = handler_runs_;
    const auto index = static_cast<std::size_t>(kind);
    runs[index] += handlers;
    const std::string ad = std::string(to_string(format_)) + " ad '" + unit_id_ + "': ";
    if (runs[index] > 1) {
        s->callback_faults_.push_back(ad + kNames[index] + " handlers ran " +
                                      std::to_string(runs[index]) + " times");
    }
    const std::size_t closed = runs[static_cast<std::size_t>(Callback::Closed)];
    const std::size_t failed = runs[static_cast<std::size_t>(Callback::FailedToShow)];
    // Reported when the second of the two events arrives, in either order, and not when that event
    // has no handlers.
    if (handlers > 0 && (kind == Callback::Closed || kind == Callback::FailedToShow) && closed &&
        failed) {
        s->callback_faults_.push_back(ad + "both closed and failed to show");
    }
}

// Failure is reported through the queue, so handlers never run inside show(). The state is left as
// it was: an ad refused because another was showing stays Loaded and can be tried again.
void SimFullScreenAd::fail_to_show(std::string message) {
    auto self = shared_from_this();
    sim_->post(0, [self, message = std::move(message)] {
        if (self->destroyed()) return;
        self->note(Callback::FailedToShow, self->failed_to_show.handler_count());
        self->failed_to_show.raise(make_error(4, message));
    });
}

void SimFullScreenAd::show(std::function<void(const Reward&)> on_earned) {
    AdSdkSimulator* s = sim();
    if (!s || state_ == State::Destroyed) return;
    if (!can_show()) {
        // can_show() has just returned false, so an ad that is still Loaded and not marked
        // unshowable can have failed on its age alone.
        fail_to_show(state_ == State::Loaded && !unshowable_ ? "The ad has expired."
                                                             : "The ad can no longer be shown.");
        return;
    }
    if (s->full_screen_ad_showing()) {
        fail_to_show("Another full-screen ad is already showing.");
        return;
    }
    // Taken last, so a show that is refused for another reason leaves the staged failure for a
    // later one.
    if (s->faults_.take(FaultKind::ShowFailure, format_)) {
        fail_to_show("Simulated failure to show.");
        return;
    }
    // The state changes before anything is delivered, so a second show in the same frame already
    // finds this ad on screen.
    state_ = State::Showing;
    shown_at_ = s->now();
    s->trace(std::string("show ") + to_string(format_) + " " + unit_id_);
    on_earned_ = std::move(on_earned);
    const std::uint64_t id = ++show_id_;
    s->on_screen_ = weak_from_this();
    auto self = shared_from_this();
    s->post(0, [self] { self->deliver_open(); });
    if (format_ == AdFormat::Rewarded || format_ == AdFormat::RewardedInterstitial) {
        // If the ad closes before the reward moment, deliver_close() has cleared the callback and
        // no reward follows: with a duration of 5 seconds and a reward moment of 10, the player
        // gets nothing.
        s->post(s->settings_.reward_moment, [self, id] {
            if (self->show_id_ == id) self->deliver_reward();
        });
    }
    if (s->settings_.auto_close) {
        s->post(s->settings_.ad_duration, [self, id] {
            if (self->show_id_ == id) self->deliver_close();
        });
    }
}

void SimFullScreenAd::deliver_open() {
    AdSdkSimulator* s = sim();
    if (!s || state_ != State::Showing) return;
    s->shown_.push_back(format_);
    note(Callback::Opened, opened.handler_count());
    opened.raise();
    // An opened handler may have destroyed the ad, and then the paid event must not follow.
    if (state_ != State::Showing) return;
    note(Callback::Paid, paid.handler_count());
    paid.raise(s->paid_value(format_));
}

void SimFullScreenAd::deliver_reward() {
    if (state_ != State::Showing || rewarded_ || !on_earned_) return;
    rewarded_ = true;
    // Moved out before the call, so that a handler that destroys or closes the ad does not clear
    // the function that is running.
    auto earned = std::move(on_earned_);
    on_earned_ = nullptr;
    note(Callback::Earned, 1);
    earned(Reward{"coins", 1});
}

void SimFullScreenAd::deliver_close() {
    if (state_ != State::Showing) return;
    // Set before the event, so a closed handler finds the screen free and can show another ad at
    // once. It also turns a later close, such as the timed one after the player's own, into a
    // no-op.
    state_ = State::Done;
    on_earned_ = nullptr;
    note(Callback::Closed, closed.handler_count());
    closed.raise();
}

// No event is raised. Deliveries still in the queue find the Destroyed state and return without
// effect.
void SimFullScreenAd::destroy() {
    state_ = State::Destroyed;
    on_earned_ = nullptr;
}

// ---- banners ---------------------------------------------------------------------------

SimBannerView::SimBannerView(AdSdkSimulator& sim, std::string unit_id, AdSize size,
                             AdPosition position)
    : sim_(&sim),
      sim_alive_(sim.alive_),
      unit_id_(std::move(unit_id)),
      size_(size),
      position_(position) {}

void SimBannerView::load(const AdRequest&) {
    AdSdkSimulator* s = sim();
    if (!s || destroyed_) return;
    s->load_requests_.push_back(AdSdkSimulator::LoadRecord{AdFormat::Banner, unit_id_, s->now()});
    s->trace("load banner " + unit_id_);
    auto outcome = s->decide_load(AdFormat::Banner, unit_id_);
    const std::uint64_t id = ++load_id_;
    auto self = shared_from_this();
    s->post(outcome.latency, [self, id, outcome] {
        // A newer load() raises load_id_, so the result of an older one is dropped: after two
        // quick calls, only the second raises an event.
        if (self->destroyed_ || self->load_id_ != id) return;
        if (outcome.filled) {
            self->has_ad_ = true;
            self->impression_pending_ = true;
            self->loaded.raise();
            // The impression counts once the banner has been on screen for a frame.
            if (AdSdkSimulator* s = self->sim()) {
                s->post(0, [self] {
                    if (self->visible()) self->count_impression();
                });
            }
        } else {
            // A LoadNull outcome has no error of its own, so the banner reports the internal error
            // instead. A failed reload leaves has_ad_ and a pending impression untouched.
            self->load_failed.raise(outcome.error.value_or(make_error(0, "Internal error.")));
        }
    });
}

void SimBannerView::show() {
    visible_ = true;
    AdSdkSimulator* s = sim();
    // A banner that was filled while hidden still owes its impression. Visibility is checked again
    // on delivery, since hide() may come first.
    if (!s || !impression_pending_ || destroyed_) return;
    auto self = shared_from_this();
    s->post(0, [self] {
        if (self->visible()) self->count_impression();
    });
}

// Both load() and show() can post this for the same fill. Clearing the flag first makes the second
// call return, so one fill gives at most one impression and one paid event.
void SimBannerView::count_impression() {
    AdSdkSimulator* s = sim();
    if (!s || destroyed_ || !impression_pending_) return;
    impression_pending_ = false;
    ++impressions_;
    paid.raise(s->paid_value(AdFormat::Banner));
}

}  // namespace tg::sdk
