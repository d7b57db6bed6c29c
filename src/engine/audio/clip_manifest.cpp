/*
 * Turns the manifest's JSON text into a map of checked entries. The result is all or nothing: one
 * bad clip empties the map and fills error. Problems met while parsing are thrown and caught
 * inside parse_clip_manifest, so callers look at error.
 */
#include "engine/audio/clip_manifest.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/file_io.h"

namespace tg {

namespace {

// A clip names a file beside the manifest, never a path that leads elsewhere.
bool plain_file_name(const std::string& name) {
    // "horn.wav" passes and "sub/horn.wav" does not. A NUL byte is refused because system calls
    // would end the path there.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

ClipManifest parse_clip_manifest(std::string_view json_text) {
    ClipManifest manifest;
    try {
        const nlohmann::json json = nlohmann::json::parse(json_text);
        // at and get throw on a missing key or a wrong type, so these cases reach the same handler
        // as the checks below.
        const auto& clips = json.at("clips");
        if (!clips.is_object() || clips.size() > kMaxManifestClips) {
            throw std::runtime_error("\"clips\" must be an object of at most " +
                                     std::to_string(kMaxManifestClips) + " clips");
        }
        for (const auto& [name, clip] : clips.items()) {
            ClipManifestEntry entry{clip.at("file").get<std::string>(),
                                    clip.at("length").get<double>()};
            if (!plain_file_name(entry.file)) {
                throw std::runtime_error("clip \"" + name + "\": \"file\" must be a file name");
            }
            // Both limits are allowed, and the negated form would refuse NaN as well.
            if (!(entry.length >= 0 && entry.length <= kMaxClipSeconds)) {
                throw std::runtime_error("clip \"" + name +
                                         "\": \"length\" must be a number from 0 to 3600");
            }
            manifest.clips.emplace(name, std::move(entry));
        }
    } catch (const std::exception& e) {
        // Entries already read are given up: two good clips followed by one of length 4000 give an
        // empty map and the message.
        return {{}, e.what()};
    }
    return manifest;
}

ClipManifest load_clip_manifest(const std::filesystem::path& file) {
    std::string text;
    std::string error;
    switch (read_content_file_following_links(file, kMaxManifestBytes, text, error)) {
        case FileReadStatus::Missing:
            return {};
        case FileReadStatus::Failed:
            return {{}, error};
        case FileReadStatus::Read:
            break;
    }
    return parse_clip_manifest(text);
}

}  // namespace tg
