// The save file: whatever prefs.json holds, loading keeps what it can, and what it kept saves
// and loads back exactly.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/prefs_file.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace {

// Writes the input as the save file in a scratch directory, loads it, saves the result and loads
// that again, trapping if a stage fails or the two stores differ. The directory is created on the
// first call and shared by all later inputs of the process.
const std::filesystem::path& scratch_dir() {
    static const std::filesystem::path dir = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "prefs-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) __builtin_trap();
        return std::filesystem::path(pattern);
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    const fs::path& dir = scratch_dir();
    // Clears whatever the previous input left behind, so that each result depends on the current
    // bytes alone.
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before open looks at the file.
    std::ofstream(dir / tg::PrefsFile::kFileName, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    tg::Log log;
    log.set_output_enabled(false);
    auto opened = tg::PrefsFile::open(dir, log);
    if (!opened.file) __builtin_trap();
    tg::Prefs prefs;
    opened.file->load(prefs);
    for (const tg::LogLine& line : log.history()) {
        if (line.text.size() > 4096) __builtin_trap();  // a message copies no hostile value
    }
    if (!opened.file->flush(prefs)) __builtin_trap();
    tg::Prefs again;
    if (opened.file->load(again) != tg::PrefsLoadOutcome::Loaded) __builtin_trap();
    if (again.entries() != prefs.entries()) __builtin_trap();
    return 0;
}
