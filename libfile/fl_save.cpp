/*
 * Replaces a file by filling a new file beside the target and renaming it over the target only at
 * commit; a target that exists and is not a regular file is written directly instead. fl_save_open
 * resolves the target and chooses direct, unnamed or hidden-name mode in the fl_save_file record.
 * fl_save_write batches bytes in a 64 KiB buffer. fl_save_commit flushes, syncs, names an unnamed
 * file, closes and renames. fl_save_cancel, also run by the destructor and on every failure,
 * closes the descriptor and unlinks any named new file.
 */
#include "libfile/fl_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "libmath/ml_number.h"

namespace {

constexpr size_t kBufferSize = size_t{1} << 16;
constexpr int kNameAttempts = 64;

// A hidden name beside the target that no other writer uses at the moment
// (the creation with O_EXCL decides).
std::string besideName(const std::string& target) {
    // Shared by all calls, so two names made in the same clock tick still differ; the tag is the
    // low 24 bits of the mix as six hex digits, so "dir/a.bmp" becomes "dir/.a.bmp." plus those
    // digits.
    static std::atomic<unsigned> counter{0};
    const size_t slash = target.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const unsigned long long mix = (static_cast<unsigned long long>(now) * 2654435761u) ^
                                   (static_cast<unsigned long long>(::getpid()) << 20) ^
                                   counter.fetch_add(1);
    char tag[16];
    std::snprintf(tag, sizeof tag, "%06llx", mix & 0xFFFFFFull);
    return folder + "." + base + "." + tag;
}

// The folder that receives the unnamed file: "a.bmp" gives ".", "/a.bmp" gives "/" and "x/y/a.bmp"
// gives "x/y".
std::string folderOf(const std::string& target) {
    const size_t slash = target.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return target.substr(0, slash);
}

// Loops because write may take only part of the bytes; an interrupted call is retried, and a write
// of 0 bytes becomes EIO so the loop cannot spin.
bool writeAll(int fd, const char* bytes, size_t size, int& error) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        if (n == 0) {
            error = EIO;
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool flushBuffer(fl_save_file& file) {
    if (file.failed) return false;
    if (!writeAll(file.fd, file.buffer.data(), file.buffer.size(), file.error)) file.failed = true;
    file.buffer.clear();
    return !file.failed;
}

// Fails the open with `error`, leaving the record closed.
int failOpen(fl_save_file& file, int error) {
    fl_save_cancel(file);
    file.error = error;
    return 0;
}

// Opens a named pipe, a terminal or a device as it is. A pipe nobody reads
// is refused at once (ENXIO) instead of blocking the program.
int openDirect(fl_save_file& file) {
    const int fd = ::open(file.target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return failOpen(file, errno);
    const int flags = ::fcntl(fd, F_GETFL);
    // The non-blocking flag served only the open; clearing it makes later writes wait instead of
    // failing with EAGAIN.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file.fd = fd;
    file.direct = true;
    return 1;
}

// The new file beside the target: unnamed when the system supports it (and
// /proc lets it be named at the end), else under a hidden name.
int openBeside(fl_save_file& file) {
#ifdef O_TMPFILE
    // The unnamed file is used only when /proc/self/fd exists, since nameUnnamed links the file
    // into the folder through it at commit.
    if (::access("/proc/self/fd", X_OK) == 0) {
        const int fd =
            ::open(folderOf(file.target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            file.fd = fd;
            file.unnamed = true;
            return 1;
        }
    }
#endif
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = besideName(file.target);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            file.fd = fd;
            file.temporary = std::move(name);
            return 1;
        }
        // Only a name clash is retried, up to 64 times; any other error, such as a folder that
        // forbids new files, fails the open at once.
        if (errno != EEXIST) return failOpen(file, errno);
    }
    return failOpen(file, EEXIST);
}

// Gives the unnamed new file a hidden name beside the target.
bool nameUnnamed(fl_save_file& file) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", file.fd);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = besideName(file.target);
        if (::linkat(AT_FDCWD, link, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            file.temporary = std::move(name);
            file.unnamed = false;
            return true;
        }
        if (errno != EEXIST) {
            file.error = errno;
            return false;
        }
    }
    file.error = EEXIST;
    return false;
}

}  // namespace

fl_save_file::~fl_save_file() {
    fl_save_cancel(*this);
}

int fl_save_open(fl_save_file& file, std::u16string_view path) {
    // Cancelling first lets a record be reused: a file it still holds open is closed and its new
    // file removed.
    fl_save_cancel(file);
    file.failed = false;
    file.error = 0;
    file.direct = false;
    file.unnamed = false;
    file.target = ml_to_utf8(path);
    if (file.target.empty() || file.target.find('\0') != std::string::npos)
        return failOpen(file, ENOENT);

    struct stat link {};
    if (::lstat(file.target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // The file a link points to is replaced; a dangling link is replaced itself.
        char* resolved = ::realpath(file.target.c_str(), nullptr);
        if (resolved) {
            file.target = resolved;
            std::free(resolved);
        }
    }
    struct stat st {};
    const bool exists = ::stat(file.target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return failOpen(file, EISDIR);
    if (exists && !S_ISREG(st.st_mode)) return openDirect(file);
    // A file the user may not write stays so: it is not replaced either.
    if (exists && ::access(file.target.c_str(), W_OK) != 0) return failOpen(file, errno);
    if (!openBeside(file)) return 0;
    if (exists) ::fchmod(file.fd, st.st_mode & 07777);
    file.buffer.reserve(kBufferSize);
    return 1;
}

int fl_save_write(fl_save_file& file, const void* bytes, size_t size) {
    if (file.fd < 0 || file.failed) return 0;
    const char* p = static_cast<const char*>(bytes);
    // With 60000 bytes buffered, 10000 more exceed 65536, so the 60000 go out and the 10000 are
    // buffered; a piece of 65536 or more goes straight to the file after the flush.
    if (file.buffer.size() + size > kBufferSize) {
        if (!flushBuffer(file)) return 0;
        if (size >= kBufferSize) {
            if (!writeAll(file.fd, p, size, file.error)) file.failed = true;
            return file.failed ? 0 : 1;
        }
    }
    file.buffer.append(p, size);
    return 1;
}

int fl_save_commit(fl_save_file& file) {
    if (file.fd < 0) return 0;
    bool ok = flushBuffer(file);
    if (file.direct) {
        if (::close(file.fd) != 0 && ok) {
            file.error = errno;
            ok = false;
        }
        file.fd = -1;
        return ok ? 1 : 0;
    }
    // The data reach the disk before the rename, so the target holds either the old or the
    // complete new content.
    if (ok && ::fsync(file.fd) != 0) {
        file.error = errno;
        ok = false;
    }
    if (ok && file.unnamed) ok = nameUnnamed(file);
    if (::close(file.fd) != 0 && ok) {
        file.error = errno;
        ok = false;
    }
    file.fd = -1;
    if (ok && ::rename(file.temporary.c_str(), file.target.c_str()) != 0) {
        file.error = errno;
        ok = false;
    }
    if (!ok) {
        file.failed = true;
        fl_save_cancel(file);
        return 0;
    }
    file.temporary.clear();
    return 1;
}

// Leaves failed and error as they are, so the caller can still read the reason; fl_save_open
// resets them.
void fl_save_cancel(fl_save_file& file) {
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
    if (!file.temporary.empty()) ::unlink(file.temporary.c_str());
    file.temporary.clear();
    file.unnamed = false;
    file.buffer.clear();
}
