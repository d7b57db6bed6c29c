/*
 * Sends each log line to a bounded history, then to the capture sinks, then to a printer or
 * stderr. alert and write only build the LogLine; write_line does the routing.
 */
#include "platform/log.h"

#include <algorithm>
#include <cstdio>

namespace tg {

const char* to_string(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

void Log::alert(std::string_view text, std::string_view headline) {
    write_line(LogLine{LogLevel::Error, std::string(text), true, std::string(headline)});
}

void Log::write(LogLevel level, std::string_view text, bool always_print) {
    write_line(LogLine{level, std::string(text), always_print, {}});
}

void Log::write_line(LogLine line) {
    const bool always_print = line.alert;
    const LogLevel level = line.level;
    history_.push_back(line);
    // Drops the oldest line, so contains can no longer find it.
    if (history_.size() > kHistoryLimit) history_.pop_front();
    if (!captures_.empty()) {
        // A sink may add or remove sinks; run the ones present when the line was written.
        auto sinks = captures_;
        for (const auto& sink : sinks) sink.second(line);
    }
    // Silences the printed output alone: history and sinks already have the line. An alert line
    // gets past it even with output off.
    if (!output_enabled_ && !forced_output_ && !always_print) return;
    if (printer_) {
        printer_(line);
    } else {
        // fwrite, not %s: a NUL in the text must not cut the line short.
        std::fprintf(stderr, "[%s] ", to_string(level));
        std::fwrite(line.text.data(), 1, line.text.size(), stderr);
        std::fputc('\n', stderr);
    }
}

int Log::add_capture(Sink sink) {
    captures_.emplace_back(next_token_, std::move(sink));
    // Returns the token just stored with the sink, then advances it for the next one.
    return next_token_++;
}

void Log::remove_capture(int token) {
    std::erase_if(captures_, [token](const auto& c) { return c.first == token; });
}

bool Log::contains(std::string_view needle) const {
    // Searches the text only; a match in an alert's headline does not count.
    return std::any_of(history_.begin(), history_.end(),
                       [&](const LogLine& l) { return l.text.find(needle) != std::string::npos; });
}

}  // namespace tg
