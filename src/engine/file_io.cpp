/*
 * Reads and writes whole files through POSIX descriptors, and reports failures as text in the
 * caller's error string. The public readers all end in read_file, which opens, checks kind and
 * size, reads in chunks and closes; they differ in the directory used and in whether a link at the
 * last name is followed. Writers either build a temporary file beside the target and rename it
 * over, or append in place.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tg {

namespace fs = std::filesystem;

namespace {

std::string errno_text(int code) {
    return std::strerror(code);
}

// Whole megabytes print as such, anything else in bytes: 33554432 becomes "32 MB", 1500000 stays
// "1500000 bytes".
std::string size_text(std::size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) {
        return std::to_string(bytes >> 20) + " MB";
    }
    return std::to_string(bytes) + " bytes";
}

// Returns 0 or an errno value.
int read_at_most(int fd, std::size_t max_bytes, std::string& contents, bool& too_large) {
    char buffer[16384];
    too_large = false;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) return 0;
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // Tested before the append, so a file of exactly max_bytes passes. With a limit of 20000,
        // a first read of 16384 fits and a second of 5000 would make 21384, so reading stops.
        if (contents.size() + static_cast<std::size_t>(got) > max_bytes) {
            too_large = true;
            return 0;
        }
        contents.append(buffer, static_cast<std::size_t>(got));
    }
}

// write may take only part of the data, so the loop goes on with the rest. On false, errno still
// holds the cause, and some of the data may already be in the file.
bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "a special file";
}

std::string open_error(int code) {
    // O_NOFOLLOW reports a link at the last name as ELOOP.
    if (code == ELOOP) return "it is a symbolic link, which is not followed";
    return errno_text(code);
}

FileReadStatus read_file(int dir_fd, const char* name, int flags, std::size_t max_bytes,
                         std::string& contents, std::string& error) {
    contents.clear();
    // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO.
    const int fd = ::openat(dir_fd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | flags);
    if (fd < 0) {
        if (errno == ENOENT) return FileReadStatus::Missing;
        error = "cannot open it: " + open_error(errno);
        return FileReadStatus::Failed;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "it is " + kind_of(info.st_mode) + ", not a regular file";
        ::close(fd);
        return FileReadStatus::Failed;
    }
    if (static_cast<std::uintmax_t>(info.st_size) > max_bytes) {
        error = "it is larger than the " + size_text(max_bytes) + " it may have";
        ::close(fd);
        return FileReadStatus::Failed;
    }
    bool too_large = false;
    // The size from fstat was only a first test: the file may grow meanwhile, so the limit is
    // applied again to the bytes that arrive.
    const int read_error = read_at_most(fd, max_bytes, contents, too_large);
    ::close(fd);
    if (read_error) {
        error = "cannot read it: " + errno_text(read_error);
        // Drops the part already read, so contents is empty whenever the result is not Read.
        contents.clear();
        return FileReadStatus::Failed;
    }
    if (too_large) {
        error = "it is larger than the " + size_text(max_bytes) + " it may have";
        contents.clear();
        return FileReadStatus::Failed;
    }
    return FileReadStatus::Read;
}

}  // namespace

FileReadStatus read_regular_file_at(int dir_fd, const char* name, std::size_t max_bytes,
                                    std::string& contents, std::string& error) {
    return read_file(dir_fd, name, O_NOFOLLOW, max_bytes, contents, error);
}

FileReadStatus read_content_file_following_links(const fs::path& path, std::size_t max_bytes,
                                                 std::string& contents, std::string& error) {
    return read_file(AT_FDCWD, path.c_str(), 0, max_bytes, contents, error);
}

FileReadStatus read_regular_file(const fs::path& path, std::size_t max_bytes, std::string& contents,
                                 std::string& error) {
    return read_regular_file_at(AT_FDCWD, path.c_str(), max_bytes, contents, error);
}

bool write_file_atomically_at(int dir_fd, const char* name, const char* temp_name,
                              std::string_view contents, std::string& error) {
    int fd = -1;
    // Saves errno first, since building the text, close and unlinkat may change it. The file under
    // its real name is untouched by a failure that comes here.
    auto fail = [&](const char* step) {
        const int code = errno;
        error = std::string(step) + " (" + temp_name + "): " + errno_text(code);
        if (fd >= 0) ::close(fd);
        ::unlinkat(dir_fd, temp_name, 0);
        return false;
    };

    // A leftover from a crash mid-save may exist; it holds nothing the real file lacks.
    if (::unlinkat(dir_fd, temp_name, 0) != 0 && errno != ENOENT) {
        return fail("cannot remove the temporary file");
    }
    fd = ::openat(dir_fd, temp_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return fail("cannot create the temporary file");
    // The umask can take bits from the mode given to openat; this sets exactly 0600.
    if (::fchmod(fd, 0600) != 0) return fail("cannot set the temporary file's mode");
    if (!write_all(fd, contents)) return fail("cannot write the temporary file");
    // The data must be on disk before the rename, or a crash could leave the real name on an
    // incomplete file.
    if (::fsync(fd) != 0) return fail("cannot sync the temporary file");
    const int closed = ::close(fd);
    // Keeps fail from closing the descriptor a second time.
    fd = -1;
    if (closed != 0) return fail("cannot close the temporary file");
    if (::renameat(dir_fd, temp_name, dir_fd, name) != 0) {
        return fail("cannot rename the temporary file over the old one");
    }
    // The rename is a change to the directory, so that is synced too. A failure here returns false
    // although the new contents already stand under name.
    if (::fsync(dir_fd) != 0) {
        error = "cannot sync the directory: " + errno_text(errno);
        return false;
    }
    return true;
}

bool write_file_atomically(const fs::path& path, std::string_view contents, std::string& error) {
    const fs::path parent = path.parent_path();
    // One descriptor serves the temporary file, the rename and the sync, so all act on the same
    // directory. A bare "save.dat" has an empty parent and uses ".".
    const int dir_fd =
        ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) {
        error = "cannot open the directory " + parent.string() + ": " + errno_text(errno);
        return false;
    }
    const std::string name = path.filename().string();
    const std::string temp_name = name + ".tmp";
    const bool written =
        write_file_atomically_at(dir_fd, name.c_str(), temp_name.c_str(), contents, error);
    ::close(dir_fd);
    return written;
}

bool append_to_regular_file(const fs::path& path, std::string_view data, std::string& error) {
    const int fd = ::open(
        path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot open it: " + open_error(errno);
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!ok) error = "it is " + kind_of(info.st_mode) + ", not a regular file";
    // The 0600 in open applies only to a file it creates. An existing one at 0644 leaves 044 after
    // the mask and is narrowed; one at 0600 is left alone.
    if (ok && (info.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0) {
        ok = false;
        error = "cannot set its mode: " + errno_text(errno);
    }
    if (ok && !write_all(fd, data)) {
        ok = false;
        error = "cannot write it: " + errno_text(errno);
    }
    ::close(fd);
    return ok;
}

// Opens or creates the file but takes no lock itself, and keeps what the file holds. The caller
// owns the returned descriptor and must close it; -1 means error has been set.
int open_lock_file_at(int dir_fd, const char* name, std::string& error) {
    const int fd =
        ::openat(dir_fd, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = open_error(errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "it is " + kind_of(info.st_mode) + ", not a regular file";
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace tg
