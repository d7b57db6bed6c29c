#pragma once
// Scenario scripts: one command a line, checked in full before anything runs.
//
// A line whose first word starts with '#', or a '#' after a space outside quotes, starts a
// comment. A word or a text may be written in double quotes (with \" and \\) to hold spaces,
// a '#' or nothing at all. Paths are object names joined by '/', each name matching a
// descendant at any depth of the previous match.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/prefs.h"

namespace tg::app {

enum class Verb {
    Frames,                 // frames N
    Wait,                   // wait S
    WaitActive,             // wait-until active PATH S  (flag: true) / inactive (flag: false)
    WaitAdsIdle,            // wait-until ads-idle S
    Press,                  // press PATH
    Type,                   // type PATH TEXT
    Drag,                   // drag PATH DX DY
    Key,                    // key NAME down|up
    Autopilot,              // autopilot on|off
    Teleport,               // teleport PATH
    AppState,               // app background|foreground  (flag: background)
    AdFault,                // ad FAULT
    ExpectPref,             // expect pref KEY VALUE
    ExpectActive,           // expect active|inactive PATH  (flag: active)
    ExpectText,             // expect text PATH TEXT
    ExpectSprite,           // expect sprite PATH NAME
    ExpectScene,            // expect scene N
    ExpectTimescale,        // expect timescale V
    ExpectSound,            // expect sound NAME
    ExpectLog,              // expect log TEXT
    ExpectAd,               // expect ad FORMAT shown
    ExpectAdCallbacksOnce,  // expect ad callbacks-once
    Screenshot,             // screenshot FILE
    Dump,                   // dump prefs|tree|log
};

struct Command {
    int line = 0;
    Verb verb = Verb::Frames;
    std::string path;    // PATH, or KEY / NAME / FORMAT / FILE / what to dump
    std::string text;    // TEXT, NAME of a sprite or sound, FAULT
    double number = 0;   // N, S, V, DX
    double number2 = 0;  // DY
    bool flag = false;
    std::optional<Prefs::Value> pref;  // expect pref: empty means absent
};

struct Script {
    std::string file;  // as given, for messages
    std::vector<Command> commands;
};

struct ParsedScript {
    Script script;
    std::string error;  // "FILE:LINE: ..." when a line is not understood
};

// A script is typed by hand; anything near this size is not one.
inline constexpr std::size_t kMaxScriptBytes = 16u << 20;

ParsedScript parse_script(std::string_view text, std::string file);
ParsedScript load_script(const std::filesystem::path& file);

// Splits a path into its names; empty names are refused (an empty result).
std::vector<std::string> split_path(std::string_view path);

}  // namespace tg::app
