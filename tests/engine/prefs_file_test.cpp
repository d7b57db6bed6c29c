// The preference file: what is saved comes back, an unusable file is kept aside, one game per
// data directory, a failed save keeps the previous one, and a game killed mid-save always
// leaves a file that holds exactly one of its saves.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/prefs_file.h"
#include "engine/scratch_env.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace tg {
namespace {

namespace fs = std::filesystem;

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, so callers that
// care about the difference check for existence separately.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text(const fs::path& path, const std::string& text) {
    // Replaces the old contents. The unnamed stream closes at the end of the statement, so the
    // text is in the file when the next line opens it.
    std::ofstream(path, std::ios::binary) << text;
}

unsigned mode_of(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    // Drops the file type and keeps the permission bits. If stat fails, the zeroed struct gives 0,
    // which matches none of the expected modes.
    return info.st_mode & 07777;
}

std::vector<std::string> errors_in(const Log& log) {
    std::vector<std::string> errors;
    for (const LogLine& line : log.history()) {
        if (line.level == LogLevel::Error) errors.push_back(line.text);
    }
    return errors;
}

// Directory order is unspecified, so callers either expect a single file or sort what they read.
std::vector<fs::path> set_aside_files(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename().string().starts_with("prefs.json.corrupt-")) {
            found.push_back(entry.path());
        }
    }
    return found;
}

std::unique_ptr<PrefsFile> open_or_fail(const fs::path& dir, Log& log) {
    auto opened = PrefsFile::open(dir, log);
    // EXPECT is used because the ASSERT macros need a function that returns void. After a failure
    // the caller still gets whatever pointer came back, so it may have to check for null.
    EXPECT_EQ(opened.status, PrefsOpenStatus::Opened) << opened.message;
    return std::move(opened.file);
}

TEST(PrefsFile, SavedValuesComeBackExactlyInAPrivateFile) {
    ScratchDir scratch;
    // Neither directory level exists yet; opening has to create both.
    const fs::path dir = scratch.path() / "new" / "truckgame";
    Prefs prefs;
    prefs.set_int("Min", std::numeric_limits<std::int32_t>::min());
    prefs.set_int("Max", std::numeric_limits<std::int32_t>::max());
    prefs.set_int("Zero", 0);
    prefs.set_int("Score", -1);
    prefs.set_string("Name", "Şoför Ayşe 🚚 \"Big\" \\ Rig\n\ttab");
    prefs.set_string("Company", "");
    // The explicit lengths carry the NUL into the string: the key is 10 characters and the value
    // 3. Without them construction would stop at the NUL.
    prefs.set_string(std::string("Nul\0Inside", 10), std::string("a\0b", 3));
    prefs.set_string("Ключ", "значение");

    Log log;
    // With an empty umask nothing is masked off, so the modes 0700 and 0600 below must be asked
    // for by the code itself. The inner scope closes the file so that the directory can be opened
    // again.
    const mode_t old_umask = ::umask(0);
    {
        auto file = open_or_fail(dir, log);
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->flush(prefs));
    }
    ::umask(old_umask);
    EXPECT_EQ(mode_of(dir), 0700u);
    EXPECT_EQ(mode_of(dir / "prefs.json"), 0600u);
    EXPECT_FALSE(fs::exists(dir / "prefs.json.tmp"));

    auto file = open_or_fail(dir, log);
    Prefs loaded;
    // Loading replaces what the preferences held, so this key must be gone afterwards.
    loaded.set_int("Stale", 1);
    EXPECT_EQ(file->load(loaded), PrefsLoadOutcome::Loaded);
    EXPECT_EQ(loaded.entries(), prefs.entries());
    // Values that were just loaded count as unchanged and do not cause a save.
    EXPECT_FALSE(loaded.dirty());
    EXPECT_TRUE(errors_in(log).empty());
}

