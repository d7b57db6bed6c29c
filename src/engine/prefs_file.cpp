/*
 * Loads and saves the preference store as JSON inside a data directory that open() creates, opens
 * and locks, in that order. load() reads the file as parser events: an unusable file is renamed
 * aside, while one with some bad values is copied aside and its good values are used. Saving goes
 * from flush_if_dirty() through serialize() to an atomic write, and a failure leaves the store
 * dirty so that the next call tries again. Files are reached through the held directory
 * descriptor, so they do not depend on the working directory.
 */
#include "engine/prefs_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "engine/saved_storage.h"
#include "platform/file_io.h"
#include "platform/log.h"

namespace tg {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Entries = std::map<std::string, Prefs::Value, std::less<>>;

namespace {

std::string errno_text(int error) {
    return std::strerror(error);
}

// Makes a new directory entry in `parent` survive a power cut.
void sync_directory(const fs::path& parent) {
    // An empty parent means a one-part relative path, whose entry lives in the working directory.
    // Failure is ignored: the new directory is usable anyway, only its durability is not assured.
    const int fd =
        ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Creates `dir` and any missing parents with mode 0700. Returns 0 or an errno value.
int make_directories(const fs::path& dir) {
    const fs::path parent = dir.parent_path();
    auto make = [&]() {
        if (::mkdir(dir.c_str(), 0700) == 0) {
            sync_directory(parent);
            return 0;
        }
        // An existing name counts as success even if it is a plain file; open() finds that out
        // when it opens the path with O_DIRECTORY.
        return errno == EEXIST ? 0 : errno;
    };
    const int error = make();
    // Tries the deepest directory first and climbs only when a parent is missing. For a/b/c with
    // only a present, c fails, b is made, then c is made on the second try. The root is its own
    // parent, which ends the climb.
    if (error != ENOENT || parent.empty() || parent == dir) return error;
    if (int parent_error = make_directories(parent)) return parent_error;
    return make();
}

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    // A second call on the same variable then does nothing, instead of closing a number that may
    // have been reused.
    fd = -1;
}

constexpr std::size_t kShownKeyLength = 60;
constexpr std::size_t kShownKeys = 8;
constexpr std::size_t kShownReasonLength = 200;

// A key as it appears in a message: quoted, cut short, with anything unprintable escaped.
std::string quoted(const std::string& key) {
    std::string shown = key.size() > kShownKeyLength ? key.substr(0, kShownKeyLength) : key;
    // The cut counts bytes and may split a multi-byte character; the replace handler turns the
    // remains into U+FFFD where the default one would throw.
    std::string text = Json(shown).dump(-1, ' ', false, Json::error_handler_t::replace);
    if (shown.size() < key.size()) text += "...";
    return text;
}

std::string cut_short(std::string text) {
    if (text.size() > kShownReasonLength) {
        text.resize(kShownReasonLength);
        text += "...";
    }
    return text;
}

// The file's top-level object read as a stream of events, so that no value is ever built as a
// tree: a hostile file nested a million levels deep costs a counter, not the stack. Integers in
// the 32-bit range and texts become entries; every other value is named in `rejected`.
class EntriesReader final : public nlohmann::json_sax<Json> {
  public:
    // A key is in at most one of these two maps: keep() and reject() each erase it from the other.
    Entries entries;
    std::map<std::string, std::string> rejected;  // key -> what its value is
    std::string fatal;                            // the whole file is unusable

    bool null() override { return scalar("null"); }
    bool boolean(bool) override { return scalar("a boolean"); }
    // The parser sends negative integers here and the others to number_unsigned(), so 2147483648
    // is refused there and -2147483649 here.
    bool number_integer(number_integer_t value) override {
        if (value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max()) {
            return scalar("an integer outside the 32-bit range");
        }
        return keep(static_cast<std::int32_t>(value));
    }
    bool number_unsigned(number_unsigned_t value) override {
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
            return scalar("an integer outside the 32-bit range");
        }
        return keep(static_cast<std::int32_t>(value));
    }
    bool number_float(number_float_t, const string_t&) override {
        return scalar("a number with a fraction or an exponent");
    }
    bool string(string_t& value) override { return keep(std::move(value)); }
    bool binary(binary_t&) override { return scalar("binary data"); }
    bool start_object(std::size_t) override { return open("an object"); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open("an array"); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        // Keys of nested objects are ignored, so key_ goes on naming the top-level member being
        // read.
        if (depth_ == 1) key_ = std::move(name);
        return true;
    }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& e) override {
        // The parser's message can quote text from the file, so its length is limited.
        fatal = cut_short(std::string("not valid JSON: ") + e.what());
        return false;
    }

