#pragma once
// The preference store on disk: one JSON file in the player's data directory. The directory is
// locked for as long as the PrefsFile lives, so that two running games never overwrite each
// other's progress. Every save replaces the whole file atomically and durably, so a crash or a
// power cut leaves either the previous save or the new one, never a broken file.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/prefs.h"

namespace tg {

class Log;
class PrefsFile;

enum class PrefsOpenStatus {
    Opened,
    InUse,   // another running game holds the data directory
    Failed,  // the directory could not be created or locked
};

struct PrefsOpenResult {
    PrefsOpenStatus status = PrefsOpenStatus::Failed;
    std::string message;  // for the player when not opened; names the directory
    std::unique_ptr<PrefsFile> file;
};

enum class PrefsLoadOutcome {
    Loaded,
    FreshInstall,  // no file yet: the store starts empty
    SetAside,      // the file was unusable: kept under a new name, the store starts empty
    PartlyLoaded,  // some values were unusable: dropped, the file as it was kept aside
};

class PrefsFile {
  public:
    static constexpr const char* kFileName = "prefs.json";
    static constexpr const char* kTempFileName = "prefs.json.tmp";
    static constexpr const char* kLockFileName = "prefs.lock";
    // A save is a few kilobytes; anything near this is not one.
    static constexpr std::size_t kMaxFileBytes = 8u << 20;
    // What the player is told when a save fails.
    static constexpr const char* kSaveFailedHeadline = "Your progress could not be saved";

    // $XDG_DATA_HOME/truckgame, else $HOME/.local/share/truckgame.
    static std::filesystem::path default_data_dir();

    // Creates the directory (mode 0700) when missing and locks it. `log` must outlive the file.
    static PrefsOpenResult open(const std::filesystem::path& dir, Log& log);

    PrefsFile(const PrefsFile&) = delete;
    PrefsFile& operator=(const PrefsFile&) = delete;
    ~PrefsFile();

    // Replaces the whole store with the file's contents and leaves it clean.
    PrefsLoadOutcome load(Prefs& prefs);

    // Writes the whole store. On failure the previous file stays as it was and the error is
    // shown to the player whatever the log's switch says (once per run of identical failures).
    bool flush(const Prefs& prefs);
    // End of frame: saves only when something changed, and marks the store clean once saved.
    bool flush_if_dirty(Prefs& prefs);

    const std::filesystem::path& dir() const { return dir_; }
    std::filesystem::path file_path() const { return dir_ / kFileName; }

  private:
    PrefsFile(std::filesystem::path dir, int dir_fd, int lock_fd, Log& log);

    PrefsLoadOutcome set_aside(Prefs& prefs, const std::string& reason);
    void keep_copy(const std::string& contents, const std::string& dropped);
    std::filesystem::path free_set_aside_path() const;
    bool write_file(const std::string& contents, std::string& error);
    void report_flush_failure(const std::string& error);

    std::filesystem::path dir_;
    int dir_fd_ = -1;
    int lock_fd_ = -1;
    Log* log_;
    std::string last_flush_error_;
};

}  // namespace tg
