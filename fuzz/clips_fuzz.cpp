// The audio clip manifest: any text gives clips with plain file names and sane lengths, or
// one error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/audio/clip_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tg::ClipManifest manifest = tg::parse_clip_manifest(text);
    for (const auto& [name, clip] : manifest.clips) {
        if (clip.file.find('/') != std::string::npos) __builtin_trap();
        if (!(clip.length >= 0 && clip.length <= tg::kMaxClipSeconds)) __builtin_trap();
    }
    return 0;
}
