#pragma once
// The game's log: debug, warning and error lines. One switch turns output off (the start-up
// scene does so for the whole run); every line is still kept in memory for tests and for the
// script driver's `expect log`, whatever the switch says.
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tg {

enum class LogLevel { Debug, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
    bool alert = false;    // written with alert(): the player must see it
    std::string headline;  // an alert's few words for the player ("Progress not saved")
};

class Log {
  public:
    using Sink = std::function<void(const LogLine&)>;

    void debug(std::string_view text) { write(LogLevel::Debug, text); }
    void warning(std::string_view text) { write(LogLevel::Warning, text); }
    void error(std::string_view text) { write(LogLevel::Error, text); }
    // An error the player must hear of (a save that failed): printed whatever the switch says,
    // and shown in the game under `headline`, a few words that say what it means for them.
    void alert(std::string_view text, std::string_view headline = kDefaultAlertHeadline);
    void write(LogLevel level, std::string_view text, bool always_print = false);

    // The engine's output switch, as the game sets it.
    void set_output_enabled(bool on) { output_enabled_ = on; }
    bool output_enabled() const { return output_enabled_; }
    // `--log`: keep output on whatever the game asks.
    void set_forced_output(bool on) { forced_output_ = on; }

    // Where printed lines go (stderr by default).
    void set_printer(Sink printer) { printer_ = std::move(printer); }
    // Sees every line, switch or not. Returns a token for remove_capture.
    int add_capture(Sink sink);
    void remove_capture(int token);

    // The most recent lines (bounded), oldest first.
    const std::deque<LogLine>& history() const { return history_; }
    bool contains(std::string_view needle) const;
    void clear_history() { history_.clear(); }

    static constexpr std::size_t kHistoryLimit = 100000;
    static constexpr std::string_view kDefaultAlertHeadline = "Something went wrong";

  private:
    void write_line(LogLine line);

    bool output_enabled_ = true;
    bool forced_output_ = false;
    Sink printer_;
    std::deque<LogLine> history_;
    std::vector<std::pair<int, Sink>> captures_;
    int next_token_ = 1;
};

const char* to_string(LogLevel level);

}  // namespace tg