// Typed text may arrive with broken encoding; saving must neither crash nor lose the rest.
TEST(PrefsFile, TextThatIsNotUtf8IsSavedWithReplacementCharacters) {
    ScratchDir scratch;
    Log log;
    auto file = open_or_fail(scratch.path(), log);
    Prefs prefs;
    prefs.set_int("Score", 100);
    // The byte 0xfe occurs nowhere in UTF-8. The literal is split because the following "e" would
    // otherwise be read as part of the hex escape.
    prefs.set_string("Name",
                     "Ay\xfe"
                     "e");
    ASSERT_TRUE(file->flush(prefs));
    EXPECT_TRUE(log.contains("not valid UTF-8"));

    Prefs loaded;
    EXPECT_EQ(file->load(loaded), PrefsLoadOutcome::Loaded);
    // Just the broken byte becomes U+FFFD; the letters around it and the other key survive.
    EXPECT_EQ(loaded.get_string("Name"),
              "Ay\uFFFD"
              "e");
    EXPECT_EQ(loaded.get_int("Score"), 100);
}

TEST(PrefsFile, MissingFileIsAFreshInstall) {
    ScratchDir scratch;
    Log log;
    auto file = open_or_fail(scratch.path(), log);
    Prefs prefs;
    // A missing file is a normal first start, so it is told apart from an unusable one: no error
    // is logged and nothing is set aside.
    EXPECT_EQ(file->load(prefs), PrefsLoadOutcome::FreshInstall);
    EXPECT_TRUE(prefs.entries().empty());
    EXPECT_TRUE(errors_in(log).empty());
    EXPECT_TRUE(set_aside_files(scratch.path()).empty());
}

TEST(PrefsFile, UnusableFileIsKeptAsideAndTheGameStartsEmpty) {
    struct Corrupt {
        const char* what;
        std::string contents;
    };
    // Valid JSON whose top level is not an object is as unusable as broken text. The deeply nested
    // array must be turned down without using up the call stack, which a parser recursing once per
    // level could do.
    const std::vector<Corrupt> cases = {
        {"empty file", ""},
        {"not JSON", "Score=100"},
        {"cut off mid-save", R"({"Score": 100, "Na)"},
        {"an array", "[1, 2]"},
        {"a bare number", "100"},
        {"invalid UTF-8", "{\"Name\": \"\xff\xfe\"}"},
        {"an array nested 100,000 deep", std::string(100000, '[') + std::string(100000, ']')},
    };
    for (const Corrupt& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        const fs::path prefs_path = scratch.path() / "prefs.json";
        write_text(prefs_path, c.contents);

        Log log;
        auto file = open_or_fail(scratch.path(), log);
        Prefs prefs;
        prefs.set_int("Stale", 1);
        EXPECT_EQ(file->load(prefs), PrefsLoadOutcome::SetAside);
        EXPECT_TRUE(prefs.entries().empty());

        const auto kept = set_aside_files(scratch.path());
        // The file is moved, not copied: its bytes are intact under the new name and the old name
        // is free for the next save.
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(read_text(kept[0]), c.contents);
        EXPECT_FALSE(fs::exists(prefs_path));
        const auto errors = errors_in(log);
        // One error carries both paths, so the player can find the file that was kept.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(prefs_path.string()), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(kept[0].string()), std::string::npos) << errors[0];

        prefs.set_int("Score", 100);
        ASSERT_TRUE(file->flush(prefs));
        // The first object holds the data directory; opening it again before this reset would
        // report it as in use.
        file.reset();
        auto reopened = open_or_fail(scratch.path(), log);
        Prefs reloaded;
        EXPECT_EQ(reopened->load(reloaded), PrefsLoadOutcome::Loaded);
        EXPECT_EQ(reloaded.get_int("Score"), 100);
    }
}

