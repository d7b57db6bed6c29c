#pragma once
// data/audio/clips.json: each clip's file in data/audio and its length in seconds.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace tg {

struct ClipManifestEntry {
    std::string file;  // a plain file name in data/audio
    double length = 0;
};

struct ClipManifest {
    std::map<std::string, ClipManifestEntry, std::less<>> clips;
    std::string error;  // empty when the text was read
};

inline constexpr std::size_t kMaxManifestClips = 1000;
inline constexpr double kMaxClipSeconds = 3600;

inline constexpr std::size_t kMaxManifestBytes = 1u << 20;

ClipManifest parse_clip_manifest(std::string_view json_text);
// Reads FILE; a missing file is an empty manifest without an error (no generated audio).
ClipManifest load_clip_manifest(const std::filesystem::path& file);

}  // namespace tg
