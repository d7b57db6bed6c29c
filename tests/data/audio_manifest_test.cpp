// The generated sound clips under data/audio and their manifest, clips.json: every sound the
// game plays has a clip, and every clip is a real audio file of the length the manifest gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data_dir.h"

namespace tg::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kDataDir = tg::data_dir();
const fs::path kAudioDir = kDataDir / "audio";

json read_json(const fs::path& path) {
    std::ifstream in(path);
    json parsed = json::parse(in, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_discarded()) return parsed;
    ADD_FAILURE() << path << " is missing or not JSON";
    return json::object();
}

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint64_t little_endian(std::string_view bytes, std::size_t at, int width) {
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// Ogg Vorbis: the sample rate from the identification header on the first page, the sample
// count from the granule position of the last page (the one flagged end of stream).
std::optional<double> ogg_vorbis_length(std::string_view file) {
    constexpr std::size_t kPageHeader = 27;
    if (file.size() < kPageHeader || file.substr(0, 4) != "OggS") return std::nullopt;
    const std::size_t packet = kPageHeader + static_cast<unsigned char>(file[26]);
    if (file.size() < packet + 16 || file.substr(packet, 7) != "\x01vorbis") return std::nullopt;
    const auto rate = little_endian(file, packet + 12, 4);
    for (std::size_t at = file.rfind("OggS"); at != std::string_view::npos && at > 0;
         at = file.rfind("OggS", at - 1)) {
        if (at + kPageHeader > file.size()) continue;
        const bool end_of_stream = (static_cast<unsigned char>(file[at + 5]) & 0x04) != 0;
        if (end_of_stream && rate > 0)
            return static_cast<double>(little_endian(file, at + 6, 8)) / static_cast<double>(rate);
    }
    return std::nullopt;
}

// RIFF WAV: the data chunk's bytes (those actually present) over the format's byte rate.
std::optional<double> wav_length(std::string_view file) {
    if (file.size() < 12 || file.substr(0, 4) != "RIFF" || file.substr(8, 4) != "WAVE")
        return std::nullopt;
    std::uint64_t byte_rate = 0;
    for (std::size_t at = 12; at + 8 <= file.size();) {
        const auto id = file.substr(at, 4);
        const auto size = little_endian(file, at + 4, 4);
        if (id == "fmt " && at + 20 <= file.size()) byte_rate = little_endian(file, at + 16, 4);
        if (id == "data" && byte_rate > 0) {
            const auto present = std::min<std::uint64_t>(size, file.size() - at - 8);
            return static_cast<double>(present) / static_cast<double>(byte_rate);
        }
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

std::optional<double> audio_file_length(const fs::path& path) {
    const std::string bytes = read_bytes(path);
    if (auto length = ogg_vorbis_length(bytes)) return length;
    return wav_length(bytes);
}

class AudioManifest : public ::testing::Test {
  protected:
    json manifest = read_json(kAudioDir / "clips.json");
    json clips = manifest.value("clips", json::object());
};

TEST_F(AudioManifest, HasAClipForEverySoundNameAndDirectionPrompt) {
    // The audio manager's play names (the global listener has no clip) and the seven prompts.
    const char* const kNames[] = {
        "Click",     "Horn",      "AngryVO",     "WrongDirection", "Rain",
        "Day",       "Thunder",   "EngineStart", "Indicator",      "BGM",
        "BGMM",      "ErrorBeep", "ShutterUp",   "Applause",       "DriveSafe",
        "ExitLeft",  "ExitRight", "KeepRight",   "LetsGetStarted", "TurnLeft",
        "TurnRight",
    };
    ASSERT_TRUE(clips.is_object());
    for (const char* name : kNames) EXPECT_TRUE(clips.contains(name)) << name;
}

TEST_F(AudioManifest, EveryClipIsAnAudioFileOfTheListedLength) {
    ASSERT_TRUE(clips.is_object());
    ASSERT_FALSE(clips.empty());
    for (const auto& [name, clip] : clips.items()) {
        SCOPED_TRACE(name);
        const fs::path file = kAudioDir / clip.value("file", "");
        const double listed = clip.value("length", 0.0);
        EXPECT_GT(listed, 0.0);
        const auto measured = fs::is_regular_file(file) ? audio_file_length(file) : std::nullopt;
        if (!measured) {
            ADD_FAILURE() << file << " is missing or has no readable Ogg Vorbis or WAV length";
            continue;
        }
        EXPECT_NEAR(*measured, listed, 0.001);
    }
}

TEST_F(AudioManifest, RandomPickListsAndLevelInstructionsNameListedClips) {
    std::vector<std::string> referenced;
    for (const char* list : {"HornClip", "audioClips", "BGM2"}) {
        const json& entries = manifest["lists"][list];
        EXPECT_FALSE(entries.empty()) << list;
        for (const auto& entry : entries) referenced.push_back(entry.get<std::string>());
    }
    // One spoken instruction per level index that the level selection offers (0 to 4).
    const json levels = read_json(kDataDir / "levels" / "instructions.json")["instructions"];
    ASSERT_EQ(levels.size(), 5u);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        EXPECT_EQ(levels[i].value("level", -1), static_cast<int>(i));
        EXPECT_FALSE(levels[i].value("text", "").empty()) << "level " << i;
        referenced.push_back(levels[i].value("clip", ""));
    }
    for (const auto& name : referenced) EXPECT_TRUE(clips.contains(name)) << name;
}

}  // namespace
}  // namespace tg::test