// One odd value costs the player only that value: the good ones load, the file as it was is
// kept aside, one warning names what was dropped, and the next save leaves the odd value out.
TEST(PrefsFile, OddValuesAreDroppedAndTheRestIsKept) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    std::string big = "[";
    // 2 << 20 is 2,097,152 rounds of two bytes, so the text is 4 MB and a little more. That stays
    // under the 8 MB limit on the whole file, so the value is dropped on its own and the file is
    // not set aside as too large.
    for (int i = 0; i < (2 << 20); ++i) big += "1,";
    big += "1]";
    struct Odd {
        const char* what;
        std::string value;
        const char* named_as;
    };
    // The two range cases lie one step outside what 32 bits can hold. The 30-digit number does not
    // fit 64 bits either, and the warning describes it as a fraction or an exponent.
    const std::vector<Odd> cases = {
        {"a fraction", "1.5", "fraction"},
        {"a boolean", "true", "boolean"},
        {"null", "null", "null"},
        {"a nested object", R"({"coins": 1})", "object"},
        {"above the 32-bit range", "2147483648", "32-bit range"},
        {"below the 32-bit range", "-2147483649", "32-bit range"},
        {"beyond 64 bits", "123456789012345678901234567890", "fraction or an exponent"},
        {"an array nested 100,000 deep", deep, "array"},
        {"a 4 MB array", big, "array"},
    };
    for (const Odd& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        const fs::path prefs_path = scratch.path() / "prefs.json";
        // The odd value sits between good ones, so "Level" loads only if reading carries on
        // correctly after it.
        const std::string original =
            R"({"Coins": 250, "Name": "Ayşe", "Bad": )" + c.value + R"(, "Level": 3})";
        write_text(prefs_path, original);

        Log log;
        auto file = open_or_fail(scratch.path(), log);
        Prefs prefs;
        EXPECT_EQ(file->load(prefs), PrefsLoadOutcome::PartlyLoaded);
        EXPECT_EQ(prefs.get_int("Coins"), 250);
        EXPECT_EQ(prefs.get_int("Level"), 3);
        EXPECT_EQ(prefs.get_string("Name"), "Ayşe");
        EXPECT_FALSE(prefs.has_key("Bad"));

        ASSERT_EQ(log.history().size(), 1u);
        const std::string& warning = log.history().front().text;
        EXPECT_NE(warning.find("\"Bad\""), std::string::npos) << warning;
        EXPECT_NE(warning.find(c.named_as), std::string::npos) << warning;
        // The deep array has 200,000 characters and the big one over 4 million, so quoting either
        // would break this limit.
        EXPECT_LT(warning.size(), 1000u) << "the value itself stays out of the log";
        const auto kept = set_aside_files(scratch.path());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(read_text(kept[0]), original);

        // A partial load must leave the preferences dirty. Otherwise this call would write
        // nothing, and the reload below could not come back as Loaded with the odd value gone.
        ASSERT_TRUE(file->flush_if_dirty(prefs));
        Prefs reloaded;
        EXPECT_EQ(file->load(reloaded), PrefsLoadOutcome::Loaded);
        EXPECT_EQ(reloaded.entries(), prefs.entries());
    }
}