  private:
    bool top_level(const char* what) {
        // Returning false stops the parser; a non-empty `fatal` then makes load() set the file
        // aside.
        fatal = std::string("expected a JSON object, found ") + what;
        return false;
    }
    bool scalar(const char* what) {
        if (depth_ == 0) return top_level(what);
        // Deeper values need no entry of their own: open() has already rejected the top-level
        // member that contains them.
        if (depth_ == 1) reject(what);
        return true;
    }
    bool keep(Prefs::Value value) {
        if (depth_ == 0)
            return top_level(std::holds_alternative<std::string>(value) ? "a text" : "a number");
        if (depth_ != 1) return true;
        rejected.erase(key_);  // a repeated key: the last value counts
        // In {"a": 1, "a": [2]} the integer is stored first, then the array erases it and leaves
        // "a" only in `rejected`.
        entries.insert_or_assign(key_, std::move(value));
        return true;
    }
    void reject(const char* what) {
        entries.erase(key_);
        rejected.insert_or_assign(key_, what);
    }
    bool open(const char* what) {
        // An object at depth 0 is the expected root. In {"a": [1], "b": 2} it raises the depth to
        // 1, the array rejects "a" and raises it to 2, the 1 is skipped, and after the close "b"
        // is kept.
        if (depth_ == 0 && std::string_view(what) == "an array") return top_level(what);
        if (depth_ == 1) reject(what);
        ++depth_;
        return true;
    }
    bool close() {
        --depth_;
        return true;
    }

    // How many objects and arrays are open; 1 means directly inside the root object.
    int depth_ = 0;
    std::string key_;
};

// "a" (an array), "b" (a boolean) and 3 more
std::string rejected_list(const std::map<std::string, std::string>& rejected) {
    std::string list;
    std::size_t shown = 0;
    for (const auto& [key, what] : rejected) {
        // With 11 rejected keys the first 8 in key order are named, followed by " and 3 more".
        if (shown == kShownKeys) break;
        if (shown > 0) list += ", ";
        list += quoted(key) + " (" + what + ")";
        ++shown;
    }
    if (rejected.size() > shown)
        list += " and " + std::to_string(rejected.size() - shown) + " more";
    return list;
}

std::string serialize(const Prefs& prefs, Log& log) {
    Json doc = Json::object();
    for (const auto& [key, value] : prefs.entries()) {
        // The key is captured with an initializer because a C++17 lambda cannot capture a
        // structured binding by name.
        std::visit([&doc, &key = key](const auto& v) { doc[key] = v; }, value);
    }
    try {
        return doc.dump(1);
    } catch (const Json::type_error&) {
        // A text that is not valid UTF-8 cannot be written as JSON; saving the rest with the
        // bad bytes replaced beats losing every save from now on.
        log.warning(
            "Preferences hold text that is not valid UTF-8; invalid bytes are saved as "
            "U+FFFD.");
        return doc.dump(1, ' ', false, Json::error_handler_t::replace);
    }
}

// Local time to the second, so two calls can give the same text; free_set_aside_path() handles
// that.
std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

}  // namespace

