#pragma once
// Reading and writing the player's files safely. A name in the data directory may have been
// replaced by anything: a link to another file, a FIFO that would block, a device that never
// ends. Reads open without following links or blocking, accept only regular files and read at
// most a given size; writes replace a file atomically and durably, or append to a regular file
// that is never reached through a link.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tg {

enum class FileReadStatus {
    Read,
    Missing,  // no such file
    Failed,   // `error` says why (not a regular file, too large, unreadable)
};

// Reads `name` in the directory `dir_fd` (AT_FDCWD for a path).
FileReadStatus read_regular_file_at(int dir_fd, const char* name, std::size_t max_bytes,
                                    std::string& contents, std::string& error);
FileReadStatus read_regular_file(const std::filesystem::path& path, std::size_t max_bytes,
                                 std::string& contents, std::string& error);

// As read_regular_file, but a link is followed (for the game's own content, which an
// installation may link); what it reaches must still be a regular file.
FileReadStatus read_content_file_following_links(const std::filesystem::path& path,
                                                 std::size_t max_bytes, std::string& contents,
                                                 std::string& error);

// Writes `temp_name` in full (mode 0600), syncs it, renames it over `name` and syncs the
// directory, so a crash leaves either the old file or the new one. On failure the old file
// stays as it was and `error` names the step that failed.
bool write_file_atomically_at(int dir_fd, const char* name, const char* temp_name,
                              std::string_view contents, std::string& error);
bool write_file_atomically(const std::filesystem::path& path, std::string_view contents,
                           std::string& error);

// Appends `data` in one write to a regular file (created with mode 0600), never through a link.
bool append_to_regular_file(const std::filesystem::path& path, std::string_view data,
                            std::string& error);

// Creates (or opens) a regular file `name` in `dir_fd` for locking, never through a link.
// Returns the descriptor, or -1 with `error` set.
int open_lock_file_at(int dir_fd, const char* name, std::string& error);

}  // namespace tg
