#include "engine/prefs_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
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
        return errno == EEXIST ? 0 : errno;
    };
    const int error = make();
    if (error != ENOENT || parent.empty() || parent == dir) return error;
    if (int parent_error = make_directories(parent)) return parent_error;
    return make();
}

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// A key as it appears in a message: quoted, with anything unprintable escaped.
std::string quoted(const std::string& key) {
    return Json(key).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<Prefs::Value> to_value(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number < std::numeric_limits<std::int32_t>::min() ||
            number > std::numeric_limits<std::int32_t>::max()) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(number);
    }
    return std::nullopt;
}

// The file's text as store entries, or nullopt with `why` saying what is wrong with it.
std::optional<Entries> parse_entries(const std::string& text, std::string& why) {
    Json doc;
    try {
        doc = Json::parse(text);
    } catch (const Json::parse_error& e) {
        why = std::string("not valid JSON: ") + e.what();
        return std::nullopt;
    }
    if (!doc.is_object()) {
        why = std::string("expected a JSON object, found ") + doc.type_name();
        return std::nullopt;
    }
    Entries entries;
    for (const auto& [key, value] : doc.items()) {
        auto converted = to_value(value);
        if (!converted) {
            why = "the value of " + quoted(key) + " is neither a 32-bit integer nor a text (" +
                  value.dump() + ")";
            return std::nullopt;
        }
        entries.emplace(key, std::move(*converted));
    }
    return entries;
}

std::string serialize(const Prefs& prefs, Log& log) {
    Json doc = Json::object();
    for (const auto& [key, value] : prefs.entries()) {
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

bool write_all(int fd, const std::string& data) {
    const char* next = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Returns 0 or an errno value.
int read_all(int fd, std::string& contents) {
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) return 0;
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        contents.append(buffer, static_cast<std::size_t>(got));
    }
}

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
    if (xdg && xdg[0] == '/') return fs::path(xdg) / "truckgame";
    const char* home = std::getenv("HOME");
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
    fs::path dir = fs::absolute(dir_in, ec);
    if (ec) dir = dir_in;

    if (int error = make_directories(dir)) {
        result.message =
            "Cannot create the data directory " + dir.string() + ": " + errno_text(error) + ".";
        return result;
    }
    int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) {
        const std::string error = errno_text(errno);
        result.message = "Cannot use the data directory " + dir.string() + ": " + error + ".";
        return result;
    }
    int lock_fd = ::openat(dir_fd, kLockFileName, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_fd < 0) {
        const std::string error = errno_text(errno);
        result.message = "Cannot create the lock file in the data directory " + dir.string() +
                         ": " + error + ".";
        close_fd(dir_fd);
        return result;
    }
    if (::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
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
    const int fd = ::openat(dir_fd_, kFileName, O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        prefs.replace_all({});
        prefs.mark_clean();
        return PrefsLoadOutcome::FreshInstall;
    }
    if (fd < 0) return set_aside(prefs, "cannot open it: " + errno_text(errno));
    const int read_error = read_all(fd, contents);
    ::close(fd);
    if (read_error) return set_aside(prefs, "cannot read it: " + errno_text(read_error));

    std::string why;
    auto entries = parse_entries(contents, why);
    if (!entries) return set_aside(prefs, why);
    prefs.replace_all(std::move(*entries));
    prefs.mark_clean();
    return PrefsLoadOutcome::Loaded;
}

// The unusable file is moved, never deleted, so that nothing the player had is lost for good.
PrefsLoadOutcome PrefsFile::set_aside(Prefs& prefs, const std::string& reason) {
    const fs::path original = file_path();
    const fs::path kept = free_set_aside_path();
    if (::renameat(dir_fd_, kFileName, dir_fd_, kept.filename().c_str()) == 0) {
        log_->error("Preferences file " + original.string() + " is unusable (" + reason +
                    "); kept it as " + kept.string() + " and started with empty preferences.");
    } else {
        const std::string error = errno_text(errno);
        log_->error("Preferences file " + original.string() + " is unusable (" + reason +
                    ") and could not be kept as " + kept.string() + " (" + error +
                    "); started with empty preferences.");
    }
    prefs.replace_all({});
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
        if (::fstatat(dir_fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return dir_ / name;
        name = base + "-" + std::to_string(n);
    }
}

bool PrefsFile::flush(const Prefs& prefs) {
    std::string error;
    if (!write_file(serialize(prefs, *log_), error)) {
        report_flush_failure(error);
        return false;
    }
    if (!last_flush_error_.empty()) {
        log_->warning("Preferences saved again to " + file_path().string() + ".");
        last_flush_error_.clear();
    }
    return true;
}

bool PrefsFile::flush_if_dirty(Prefs& prefs) {
    if (!prefs.dirty()) return true;
    if (!flush(prefs)) return false;
    prefs.mark_clean();
    return true;
}

// Temporary file, written in full and synced, then renamed over the old file, then the
// directory synced so that the rename itself survives a power cut.
bool PrefsFile::write_file(const std::string& contents, std::string& error) {
    int fd = -1;
    auto fail = [&](const char* step) {
        const int code = errno;
        error =
            std::string(step) + " (" + (dir_ / kTempFileName).string() + "): " + errno_text(code);
        close_fd(fd);
        ::unlinkat(dir_fd_, kTempFileName, 0);
        return false;
    };

    // A leftover from a crash mid-save may exist; it holds nothing the real file lacks.
    if (::unlinkat(dir_fd_, kTempFileName, 0) != 0 && errno != ENOENT) {
        return fail("cannot remove the temporary file");
    }
    fd = ::openat(dir_fd_, kTempFileName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return fail("cannot create the temporary file");
    if (::fchmod(fd, 0600) != 0) return fail("cannot set the temporary file's mode");
    if (!write_all(fd, contents)) return fail("cannot write the temporary file");
    if (::fsync(fd) != 0) return fail("cannot sync the temporary file");
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail("cannot close the temporary file");
    if (::renameat(dir_fd_, kTempFileName, dir_fd_, kFileName) != 0) {
        return fail("cannot rename the temporary file over the old one");
    }
    if (::fsync(dir_fd_) != 0) {
        error = "cannot sync the directory: " + errno_text(errno);
        return false;
    }
    return true;
}

void PrefsFile::report_flush_failure(const std::string& error) {
    // A full disk fails every frame; one line per distinct failure is enough.
    if (error == last_flush_error_) return;
    last_flush_error_ = error;
    log_->error("Could not save preferences to " + file_path().string() + ": " + error +
                ". The previous save is kept; saving will be retried.");
}

}  // namespace tg
