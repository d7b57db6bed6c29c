/*
 * Two independent front ends share one AnalyticsRecord through shared pointers, so their lines
 * land in a single sequence in the order of the calls. Events are recorded during the call itself;
 * begin_frame matters just for the answer to the dependency check. Turning collection off silences
 * log_event but not the ad events, which have no such switch.
 */
#pragma once
// Stand-ins for the two analytics SDKs. Every event goes, as one JSON line, to analytics.jsonl
// in the data directory (when one is set) and to the in-memory record that tests read.
//
//   {"sdk":"analytics","time":12.5,"event":"ad_impression","parameters":{"ad_platform":...}}
//   {"sdk":"ad-events","time":12.5,"action":"show","ad_type":"interstitial",
//    "ad_sdk":"ADMOB","placement":"ca-app-pub-..."}
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/sdk/delivery.h"
#include "engine/sdk/sdk_settings.h"
#include "platform/analytics_sdk.h"

namespace tg::sdk {

// The shared JSON-lines output of both analytics SDKs.
class AnalyticsRecord {
  public:
    using Line = nlohmann::ordered_json;
    using Sink = std::function<void(const Line&)>;

    // Lines kept in memory for tests and the script driver; older ones are dropped (the file
    // keeps every line).
    static constexpr std::size_t kKeptLines = 20000;

    // The log is held by reference and must outlive the record, which the simulators share.
    explicit AnalyticsRecord(Log& log) : log_(log) {}

    void set_data_dir(const std::filesystem::path& dir);
    const std::filesystem::path& file() const { return file_; }
    // The sink runs inside write(), after the line is stored and before it goes to the file. An
    // empty function removes it.
    void set_sink(Sink sink) { sink_ = std::move(sink); }
    void write(const Line& line);
    // The next write() may move or erase lines, so do not keep references to elements across it.
    const std::vector<Line>& lines() const { return lines_; }
    // Added to lines().size(), this gives the number of lines written so far, so a reader can keep
    // its place when old lines are dropped.
    std::size_t dropped_lines() const { return dropped_lines_; }

  private:
    Log& log_;
    std::filesystem::path file_;
    Sink sink_;
    std::vector<Line> lines_;
    std::size_t dropped_lines_ = 0;
    // Set after the first failed append and cleared by set_data_dir().
    bool reported_failure_ = false;
};

class AnalyticsSimulator final : public AnalyticsSdk {
  public:
    AnalyticsSimulator(World& world, AnalyticsSimSettings settings,
                       std::shared_ptr<AnalyticsRecord> record);
    ~AnalyticsSimulator() override;

    void check_and_fix_dependencies(std::function<void(DependencyStatus)> done) override;
    void set_analytics_collection_enabled(bool on) override { collection_enabled_ = on; }
    // Setting a name again replaces its value. Properties stay in memory and are not written to
    // the record.
    void set_user_property(std::string_view name, std::string_view value) override {
        user_properties_[std::string(name)] = std::string(value);
    }
    void set_session_timeout(std::chrono::seconds timeout) override { session_timeout_ = timeout; }
    void log_event(std::string_view name,
                   const std::vector<AnalyticsParameter>& parameters = {}) override;

    // Without this call a dependency check is never answered, even at zero latency, since the
    // answer waits in the queue.
    void begin_frame(World&) override { deliveries_.run_due(); }

    // Changes take effect from the next dependency check; one already asked keeps its status and
    // delay.
    AnalyticsSimSettings& settings() { return settings_; }
    AnalyticsRecord& record() { return *record_; }
    bool collection_enabled() const { return collection_enabled_; }
    const std::map<std::string, std::string>& user_properties() const { return user_properties_; }
    std::chrono::seconds session_timeout() const { return session_timeout_; }
    int dependency_checks() const { return dependency_checks_; }

  private:
    World& world_;
    AnalyticsSimSettings settings_;
    std::shared_ptr<AnalyticsRecord> record_;
    DeliveryQueue deliveries_;
    // Posted callbacks hold a weak pointer to this and are skipped once the simulator has released
    // it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool collection_enabled_ = true;
    std::map<std::string, std::string> user_properties_;
    // 1800 seconds is 30 minutes. The value is stored and reported back, and does not affect the
    // events.
    std::chrono::seconds session_timeout_{1800};
    int dependency_checks_ = 0;
};

class AdEventsSimulator final : public AdEventsSdk {
  public:
    AdEventsSimulator(World& world, std::shared_ptr<AnalyticsRecord> record)
        : world_(world), record_(std::move(record)) {}

    // Counted so that a test can see whether the game initialised the SDK, and how often.
    // Recording does not depend on it.
    void initialize() override { ++initialize_calls_; }
    void record_ad_event(AdEventAction action, AdEventType type, std::string_view ad_sdk_name,
                         std::string_view placement) override;

    int initialize_calls() const { return initialize_calls_; }

  private:
    World& world_;
    std::shared_ptr<AnalyticsRecord> record_;
    int initialize_calls_ = 0;
};

}  // namespace tg::sdk
