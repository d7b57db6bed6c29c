// Every file the game reads or writes, broken in each way a disk, a crash or a curious player
// can break it: the game gives one clear error naming the file (or, where the fault is
// harmless, simply works), keeps a safe state and loses nothing of the player's.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "content/data/ads_config.h"
#include "content/data/instructions.h"
#include "content/data/levels.h"
#include "content/data/trucks.h"
#include "engine/audio/clip_manifest.h"
#include "engine/install.h"
#include "engine/prefs_file.h"
#include "engine/scratch_env.h"
#include "engine/window/mixer_audio.h"
#include "platform/audio.h"
#include "platform/data_dir.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace tg::test {
namespace {

namespace fs = std::filesystem;

// The values double as indexes. The test casts 0 to kFaults - 1 to Fault, and the same number
// picks the entry in kFaultNames and the letter in FileUnderTest::expected, so a new fault needs
// the same position in all three. In "WEEEEEEEE", letter 0 is Missing, which works, and letter 8
// is Symlink, which must give an error.
enum Fault { Missing, Empty, Truncated, Junk, WrongTypes, Huge, Directory, Fifo, Symlink };
const char* const kFaultNames[] = {"missing", "empty",       "truncated", "junk",     "wrong types",
                                   "huge",    "a directory", "a FIFO",    "a symlink"};
constexpr int kFaults = 9;

// A file that cannot be opened comes back as an empty string, the same as an empty file.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Puts the fault at `path`, whose good contents are `good`.
void make_fault(const fs::path& path, Fault fault, const std::string& good) {
    switch (fault) {
        case Missing:
            break;
        case Empty:
            write_text(path, "");
            break;
        case Truncated:
            // Half of the consent answer, 21 bytes, is the 10 bytes {"status": so the JSON stops
            // before its value. Where the good contents are empty, as for prefs.lock, this equals
            // the Empty fault.
            write_text(path, good.substr(0, good.size() / 2));
            break;
        case Junk: {
            static const char kJunk[] = "\x00\xff{{[ not a file \x01";
            // The length is passed because the text starts with a zero byte, at which a plain C
            // string would end, leaving an empty file. The 1 taken off is the terminator that
            // sizeof counts.
            write_text(path, std::string(kJunk, sizeof kJunk - 1));
            break;
        }
        case WrongTypes:
            // This parses as JSON, so it gets past the syntax check and tests what a loader does
            // with an array at the top and known keys of the wrong type.
            write_text(path, R"([{"levels": "many", "trucks": 5, "clips": [], "status": 7}])");
            break;
        case Huge:
            write_text(path, good);
            // The good contents stay at the front and the file grows to 40 MiB, the added part
            // reading as zeros.
            fs::resize_file(path, 40u << 20);  // sparse: costs no disk
            break;
        case Directory:
            fs::create_directory(path);
            break;
        // Opening a FIFO for reading normally blocks until a writer appears, and none does here,
        // so a reader that opens it like a plain file hangs the test.
        case Fifo:
            ::mkfifo(path.c_str(), 0600);
            break;
        case Symlink:
            // The link leads to a device that yields zeros without end, so reading through it to
            // the end of the file would not finish.
            fs::create_symlink("/dev/zero", path);
            break;
    }
}

// What reading the file gave: the error or warnings it logged or returned ("" when none).
using Reader = std::function<std::string(const fs::path& file)>;

struct FileUnderTest {
    const char* name;
    std::string good;
    Reader read;
    // One letter per fault, in the order above: E an error naming the file, W it works.
    const char* expected;
};

std::string logged(const Log& log) {
    std::string all;
    for (const LogLine& line : log.history()) {
        // Debug lines are skipped, so they do not count as a message in a case that expects
        // silence; a line at another level does.
        if (line.level != LogLevel::Debug) all += line.text + "\n";
    }
    return all;
}

// PrefsFile takes the directory and finds the file itself, so the name in the table must be the
// one the engine uses. A refusal to open returns its message; otherwise the result is what loading
// and saving logged.
std::string read_prefs(const fs::path& file) {
    Log log;
    auto opened = PrefsFile::open(file.parent_path(), log);
    if (!opened.file) return opened.message;
    Prefs prefs;
    opened.file->load(prefs);
    prefs.set_int("Score", 5);  // the game can save again afterwards
    // The returned text is not empty, so a missing prefs.json, expected to work, also has to allow
    // a save.
    if (!opened.file->flush(prefs)) return "no save after the fault: " + logged(log);
    return logged(log);
}

// Opening is enough here, as the lock is dealt with before any preferences are loaded. The
// expected letters accept whatever a regular file holds and refuse a directory, a FIFO or a link.
std::string read_lock(const fs::path& file) {
    Log log;
    auto opened = PrefsFile::open(file.parent_path(), log);
    return opened.file ? logged(log) : opened.message;
}

// Installing the engine is what reads the stored answer, so no consent call follows. The log
// output is off, yet its history still holds the lines that logged() collects.
std::string read_consent(const fs::path& file) {
    World world;
    world.log().set_output_enabled(false);
    sdk::SdkSetup setup;
    setup.data_dir = file.parent_path();
    install_engine(world, setup);
    return logged(world.log());
}

std::string read_analytics(const fs::path& file) {
    World world;
    world.log().set_output_enabled(false);
    sdk::SdkSetup setup;
    setup.data_dir = file.parent_path();
    auto sims = install_engine(world, setup);
    // An event is logged so that the engine has something to append; the old contents are not
    // judged, which is why the faults of content expect silence.
    sims.analytics.log_event("level_start");
    return logged(world.log());
}

std::string read_font(const fs::path& file) {
    std::string error;
    return Font::load(file, error) ? "" : error;
}

// A clip the manifest names, played by the mixer on SDL's dummy device (as on a machine
// without speakers).
std::string read_clip(const fs::path& file) {
    // Set before the mixer opens, since SDL picks its driver when audio starts.
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    write_text(
        file.parent_path() / "clips.json",
        R"({"clips": {"Click": {"file": ")" + file.filename().string() + R"(", "length": 0.2}}})");
    std::string error;
    auto mixer = gl::MixerAudio::open(file.parent_path(), &error);
    if (!mixer) return "no audio device for " + file.filename().string() + ": " + error;
    World world;
    world.log().set_output_enabled(false);
    auto& source = world.create_object("Speaker").add_component<AudioSource>();
    // The name must match the "Click" key of the manifest written above, which leads the mixer to
    // the damaged file.
    source.set_clip(AudioSystem::of(world).clip("Click", 0.2));
    world.step();
    source.play();
    world.step();
    // The log is read after this call, the one that hands the mixer a world with the clip playing.
    mixer->update(world);
    return logged(world.log());
}

std::vector<FileUnderTest> files_under_test() {
    const fs::path data = data_dir();
    return {
        {"prefs.json", R"({"Score": 100, "Name": "Ayşe"})", read_prefs, "WEEEEEEEE"},
        {"prefs.lock", "", read_lock, "WWWWWWEEE"},
        {"consent.json", R"({"status":"Obtained"})", read_consent, "WEEEEEEEE"},
        {"analytics.jsonl", "{\"sdk\":\"analytics\"}\n", read_analytics, "WWWWWWEEE"},
        {"levels.json", read_text(data / "levels" / "levels.json"),
         [](const fs::path& f) { return content::load_levels(f).error; }, "EEEEEEEEE"},
        {"trucks.json", read_text(data / "trucks.json"),
         [](const fs::path& f) { return content::load_trucks(f).error; }, "EEEEEEEEE"},
        {"ads.json", read_text(data / "ads.json"),
         [](const fs::path& f) {
             auto error = content::load_ads_config(f).error;
             return error.empty() ? error : f.string() + ": " + error;
         },
         "EEEEEEEEE"},
        {"instructions.json", read_text(data / "levels" / "instructions.json"),
         [](const fs::path& f) { return content::load_instructions(f).error; }, "EEEEEEEEE"},
        {"clips.json", read_text(data / "audio" / "clips.json"),
         [](const fs::path& f) {
             // An empty error must stay empty: a missing clips.json is expected to work, and a
             // bare path would count as a message.
             auto error = load_clip_manifest(f).error;
             return error.empty() ? error : f.string() + ": " + error;
         },
         "WEEEEEEEE"},
        {"DejaVuSans.ttf", read_text(data / "fonts" / "DejaVuSans.ttf"), read_font, "EEEEEEEEE"},
        {"click.ogg", read_text(data / "audio" / "click.ogg"), read_clip, "EEEEEEEEE"},
    };
}

TEST(FileFaultMatrix, EachFileInEachFaultGivesOneClearErrorAndLosesNothing) {
    ScratchDir outside;
    for (const FileUnderTest& f : files_under_test()) {
        // An assertion, not an expectation, because the loop below indexes the string up to
        // kFaults - 1.
        ASSERT_EQ(std::string(f.expected).size(), std::size_t{kFaults}) << f.name;
        for (int i = 0; i < kFaults; ++i) {
            const Fault fault = static_cast<Fault>(i);
            SCOPED_TRACE(std::string(f.name) + " " + kFaultNames[i]);
            // A new directory for each fault keeps files set aside or written in one case out of
            // the next.
            ScratchDir dir;
            const fs::path path = dir.path() / f.name;
            make_fault(path, fault, f.good);
            const std::string said = f.read(path);
            if (f.expected[i] == 'W') {
                EXPECT_EQ(said, "") << "a harmless fault needs no message";
                continue;
            }
            EXPECT_NE(said.find(f.name), std::string::npos)
                << "the message names the file: " << said;
            // The limit catches a message that repeats the contents of the file, which for the
            // huge one would be megabytes.
            EXPECT_LT(said.size(), 2000u) << said;
            if (std::string(f.name) == "prefs.json" && fault != Missing) {
                // The broken save is moved aside, not deleted, and the game saves afresh.
                bool kept = false;
                // Only the start of the name is compared, as the rest is chosen when the file is
                // set aside.
                for (const auto& e : fs::directory_iterator(dir.path())) {
                    kept = kept || e.path().filename().string().starts_with("prefs.json.corrupt-");
                }
                EXPECT_TRUE(kept);
                // symlink_status looks at the path itself, so a link left in place fails even if
                // its target were a regular file.
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
            }
        }
    }
}

}  // namespace
}  // namespace tg::test
