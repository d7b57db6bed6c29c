// One end-of-frame save of a well-used store: 200 keys, half integers and half texts, written
// to a temporary file, synced, renamed over the old one and the directory synced.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "engine/prefs_file.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace {

namespace fs = std::filesystem;

void fill_store(tg::Prefs& prefs) {
    for (int i = 0; i < 100; ++i) {
        prefs.set_int("Mode" + std::to_string(i % 4) + "Level" + std::to_string(i), i * 7919);
        prefs.set_string("Text" + std::to_string(i), "Driver name number " + std::to_string(i));
    }
}

void BM_FlushPrefs200Keys(benchmark::State& state) {
    std::string pattern = (fs::temp_directory_path() / "truckgame-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        state.SkipWithError("cannot create a temporary directory");
        return;
    }
    const fs::path dir = pattern;
    {
        tg::Log log;
        auto opened = tg::PrefsFile::open(dir, log);
        if (opened.status != tg::PrefsOpenStatus::Opened) {
            state.SkipWithError(opened.message.c_str());
        } else {
            tg::Prefs prefs;
            fill_store(prefs);
            int counter = 0;
            for (auto _ : state) {
                prefs.set_int("Mode0Level0", ++counter);  // a frame that changed one value
                if (!opened.file->flush(prefs)) {
                    state.SkipWithError("flush failed");
                    break;
                }
            }
        }
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}
BENCHMARK(BM_FlushPrefs200Keys)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
