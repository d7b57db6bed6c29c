/*
 * Turns the command line into an Options value, or into a message that says what was wrong with
 * it. One pass goes over the arguments; a flag that takes a value pulls the next argument through
 * helpers that advance the shared index and write the shared error. The first error ends the pass
 * and leaves the options partly filled, so a caller has to test the error before using them. Flags
 * that exclude each other are compared after the pass, so their order on the command line does not
 * matter.
 */
#include "app/options.h"

#include <charconv>
#include <limits>

namespace tg::app {

namespace {

// Accepts a number only when it takes up the whole text and fits the type, so "12x", " 12" and
// "+12" all fail. On failure the output may still have been written: "12x" leaves 12 in it.
template <typename Int>
bool parse_int(const std::string& text, Int& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// KEY=INT or KEY=text:VALUE
bool parse_pref(const std::string& spec, std::pair<std::string, Prefs::Value>& out,
                std::string& error) {
    auto eq = spec.find('=');
    // Position 0 would mean an empty key. The split is at the first '=', so a value may hold more
    // of them: "a=text:b=c" gives key a and text b=c.
    if (eq == std::string::npos || eq == 0) {
        error = "--pref expects KEY=INT or KEY=text:VALUE, got \"" + spec + "\"";
        return false;
    }
    std::string key = spec.substr(0, eq);
    std::string value = spec.substr(eq + 1);
    static const std::string kText = "text:";
    // The prefix decides the type, so "text:12" is stored as text although it reads as a number.
    if (value.rfind(kText, 0) == 0) {
        out = {key, value.substr(kText.size())};
        return true;
    }
    // Preferences hold 32-bit integers, so 3000000000 is refused here and not cut down to fit.
    std::int32_t number = 0;
    if (!parse_int(value, number)) {
        error = "--pref " + key + ": \"" + value +
                "\" is not a 32-bit integer (write text values as text:VALUE)";
        return false;
    }
    out = {key, number};
    return true;
}

}  // namespace

// Written by hand, apart from the parser: a flag added to parse_options() needs its line here too.
const char* usage() {
    return "Usage: truckgame [options]\n"
           "  --headless             run without a window (also when no display exists)\n"
           "  --window               open a window (exit 3 when none can be opened)\n"
           "  --fullscreen           open the window full screen\n"
           "  --stats                print frame times and peak memory at exit (windowed)\n"
           "  --unpaced              draw frames as fast as they come (windowed, to measure)\n"
           "  --no-occlusion         draw what the buildings hide too (windowed, to compare)\n"
           "  --data-dir DIR         keep saved progress in DIR\n"
           "  --scene N              start the game, then load build index N (0, 1, 2)\n"
           "  --pref KEY=INT         preset an integer preference before start\n"
           "  --pref KEY=text:VALUE  preset a text preference before start\n"
           "  --memory-mb N          pretend the device has N MB of memory\n"
           "  --traffic-budget N     at most N traffic cars at once (0-500, to measure)\n"
           "  --pedestrians N        at most N pedestrians at once (0-500, to measure)\n"
           "  --seed N               random seed for simulated services\n"
           "  --frames N             run N frames, then exit\n"
           "  --script FILE          run a scenario script\n"
           "  --autoplay             the autopilot plays one level (in a window: to watch)\n"
           "  --trace-hash FILE      write a hash of the world after every frame to FILE\n"
           "  --log                  keep log output on\n"
           "  --ads-debug            log what the ad services do\n"
           "  --ads-test-mode on|off use test ads (on by default)\n"
           "  --help                 show this help\n"
           "  --version              show the version\n";
}

ParsedOptions parse_options(const std::vector<std::string>& args) {
    ParsedOptions result;
    Options& o = result.options;
    // The helpers and parse_pref() all write to this one string, and the loop condition reads it.
    std::string& error = result.error;
    for (std::size_t i = 0; i < args.size() && error.empty(); ++i) {
        const std::string& flag = args[i];
        // Takes the argument after the flag and moves the index onto it, so the loop's own
        // increment then passes it. On failure the error is already set and the caller just does
        // nothing.
        auto value = [&](const char* what) -> std::optional<std::string> {
            // A flag in the value's place means the value was forgotten.
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
                error = flag + " needs " + what;
                return std::nullopt;
            }
            // A single dash gets through, so "--frames -5" is refused by the range check and not
            // as a forgotten value.
            return args[++i];
        };
        // Both bounds are included. The description serves both messages: "--scene 7" gives
        // --scene expects a build index from 0 to 2, got "7".
        auto int_value = [&](const char* what, int min, int max) -> std::optional<int> {
            auto v = value(what);
            if (!v) return std::nullopt;
            int n = 0;
            if (!parse_int(*v, n) || n < min || n > max) {
                error = flag + " expects " + what + ", got \"" + *v + "\"";
                return std::nullopt;
            }
            return n;
        };
        if (flag == "--headless") {
            o.headless = true;
        } else if (flag == "--window") {
            o.window = true;
        } else if (flag == "--fullscreen") {
            o.fullscreen = true;
        } else if (flag == "--stats") {
            o.stats = true;
        } else if (flag == "--unpaced") {
            o.unpaced = true;
        } else if (flag == "--no-occlusion") {
            o.no_occlusion = true;
        } else if (flag == "--data-dir") {
            if (auto v = value("a directory")) {
                // An empty path stands for the player's own data directory in Options, so an empty
                // argument has to be refused and not stored.
                if (v->empty()) error = "--data-dir needs a directory";
                o.data_dir = *v;
            }
        } else if (flag == "--scene") {
            if (auto n = int_value("a build index from 0 to 2", 0, 2)) o.scene = *n;
        } else if (flag == "--pref") {
            if (auto v = value("KEY=INT or KEY=text:VALUE")) {
                std::pair<std::string, Prefs::Value> pref;
                // Repeated --pref flags are all kept, in the order given, even for the same key.
                if (parse_pref(*v, pref, error)) o.preset_prefs.push_back(std::move(pref));
            }
        } else if (flag == "--memory-mb") {
            if (auto n = int_value("a memory size in MB (1 or more)", 1,
                                   std::numeric_limits<int>::max())) {
                o.memory_mb = *n;
            }
        } else if (flag == "--traffic-budget") {
            if (auto n = int_value("a car count from 0 to 500", 0, 500)) o.traffic_budget = *n;
        } else if (flag == "--pedestrians") {
            if (auto n = int_value("a pedestrian count from 0 to 500", 0, 500)) o.pedestrians = *n;
        } else if (flag == "--seed") {
            if (auto v = value("a number")) {
                // The seed is unsigned, so a minus sign makes the parse fail.
                if (!parse_int(*v, o.seed)) error = "--seed expects a number, got \"" + *v + "\"";
            }
        } else if (flag == "--frames") {
            if (auto n =
                    int_value("a frame count (0 or more)", 0, std::numeric_limits<int>::max())) {
                o.frames = *n;
            }
        } else if (flag == "--script") {
            if (auto v = value("a script file")) o.script = *v;
        } else if (flag == "--autoplay") {
            o.autoplay = true;
        } else if (flag == "--trace-hash") {
            if (auto v = value("a file")) o.trace_hash = *v;
        } else if (flag == "--log") {
            o.keep_log = true;
        } else if (flag == "--ads-debug") {
            o.ads_debug = true;
        } else if (flag == "--ads-test-mode") {
            if (auto v = value("on or off")) {
                if (*v == "on") {
                    o.ads_test_mode = true;
                } else if (*v == "off") {
                    o.ads_test_mode = false;
                } else {
                    error = "--ads-test-mode expects on or off, got \"" + *v + "\"";
                }
            }
        } else if (flag == "--help" || flag == "-h") {
            o.help = true;
        } else if (flag == "--version") {
            o.version = true;
        } else {
            error = "unknown option \"" + flag + "\" (see --help)";
        }
    }
    // The tests for an empty error keep the first message: with all three flags given, only the
    // --window conflict is reported.
    if (error.empty() && o.headless && o.window)
        error = "--headless and --window exclude each other";
    if (error.empty() && o.headless && o.fullscreen)
        error = "--headless and --fullscreen exclude each other";
    return result;
}

}  // namespace tg::app
