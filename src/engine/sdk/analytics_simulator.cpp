/*
 * Turns analytics calls into JSON objects and passes them to one shared record, which keeps them
 * in memory, hands them to an optional sink and appends them to a file if a data directory is set.
 * Both simulators stamp their lines from the world's real time. The dependency check is the one
 * answer that comes later, through the delivery queue.
 */
#include "engine/sdk/analytics_simulator.h"

#include "platform/file_io.h"

#include <cmath>

namespace tg::sdk {

namespace {

// Rounds to whole milliseconds to keep the JSON short: 12.34567 becomes 12.346.
double rounded_time(World& world) {
    return std::round(world.time().real_time() * 1000.0) / 1000.0;
}

}  // namespace

// An empty directory turns file output off. Lines written earlier are not copied to the new file,
// and a failure there is logged afresh.
void AnalyticsRecord::set_data_dir(const std::filesystem::path& dir) {
    file_ = dir.empty() ? std::filesystem::path{} : dir / kAnalyticsFileName;
    reported_failure_ = false;
}

void AnalyticsRecord::write(const Line& line) {
    if (lines_.size() >= kKeptLines) {
        // The oldest half goes at once, so that a long session costs no copying per event.
        lines_.erase(lines_.begin(), lines_.begin() + kKeptLines / 2);
        dropped_lines_ += kKeptLines / 2;
    }
    lines_.push_back(line);
    if (sink_) sink_(line);
    if (file_.empty()) return;
    // One write per line: a line is never interleaved with another or split by a crash
    // between two writes.
    std::string error;
    // The replace handler substitutes invalid UTF-8 in names or values; the default handler would
    // throw out of the game's logging call.
    const std::string text =
        line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n';
    // One error per directory is logged, so a full disk does not flood the log with a message per
    // event.
    if (!append_to_regular_file(file_, text, error) && !reported_failure_) {
        reported_failure_ = true;
        log_.error("Could not append analytics events to " + file_.string() + ": " + error);
    }
}

AnalyticsSimulator::AnalyticsSimulator(World& world, AnalyticsSimSettings settings,
                                       std::shared_ptr<AnalyticsRecord> record)
    : world_(world), settings_(settings), record_(std::move(record)), deliveries_(world.time()) {}

AnalyticsSimulator::~AnalyticsSimulator() {
    *alive_ = false;
}

void AnalyticsSimulator::check_and_fix_dependencies(std::function<void(DependencyStatus)> done) {
    ++dependency_checks_;
    std::weak_ptr<bool> alive = alive_;
    // Read at the call, so a test must change the setting before it asks.
    const DependencyStatus status = settings_.dependency_status;
    deliveries_.post(settings_.dependency_latency, [alive, status, done = std::move(done)] {
        if (!alive.expired() && done) done(status);
    });
}

void AnalyticsSimulator::log_event(std::string_view name,
                                   const std::vector<AnalyticsParameter>& parameters) {
    if (!collection_enabled_) return;
    // Starting from an object makes an event without parameters write {} and not null.
    AnalyticsRecord::Line params = AnalyticsRecord::Line::object();
    for (const auto& p : parameters) {
        // The visit keeps the value's own type, so numbers stay numbers in the JSON. If a name
        // occurs twice, the later value wins.
        std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
    }
    AnalyticsRecord::Line line;
    line["sdk"] = "analytics";
    line["time"] = rounded_time(world_);
    line["event"] = std::string(name);
    line["parameters"] = std::move(params);
    record_->write(line);
}

void AdEventsSimulator::record_ad_event(AdEventAction action, AdEventType type,
                                        std::string_view ad_sdk_name, std::string_view placement) {
    AnalyticsRecord::Line line;
    line["sdk"] = "ad-events";
    line["time"] = rounded_time(world_);
    line["action"] = to_string(action);
    line["ad_type"] = to_string(type);
    line["ad_sdk"] = std::string(ad_sdk_name);
    line["placement"] = std::string(placement);
    record_->write(line);
}

}  // namespace tg::sdk
