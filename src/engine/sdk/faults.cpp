/*
 * Turns the text of a script's fault request into a Fault and keeps staged faults until a
 * simulated service asks for them. parse_fault splits the text into words, finds the first in a
 * fixed table and lets that row decide how the rest is read; it returns either a fault or a
 * message and queues nothing itself. FaultQueue holds what was pushed until take() is called with
 * the same kind and a fitting format.
 */
#include "engine/sdk/faults.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <utility>

#include "platform/from_chars.h"

namespace tg::sdk {

namespace {

struct KindName {
    const char* name;
    FaultKind kind;
    bool takes_format;
};

constexpr KindName kKinds[] = {
    {"load-error", FaultKind::LoadError, true},
    {"load-null", FaultKind::LoadNull, true},
    {"slow-load", FaultKind::SlowLoad, true},
    {"show-failure", FaultKind::ShowFailure, true},
    {"can-show-false", FaultKind::CanShowFalse, true},
    {"paid-no-value", FaultKind::PaidNoValue, true},
    {"init-no-status", FaultKind::InitNoStatus, false},
    {"consent-update-error", FaultKind::ConsentUpdateError, false},
    {"consent-form-error", FaultKind::ConsentFormError, false},
};

std::string known_faults() {
    std::string out;
    for (const auto& k : kKinds) {
        if (!out.empty()) out += ", ";
        out += k.name;
    }
    return out;
}

// The number must use up the whole word, so "5s" is refused, as are negative, infinite and NaN
// values; 0 is allowed.
std::optional<double> parse_seconds(const std::string& text) {
    double value = 0;
    auto [ptr, ec] = tg::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    if (!std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

}  // namespace

FaultParse parse_fault(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) return {std::nullopt, "an ad fault needs a name (" + known_faults() + ")"};

    const KindName* kind = nullptr;
    for (const auto& k : kKinds) {
        if (words[0] == k.name) kind = &k;
    }
    if (!kind) {
        return {std::nullopt,
                "unknown ad fault \"" + words[0] + "\" (known: " + known_faults() + ")"};
    }
    Fault fault{kind->kind, std::nullopt, 10.0};
    std::size_t next = 1;
    // After slow-load the next word may be a format or a number, so a word that is no format is
    // left for the seconds step. "slow-load 3" keeps next at 1 and reads 3 seconds for any format,
    // "slow-load banner 3" sets both, and "slow-load 3 banner" ends in the unexpected-word error.
    if (kind->takes_format && next < words.size()) {
        if (auto format = ad_format_from_string(words[next])) {
            fault.format = format;
            ++next;
        } else if (kind->kind != FaultKind::SlowLoad) {
            return {std::nullopt, "ad fault " + words[0] + ": unknown ad format \"" + words[next] +
                                      "\" (banner, interstitial, rewarded, "
                                      "rewarded-interstitial, app-open)"};
        }
    }
    if (kind->kind == FaultKind::SlowLoad && next < words.size()) {
        auto seconds = parse_seconds(words[next]);
        if (!seconds) {
            return {std::nullopt, "ad fault slow-load: \"" + words[next] +
                                      "\" is neither an ad format nor a number of seconds"};
        }
        fault.seconds = *seconds;
        ++next;
    }
    if (next < words.size()) {
        return {std::nullopt, "ad fault " + words[0] + ": unexpected \"" + words[next] + "\""};
    }
    return {fault, {}};
}

std::optional<Fault> FaultQueue::take(FaultKind kind, std::optional<AdFormat> format) {
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->kind != kind) continue;
        // A format missing on either side fits, so a banner fault is also taken by a caller that
        // names no format.
        if (it->format && format && *it->format != *format) continue;
        // Copied out first, because erase invalidates the iterator.
        Fault f = *it;
        faults_.erase(it);
        return f;
    }
    return std::nullopt;
}

}  // namespace tg::sdk
