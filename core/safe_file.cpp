/*
 * Wraps the fl_save_file replacement in a write-only, unbuffered QIODevice, and opens regular
 * files for reading with POSIX calls. The device is opened by open, fed by writeData, and ended by
 * commit or cancelWriting; the destructor cancels whatever is still pending. Failures of the
 * fl_save calls become errorString through takeError.
 */
#include "core/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

SafeFile::SafeFile(const QString& path, QObject* parent) : QIODevice(parent), m_path(path) {}

SafeFile::~SafeFile() {
    fl_save_cancel(m_file);
}

bool SafeFile::open(OpenMode mode) {
    if (isOpen() || !(mode & WriteOnly) || (mode & (ReadOnly | Append))) return false;
    if (!fl_save_open(m_file, m_path.toStdU16String())) {
        takeError();
        return false;
    }
    // Unbuffered bypasses QIODevice's buffering, so each write reaches writeData directly and a
    // failing write is reported at once.
    return QIODevice::open(mode | Unbuffered);
}

bool SafeFile::commit() {
    const bool ok = fl_save_commit(m_file) == 1;
    if (!ok) takeError();
    // The device closes whatever the commit returned.
    QIODevice::close();
    return ok;
}

void SafeFile::cancelWriting() {
    fl_save_cancel(m_file);
    QIODevice::close();
}

qint64 SafeFile::readData(char*, qint64) {
    return -1;
}

qint64 SafeFile::writeData(const char* data, qint64 size) {
    if (size < 0 || fl_save_write(m_file, data, static_cast<size_t>(size)) != 1) {
        takeError();
        return -1;
    }
    return size;
}

void SafeFile::takeError() {
    // EIO is used when the library recorded no errno, so errorString is never left empty after a
    // failure.
    setErrorString(QString::fromLocal8Bit(std::strerror(m_file.error != 0 ? m_file.error : EIO)));
}

bool openRegularFile(QFile& file, const QString& path, QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    auto systemFailure = [&fail](int code) {
        return fail(QString::fromLocal8Bit(std::strerror(code)));
    };
    const QString denied = QStringLiteral("access denied.");
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || name.contains('\0')) return systemFailure(ENOENT);
    // Looked at before opening (opening some devices acts on them), and the
    // opened file again (it may have been replaced in between): without
    // waiting for a writer, as a pipe would make an opening wait.
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) return systemFailure(errno);
    if (!S_ISREG(st.st_mode)) return fail(denied);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return systemFailure(errno);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(denied);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Non-blocking mode was needed only for the opening; clearing it lets later reads wait for
    // data as usual. If F_GETFL fails, the flag stays set.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
    return true;
}