TEST(PrefsFile, BytesAfterANulAreNotLostSilently) {
    ScratchDir scratch;
    // The first object takes up offsets 0 to 11, which puts the NUL at 12. It is appended as a
    // character because a plain literal would end there.
    const std::string original = std::string(R"({"Coins": 7})") + '\0' + R"({"Coins": 9000})";
    write_text(scratch.path() / "prefs.json", original);
    Log log;
    auto file = open_or_fail(scratch.path(), log);
    Prefs prefs;
    // The text before the NUL is used, and the untouched original is kept because more data
    // follows it.
    EXPECT_EQ(file->load(prefs), PrefsLoadOutcome::PartlyLoaded);
    EXPECT_EQ(prefs.get_int("Coins"), 7);
    EXPECT_TRUE(log.contains("NUL byte at offset 12")) << log.history().front().text;
    const auto kept = set_aside_files(scratch.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(read_text(kept[0]), original);
}

// Whatever sits at the save's name, the game neither blocks, nor reads without end, nor
// writes through a link: the entry is moved aside and the game starts afresh.
TEST(PrefsFile, ASaveThatIsNoRegularFileIsMovedAsideWithoutBeingRead) {
    ScratchDir outside;
    // This file lives outside the data directory and must come through unchanged, though a link at
    // the save's name leads to it.
    const fs::path victim = outside.path() / "victim.json";
    write_text(victim, R"({"Coins": 1})");
    struct Special {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* reason;
    };
    // Opening a FIFO to read would normally wait for a writer, and /dev/zero never ends. The last
    // case uses the comma operator to write the file first and then pass its path on, to be
    // stretched to 9 MB, just over the limit.
    const std::vector<Special> cases = {
        {"a FIFO", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); }, "FIFO"},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "symbolic link"},
        {"a link to another file", [&](const fs::path& p) { fs::create_symlink(victim, p); },
         "symbolic link"},
        {"too large",
         [](const fs::path& p) { fs::resize_file((write_text(p, "{}"), p), 9u << 20); },
         "larger than the 8 MB"},
    };
    for (const Special& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        c.make(scratch.path() / "prefs.json");
        Log log;
        auto file = open_or_fail(scratch.path(), log);
        Prefs prefs;
        EXPECT_EQ(file->load(prefs), PrefsLoadOutcome::SetAside);
        const auto errors = errors_in(log);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
        prefs.set_int("Coins", 5);
        ASSERT_TRUE(file->flush(prefs));
        // The status is taken without following links, so a link still sitting there would fail
        // the check even if it led to a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(scratch.path() / "prefs.json")));
    }
    EXPECT_EQ(read_text(victim), R"({"Coins": 1})");
}

TEST(PrefsFile, ALinkedLockFileCreatesNothingAndIsRefused) {
    ScratchDir scratch;
    const fs::path target = scratch.path() / "elsewhere";
    const fs::path dir = scratch.path() / "data";
    fs::create_directory(dir);
    // The link's target does not exist. Creating the lock file through the link would make it
    // appear, which the last check rules out.
    fs::create_symlink(target, dir / "prefs.lock");
    Log log;
    auto opened = PrefsFile::open(dir, log);
    EXPECT_EQ(opened.status, PrefsOpenStatus::Failed);
    EXPECT_NE(opened.message.find("symbolic link"), std::string::npos) << opened.message;
    EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
}

TEST(PrefsFile, UnreadableFileIsKeptAsideToo) {
    ScratchDir scratch;
    fs::create_directory(scratch.path() / "prefs.json");  // reading a directory fails
    Log log;
    auto file = open_or_fail(scratch.path(), log);
    Prefs prefs;
    EXPECT_EQ(file->load(prefs), PrefsLoadOutcome::SetAside);
    EXPECT_EQ(set_aside_files(scratch.path()).size(), 1u);
    EXPECT_EQ(errors_in(log).size(), 1u);
    // With the directory moved out of the way, the name is free and saving works again.
    prefs.set_int("Score", 1);
    EXPECT_TRUE(file->flush(prefs));
}

TEST(PrefsFile, EachSetAsideFileGetsItsOwnName) {
    ScratchDir scratch;
    Log log;
    auto file = open_or_fail(scratch.path(), log);
    Prefs prefs;
    for (const char* contents : {"first broken", "second broken", "third broken"}) {
        write_text(scratch.path() / "prefs.json", contents);
        // The same open object loads three times, perhaps within one second, so names built from
        // the time alone could collide and one kept file replace another.
        EXPECT_EQ(file->load(prefs), PrefsLoadOutcome::SetAside);
    }
    std::vector<std::string> kept;
    for (const auto& path : set_aside_files(scratch.path())) kept.push_back(read_text(path));
    // Sorted because the directory may list the files in any order.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"first broken", "second broken", "third broken"}));
}

