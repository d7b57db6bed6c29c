#pragma once
// Command-line flags of the game.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/prefs.h"

namespace tg::app {

struct Options {
    bool headless = false;
    bool window = false;
    bool fullscreen = false;
    bool stats = false;              // frame times and peak memory printed at exit (windowed)
    bool no_occlusion = false;       // draw what the buildings hide too (windowed, to compare)
    bool unpaced = false;            // frames drawn as fast as they come (windowed, for measuring)
    std::filesystem::path data_dir;  // empty: the player's data directory
    std::optional<int> scene;
    std::vector<std::pair<std::string, Prefs::Value>> preset_prefs;
    std::optional<int> memory_mb;
    std::optional<int> traffic_budget;  // benchmarks: the most traffic cars at once
    std::optional<int> pedestrians;     // benchmarks: the most pedestrians at once
    std::uint64_t seed = 1;
    bool keep_log = false;
    std::optional<int> frames;
    std::optional<std::filesystem::path> script;
    bool autoplay = false;
    std::optional<std::filesystem::path> trace_hash;  // one hash of the world per frame
    bool ads_debug = false;
    bool ads_test_mode = true;
    bool help = false;
    bool version = false;
};

struct ParsedOptions {
    Options options;
    std::string error;  // empty when the command line was understood
};

ParsedOptions parse_options(const std::vector<std::string>& args);
const char* usage();

}  // namespace tg::app