fs::path PrefsFile::default_data_dir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG rules require.
    if (xdg && xdg[0] == '/') return fs::path(xdg) / "truckgame";
    const char* home = std::getenv("HOME");
    // Without a usable HOME the user database is asked. If that fails too, the empty path returned
    // makes open() report that there is no data directory.
    if (!home || !home[0]) {
        const passwd* user = ::getpwuid(::getuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (!home || !home[0]) return {};
    return fs::path(home) / ".local" / "share" / "truckgame";
}

PrefsOpenResult PrefsFile::open(const fs::path& dir_in, Log& log) {
    PrefsOpenResult result;
    if (dir_in.empty()) {
        result.message = "No data directory: HOME is not set; give one with --data-dir DIR.";
        return result;
    }
    std::error_code ec;
    // An absolute path lets messages name the full location; if it cannot be worked out, the path
    // is used as given.
    fs::path dir = fs::absolute(dir_in, ec);
    if (ec) dir = dir_in;

    if (int error = make_directories(dir)) {
        result.message =
            "Cannot create the data directory " + dir.string() + ": " + errno_text(error) + ".";
        return result;
    }
    int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) {
        // The error text is taken first, since building the message may change errno.
        const std::string error = errno_text(errno);
        result.message = "Cannot use the data directory " + dir.string() + ": " + error + ".";
        return result;
    }
    std::string lock_error;
    int lock_fd = open_lock_file_at(dir_fd, kLockFileName, lock_error);
    if (lock_fd < 0) {
        const std::string& error = lock_error;
        result.message = std::string("Cannot use the lock file ") + kLockFileName +
                         " in the data directory " + dir.string() + ": " + error + ".";
        close_fd(dir_fd);
        return result;
    }
    if (const int error = lock_data_dir(lock_fd)) {
        // EWOULDBLOCK means that someone else holds the lock. Any other error keeps the default
        // status, Failed.
        if (error == EWOULDBLOCK) {
            result.status = PrefsOpenStatus::InUse;
            result.message = "The data directory " + dir.string() +
                             " is already in use by another running copy of the game. Close it "
                             "first, or give another directory with --data-dir.";
        } else {
            result.message =
                "Cannot lock the data directory " + dir.string() + ": " + errno_text(error) + ".";
        }
        close_fd(lock_fd);
        close_fd(dir_fd);
        return result;
    }
    result.status = PrefsOpenStatus::Opened;
    // The constructor is private, so std::make_unique cannot call it. Both descriptors now belong
    // to the PrefsFile, which closes them in its destructor.
    result.file.reset(new PrefsFile(std::move(dir), dir_fd, lock_fd, log));
    return result;
}

PrefsFile::PrefsFile(fs::path dir, int dir_fd, int lock_fd, Log& log)
    : dir_(std::move(dir)), dir_fd_(dir_fd), lock_fd_(lock_fd), log_(&log) {}

PrefsFile::~PrefsFile() {
    close_fd(lock_fd_);  // releases the lock
    close_fd(dir_fd_);
}

PrefsLoadOutcome PrefsFile::load(Prefs& prefs) {
    std::string contents;
    std::string error;
    switch (read_regular_file_at(dir_fd_, kFileName, kMaxFileBytes, contents, error)) {
        case FileReadStatus::Missing:
            // replace_all() marks the store dirty, so the flag is cleared after it; a fresh
            // install writes no file until a preference changes.
            prefs.replace_all({});
            prefs.mark_clean();
            return PrefsLoadOutcome::FreshInstall;
        case FileReadStatus::Failed:
            return set_aside(prefs, error);
        case FileReadStatus::Read:
            break;
    }

    // No JSON text holds a raw NUL; the parser would take one as the end of the file.
    const std::size_t nul = contents.find('\0');
    EntriesReader reader;
    // Without a NUL the whole text is parsed, as substr() takes npos to mean the rest. The return
    // value is not needed: every callback that stops the parser also fills `fatal`.
    Json::sax_parse(std::string_view(contents).substr(0, nul), &reader);
    if (!reader.fatal.empty()) return set_aside(prefs, reader.fatal);

    std::string dropped;
    if (!reader.rejected.empty()) {
        dropped = "dropped the values of " + rejected_list(reader.rejected) +
                  ", which are neither 32-bit integers nor texts";
    }
    if (nul != std::string::npos) {
        if (!dropped.empty()) dropped += "; ";
        // A NUL at offset 90 of a 100-byte file means 90 bytes are parsed and 10 are reported as
        // ignored.
        dropped += "ignored the " + std::to_string(contents.size() - nul) +
                   " bytes from the NUL byte at offset " + std::to_string(nul);
    }
    // This leaves the store dirty. Only a complete load clears the flag, so after a partial one
    // the next flush_if_dirty() rewrites the file.
    prefs.replace_all(std::move(reader.entries));
    if (dropped.empty()) {
        prefs.mark_clean();
        return PrefsLoadOutcome::Loaded;
    }
    // The good values stay; the file as it was is kept beside them, and the next save writes
    // the store without what was dropped.
    keep_copy(contents, dropped);
    return PrefsLoadOutcome::PartlyLoaded;
}