TEST(PrefsFile, OnlyOneGameAtATimeMayUseADataDirectory) {
    ScratchDir scratch;
    Log log;
    auto first = PrefsFile::open(scratch.path(), log);
    ASSERT_EQ(first.status, PrefsOpenStatus::Opened) << first.message;

    // Both opens come from one process, so the claim must belong to the open file object. A lock
    // owned by the process as a whole, such as a plain fcntl record lock, would not refuse here.
    auto second = PrefsFile::open(scratch.path(), log);
    EXPECT_EQ(second.status, PrefsOpenStatus::InUse);
    EXPECT_FALSE(second.file);
    EXPECT_NE(second.message.find(scratch.path().string()), std::string::npos) << second.message;

    // Giving up the file object frees the directory; no restart is needed.
    first.file.reset();
    auto third = PrefsFile::open(scratch.path(), log);
    EXPECT_EQ(third.status, PrefsOpenStatus::Opened) << third.message;
}

TEST(PrefsFile, ADataDirectoryThatIsAFileIsAnError) {
    ScratchDir scratch;
    const fs::path not_a_dir = scratch.path() / "file";
    write_text(not_a_dir, "x");
    Log log;
    auto opened = PrefsFile::open(not_a_dir, log);
    EXPECT_EQ(opened.status, PrefsOpenStatus::Failed);
    EXPECT_FALSE(opened.file);
    EXPECT_NE(opened.message.find(not_a_dir.string()), std::string::npos) << opened.message;
}

// Files may grow to at most `bytes` while it lives: writes past that fail as on a full disk.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // Going past the limit raises SIGXFSZ, which ends the process by default. It is ignored
        // before the limit is lowered, so that the write fails with an error instead.
        old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit is lowered, because an ordinary process may raise that again up to
        // the hard limit.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back before the handler, so at no point is the low limit in force with the
    // signal active.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, old_handler_);
    }

  private:
    rlimit saved_{};
    sighandler_t old_handler_;
};

TEST(PrefsFile, AFailedSaveKeepsThePreviousFileAndIsRetried) {
    ScratchDir scratch;
    const fs::path prefs_path = scratch.path() / "prefs.json";
    Log log;
    std::vector<std::string> printed;
    log.set_printer([&](const LogLine& line) { printed.push_back(line.text); });
    log.set_output_enabled(false);  // as the start-up scene leaves it
    auto file = open_or_fail(scratch.path(), log);
    Prefs prefs;
    prefs.set_int("Score", 100);
    ASSERT_TRUE(file->flush_if_dirty(prefs));
    const std::string previous = read_text(prefs_path);

    // 4096 characters cannot fit under the limit of 1024 bytes set below, so this save is bound to
    // fail.
    prefs.set_string("Name", std::string(4096, 'x'));
    {
        FileSizeLimit full_disk(1024);
        EXPECT_FALSE(file->flush_if_dirty(prefs));
        // The second attempt fails in the same way but must not log again, or a full disk would
        // bring a new error with every retry.
        EXPECT_FALSE(file->flush_if_dirty(prefs));
    }
    // A failed save leaves the preferences dirty, which is what makes the later call try again.
    EXPECT_TRUE(prefs.dirty());
    EXPECT_EQ(read_text(prefs_path), previous);
    EXPECT_FALSE(fs::exists(scratch.path() / "prefs.json.tmp"));
    const auto errors = errors_in(log);
    ASSERT_EQ(errors.size(), 1u) << "a repeated failure is reported once";
    EXPECT_NE(errors[0].find(prefs_path.string()), std::string::npos) << errors[0];
    EXPECT_EQ(printed, errors) << "the player hears of it with the log switched off";

    // The limit is gone now, so the pending change is written without a new set call.
    EXPECT_TRUE(file->flush_if_dirty(prefs));
    EXPECT_FALSE(prefs.dirty());
    Prefs reloaded;
    file->load(reloaded);
    EXPECT_EQ(reloaded.entries(), prefs.entries());
}

