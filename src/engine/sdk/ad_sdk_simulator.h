#pragma once
// A deterministic stand-in for the ad SDK. Loads succeed by the fill rate (drawn from the
// world's seed) after the load latency; a shown full-screen ad opens on the next frame,
// reports its paid impression, grants its reward at the reward moment and closes itself after
// the ad duration, unless a player is there to close it (close_on_screen_ad).
// Faults are staged with inject().
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/sdk/delivery.h"
#include "engine/sdk/faults.h"
#include "engine/sdk/sdk_settings.h"
#include "platform/ads_sdk.h"

namespace tg::sdk {

class SimFullScreenAd;
class SimBannerView;

class AdSdkSimulator final : public AdSdk {
  public:
    AdSdkSimulator(World& world, AdSimSettings settings);
    ~AdSdkSimulator() override;

    // AdSdk
    void set_raise_events_on_main_thread(bool on) override { events_on_main_thread_ = on; }
    void initialize(std::function<void(const InitializationStatus*)> on_complete) override;
    void set_request_configuration(const RequestConfiguration& configuration) override;
    void load(AdFormat format, const std::string& unit_id, const AdRequest& request,
              AdLoadCallback on_loaded) override;
    BannerViewPtr create_banner_view(const std::string& unit_id, AdSize size,
                                     AdPosition position) override;
    AdSize anchored_adaptive_banner(int width) const override;

    // System
    void begin_frame(World&) override { deliveries_.run_due(); }

    // ---- controls for tests, the script driver and the window ----
    AdSimSettings& settings() { return settings_; }
    // Writes what the simulated network is asked to do to the debug log (--ads-debug).
    void set_verbose(bool on) { verbose_ = on; }
    void inject(const Fault& fault);
    // The application went to the background or came back; the notifier hears it next frame.
    void report_app_state(AppState state);
    // The player closes the full-screen ad on screen (before its reward, if not yet earned).
    void close_on_screen_ad();

    struct OnScreen {
        AdFormat format;
        std::string unit_id;
        double opened_at;  // real time of the show
    };
    std::optional<OnScreen> on_screen() const;
    bool full_screen_ad_showing() const { return on_screen().has_value(); }
    // Formats of every full-screen ad opened so far, in order.
    const std::vector<AdFormat>& shown() const { return shown_; }

    struct LoadRecord {
        AdFormat format;
        std::string unit_id;
        double real_time;
    };
    const std::vector<LoadRecord>& load_requests() const { return load_requests_; }
    std::vector<LoadRecord> load_requests(AdFormat format) const;
    int initialize_calls() const { return initialize_calls_; }
    bool events_on_main_thread() const { return events_on_main_thread_; }
    const std::optional<RequestConfiguration>& request_configuration() const {
        return request_configuration_;
    }
    // Live banner views, oldest first.
    std::vector<std::shared_ptr<SimBannerView>> banner_views() const;
    bool busy() const { return !deliveries_.empty(); }
    // Each full-screen ad's events reach the game's handlers at most once each (opened,
    // closed, failed to show, paid, reward earned), and a show either closes or fails. What
    // broke that, in order, e.g. "rewarded ad 'unit': closed handlers ran 2 times".
    const std::vector<std::string>& callback_faults() const { return callback_faults_; }

  private:
    friend class SimFullScreenAd;
    friend class SimBannerView;

    // Decides the outcome of a load now (faults, fill) and delivers it later.
    struct Outcome {
        bool filled = false;
        std::optional<AdError> error;
        double latency = 0;
    };
    Outcome decide_load(AdFormat format, const std::string& unit_id);
    std::optional<AdValue> paid_value(AdFormat format);
    void post(double delay, std::function<void()> deliver) {
        deliveries_.post(delay, std::move(deliver));
    }
    double now() const;
    void trace(const std::string& what) const;

    World& world_;
    AdSimSettings settings_;
    DeliveryQueue deliveries_;
    FaultQueue faults_;
    std::mt19937_64 random_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool events_on_main_thread_ = false;
    bool verbose_ = false;
    int initialize_calls_ = 0;
    std::optional<RequestConfiguration> request_configuration_;
    std::vector<LoadRecord> load_requests_;
    std::vector<std::weak_ptr<SimFullScreenAd>> ads_;
    std::vector<std::weak_ptr<SimBannerView>> banners_;
    std::weak_ptr<SimFullScreenAd> on_screen_;
    std::vector<AdFormat> shown_;
    std::vector<AdFormat> pending_unshowable_;
    std::vector<std::string> callback_faults_;
};

class SimFullScreenAd final : public FullScreenAd,
                              public std::enable_shared_from_this<SimFullScreenAd> {
  public:
    SimFullScreenAd(AdSdkSimulator& sim, AdFormat format, std::string unit_id, double loaded_at);

    AdFormat format() const override { return format_; }
    const std::string& unit_id() const override { return unit_id_; }
    bool can_show() const override;
    void show(std::function<void(const Reward&)> on_earned = {}) override;
    void destroy() override;

    bool destroyed() const { return state_ == State::Destroyed; }
    bool showing() const { return state_ == State::Showing; }
    void make_unshowable() { unshowable_ = true; }

  private:
    friend class AdSdkSimulator;
    enum class State { Loaded, Showing, Done, Destroyed };

    AdSdkSimulator* sim() const { return sim_alive_.expired() ? nullptr : sim_; }
    enum class Callback { Opened, Closed, FailedToShow, Paid, Earned, Count };
    // Counts the handlers about to run for `kind` and reports a second run.
    void note(Callback kind, std::size_t handlers);
    void fail_to_show(std::string message);
    void deliver_open();
    void deliver_reward();
    void deliver_close();

    AdSdkSimulator* sim_;
    std::weak_ptr<bool> sim_alive_;
    AdFormat format_;
    std::string unit_id_;
    double loaded_at_;
    double shown_at_ = 0;
    State state_ = State::Loaded;
    bool unshowable_ = false;
    bool rewarded_ = false;
    std::uint64_t show_id_ = 0;
    std::function<void(const Reward&)> on_earned_;
    std::array<std::size_t, static_cast<std::size_t>(Callback::Count)> handler_runs_{};
};

class SimBannerView final : public BannerView, public std::enable_shared_from_this<SimBannerView> {
  public:
    SimBannerView(AdSdkSimulator& sim, std::string unit_id, AdSize size, AdPosition position);

    const std::string& unit_id() const override { return unit_id_; }
    AdSize size() const override { return size_; }
    AdPosition position() const override { return position_; }
    void load(const AdRequest& request) override;
    void show() override;
    void hide() override { visible_ = false; }
    bool visible() const override { return visible_ && !destroyed_; }
    void destroy() override { destroyed_ = true; }

    bool destroyed() const { return destroyed_; }
    bool has_ad() const { return has_ad_; }
    int impressions() const { return impressions_; }

  private:
    AdSdkSimulator* sim() const { return sim_alive_.expired() ? nullptr : sim_; }
    void count_impression();

    AdSdkSimulator* sim_;
    std::weak_ptr<bool> sim_alive_;
    std::string unit_id_;
    AdSize size_;
    AdPosition position_;
    bool visible_ = true;
    bool destroyed_ = false;
    bool has_ad_ = false;
    bool impression_pending_ = false;
    int impressions_ = 0;
    std::uint64_t load_id_ = 0;
};

}  // namespace tg::sdk