// Copies instead of renaming, so the original stays in place until the next save replaces it. A
// failed copy is only logged, and the values already loaded stay in use.
void PrefsFile::keep_copy(const std::string& contents, const std::string& dropped) {
    const fs::path kept = free_set_aside_path();
    std::string error;
    if (write_file_atomically_at(dir_fd_, kept.filename().c_str(), kTempFileName, contents,
                                 error)) {
        log_->warning("Preferences file " + file_path().string() + ": " + dropped +
                      "; kept the file as it was as " + kept.string() + ".");
        persist_saved_files();
    } else {
        log_->warning("Preferences file " + file_path().string() + ": " + dropped +
                      "; could not keep the file as it was as " + kept.string() + " (" + error +
                      ").");
    }
}

// The unusable file is moved, never deleted, so that nothing the player had is lost for good.
PrefsLoadOutcome PrefsFile::set_aside(Prefs& prefs, const std::string& reason) {
    const fs::path original = file_path();
    const fs::path kept = free_set_aside_path();
    // Both names are in the same directory, so the rename moves no data and works for a file that
    // could not be read.
    if (::renameat(dir_fd_, kFileName, dir_fd_, kept.filename().c_str()) == 0) {
        log_->error("Preferences file " + original.string() + " is unusable (" + reason +
                    "); kept it as " + kept.string() + " and started with empty preferences.");
        persist_saved_files();
    } else {
        // Saved before the log text is built, which could overwrite errno.
        const std::string error = errno_text(errno);
        log_->error("Preferences file " + original.string() + " is unusable (" + reason +
                    ") and could not be kept as " + kept.string() + " (" + error +
                    "); started with empty preferences.");
    }
    prefs.replace_all({});
    // Starting empty is not a change to be saved, so nothing is written until a preference is set.
    prefs.mark_clean();
    return PrefsLoadOutcome::SetAside;
}

// The directory is locked, so no other game can take the name between this check and the
// rename.
fs::path PrefsFile::free_set_aside_path() const {
    const std::string base = std::string(kFileName) + ".corrupt-" + timestamp();
    std::string name = base;
    for (int n = 1;; ++n) {
        struct stat info;
        // Not following links makes a dangling symbolic link count as taken. If the base name
        // exists, "-1" is tried next, then "-2", and so on.
        if (::fstatat(dir_fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return dir_ / name;
        name = base + "-" + std::to_string(n);
    }
}

// Writes whether or not the store is dirty and cannot clear the flag, as the store is const here;
// flush_if_dirty() does both checks.
bool PrefsFile::flush(const Prefs& prefs) {
    std::string error;
    if (!write_file(serialize(prefs, *log_), error)) {
        report_flush_failure(error);
        return false;
    }
    // A remembered error means that the previous save failed, so the recovery is logged once and
    // the same failure would be reported anew later.
    if (!last_flush_error_.empty()) {
        log_->warning("Preferences saved again to " + file_path().string() + ".");
        last_flush_error_.clear();
    }
    return true;
}

bool PrefsFile::flush_if_dirty(Prefs& prefs) {
    if (!prefs.dirty()) return true;
    if (!flush(prefs)) return false;
    // Cleared only after a successful write; otherwise the unsaved changes would not be tried
    // again.
    prefs.mark_clean();
    return true;
}

bool PrefsFile::write_file(const std::string& contents, std::string& error) {
    if (write_file_atomically_at(dir_fd_, kFileName, kTempFileName, contents, error)) {
        persist_saved_files();
        return true;
    }
    error += " in " + dir_.string();
    return false;
}

void PrefsFile::report_flush_failure(const std::string& error) {
    // A full disk fails every frame; one line per distinct failure is enough.
    if (error == last_flush_error_) return;
    last_flush_error_ = error;
    // The reason first: the in-game notice has room for little more.
    log_->alert("Could not save preferences: " + error + ". The previous save (" +
                    file_path().string() + ") is kept; saving will be retried.",
                kSaveFailedHeadline);
}

}  // namespace tg