TEST(PrefsFile, FlushIfDirtyWritesOnlyAfterAChange) {
    ScratchDir scratch;
    const fs::path prefs_path = scratch.path() / "prefs.json";
    Log log;
    auto file = open_or_fail(scratch.path(), log);
    Prefs prefs;
    prefs.set_int("Level", 1);
    ASSERT_TRUE(file->flush_if_dirty(prefs));
    EXPECT_FALSE(prefs.dirty());

    // Deleting the file makes a needless write visible: if a flush of unchanged preferences wrote,
    // the file would be back. Having nothing to write still counts as success.
    fs::remove(prefs_path);
    EXPECT_TRUE(file->flush_if_dirty(prefs));
    EXPECT_FALSE(fs::exists(prefs_path));

    prefs.set_int("Level", 2);
    EXPECT_TRUE(file->flush_if_dirty(prefs));
    EXPECT_TRUE(fs::exists(prefs_path));
}

TEST(PrefsFile, DefaultDataDirectoryFollowsXdgDataHome) {
    struct Case {
        const char* xdg_data_home;
        const char* expected;
    };
    // Empty and relative values are treated like an unset variable and fall back to the directory
    // under HOME.
    for (const Case& c : {Case{"/data/xdg", "/data/xdg/truckgame"},
                          Case{nullptr, "/home/driver/.local/share/truckgame"},
                          Case{"", "/home/driver/.local/share/truckgame"},
                          Case{"relative/dir", "/home/driver/.local/share/truckgame"}}) {
        ScopedEnv home("HOME", "/home/driver");
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg_data_home);
        EXPECT_EQ(PrefsFile::default_data_dir(), fs::path(c.expected))
            << (c.xdg_data_home ? c.xdg_data_home : "(unset)");
    }
}

// --- A game killed while saving -------------------------------------------------------------

constexpr int kKeysPerSave = 40;

// Every key holds the same counter, so a file mixing two saves is caught.
void store_counter(Prefs& prefs, std::int32_t counter) {
    // Each round stores two keys, so 20 rounds make the 40 that a complete save must have.
    for (int i = 0; i < kKeysPerSave / 2; ++i) {
        prefs.set_int("Mode0Level" + std::to_string(i), counter);
        prefs.set_string("Text" + std::to_string(i), "save " + std::to_string(counter));
    }
}

std::optional<std::int32_t> counter_in(const Prefs& prefs) {
    // A file with missing or extra keys is rejected before the values are looked at.
    if (prefs.entries().size() != kKeysPerSave) return std::nullopt;
    const std::int32_t counter = prefs.get_int("Mode0Level0");
    Prefs expected;
    // One key gives the counter, and the whole save is rebuilt from it. A single entry from
    // another save makes the comparison fail.
    store_counter(expected, counter);
    if (expected.entries() != prefs.entries()) return std::nullopt;
    return counter;
}

// The child: saves counter after counter, acknowledging each finished save on `ack_fd`.
[[noreturn]] void keep_saving(const fs::path& dir, std::int32_t first, int ack_fd) {
    Log log;
    log.set_output_enabled(false);
    auto opened = PrefsFile::open(dir, log);
    // The child leaves by _exit so that it does not run the exit handlers inherited from the test
    // process. The codes 3, 4 and 5 tell the parent which step failed.
    if (opened.status != PrefsOpenStatus::Opened) ::_exit(3);
    Prefs prefs;
    for (std::int32_t counter = first;; ++counter) {
        store_counter(prefs, counter);
        if (!opened.file->flush(prefs)) ::_exit(4);
        // The counter is sent only after flush has succeeded, so each one the parent reads stands
        // for a finished save.
        if (::write(ack_fd, &counter, sizeof counter) != sizeof counter) ::_exit(5);
    }
}

bool read_ack(int fd, std::int32_t& counter) {
    // Returns false at the end of the pipe, which comes once no process holds its write end any
    // more.
    return ::read(fd, &counter, sizeof counter) == static_cast<ssize_t>(sizeof counter);
}

void spin_for(std::chrono::microseconds duration) {
    // Waits by polling the clock, since a sleep could overshoot by more than the few hundred
    // microseconds that matter here.
    const auto until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until) {
    }
}

TEST(PrefsFile, AGameKilledWhileSavingLeavesOneOfItsSaves) {
    constexpr int kRounds = 200;
    // The fixed seed repeats the same kill points in each run, but where the child stands when it
    // is killed still depends on the machine.
    constexpr std::uint32_t kSeed = 20240611;
    std::mt19937 random(kSeed);
    ScratchDir scratch;
    std::optional<std::int32_t> durable;  // what the file held after the previous round

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("seed " + std::to_string(kSeed) + ", round " + std::to_string(round));
        // Each round gets its own range: round 0 starts at 1 and round 3 at 3000001, so a counter
        // shows which round wrote it. The last range starts at 199000001, well within 32 bits.
        const std::int32_t first = round * 1000000 + 1;
        // The kill comes after 0 to 3 finished saves plus up to 1499 microseconds, which spreads
        // it over start-up, writing and the gaps between.
        const int acks_before_kill = static_cast<int>(random() % 4);
        const auto extra = std::chrono::microseconds(random() % 1500);

        int ack[2];
        ASSERT_EQ(::pipe2(ack, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ack[0]);
            // Does not return, so the child never goes on into the parent's part of the test.
            keep_saving(scratch.path(), first, ack[1]);
        }
        ::close(ack[1]);

        // The parent has closed its own copy of the write end by now. If it kept it, the draining
        // loop below would wait forever once the child is dead.
        std::optional<std::int32_t> acked;
        std::int32_t counter = 0;
        for (int i = 0; i < acks_before_kill && read_ack(ack[0], counter); ++i) acked = counter;
        spin_for(extra);
        ::kill(child, SIGKILL);
        // Waiting for the child ends with its descriptors closed, so the directory is free to open
        // again. The pipe still holds counters sent before the kill, and these are read
        // afterwards.
        int status = 0;
        ::waitpid(child, &status, 0);
        while (read_ack(ack[0], counter)) acked = counter;
        ::close(ack[0]);
        // A child that ended with an exit code had a failed open, save or write, and the round
        // would prove nothing about being killed.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the saving child stopped by itself, status " << status;

        // The save after the last acknowledged one may or may not have reached the file. If
        // 2000003 was the last one read, the file must hold 2000003 or 2000004; with none read, it
        // holds either this round's first save or what the previous round left.
        const std::int32_t in_flight = acked ? *acked + 1 : first;
        const std::optional<std::int32_t> last_done = acked ? acked : durable;

        Log log;
        auto file = open_or_fail(scratch.path(), log);
        ASSERT_TRUE(file);
        Prefs loaded;
        const PrefsLoadOutcome outcome = file->load(loaded);
        ASSERT_TRUE(errors_in(log).empty()) << errors_in(log)[0];
        if (outcome == PrefsLoadOutcome::FreshInstall) {
            // No file at all is acceptable only while no save has ever been finished.
            ASSERT_FALSE(last_done) << "a finished save was lost";
            continue;
        }
        ASSERT_EQ(outcome, PrefsLoadOutcome::Loaded);
        const auto found = counter_in(loaded);
        ASSERT_TRUE(found) << "the file mixes saves";
        ASSERT_TRUE(*found == in_flight || (last_done && *found == *last_done))
            << "found save " << *found << ", last finished "
            << (last_done ? std::to_string(*last_done) : "none") << ", in flight " << in_flight;
        // The save found may be the one in flight. From here on it counts as durable, and the next
        // round must not fall back behind it.
        durable = found;
    }
    // Not one of the kills may have left a file that loading had to set aside.
    EXPECT_TRUE(set_aside_files(scratch.path()).empty());
}

}  // namespace
}  // namespace tg
