#pragma once
// Files from outside, read and written by the Qt layers.
//
// Reading: openRegularFile opens only regular files, so that a named pipe, a
// device or a folder given as a file is refused at once instead of blocking
// the program on a pipe without writer (or reading without end from a device).
//
// Writing a file: a QIODevice over the libraries' safe
// replacement (libfile/fl_save.h), so that every file the program writes, from
// whichever layer, is written beside its target and renamed over it only when
// complete. Used like QSaveFile: open, write (directly or through a QImageWriter,
// QPdfWriter, QSvgGenerator, ...), then commit. Destroying an uncommitted file
// cancels it: the target stays as it was and no new file is left behind.

#include <QFile>
#include <QIODevice>
#include <QString>

#include "libfile/fl_save.h"

class SafeFile : public QIODevice {
public:
    explicit SafeFile(const QString& path, QObject* parent = nullptr);
    ~SafeFile() override;

    // Opens for writing (the mode must be a write mode without reading or
    // appending). False when no new file can be made (errorString() says why).
    bool open(OpenMode mode = WriteOnly) override;

    // Completes the file: all of it written and flushed, then renamed over the
    // target. False when any write failed or the replacement did (errorString()
    // says why): the target is untouched and the new file gone. Closes the device.
    bool commit();

    // Abandons the file; the target stays as it was. Closes the device. (A
    // device closed otherwise can still be committed.)
    void cancelWriting();

    bool isSequential() const override { return true; }
    QString fileName() const { return m_path; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    void takeError();

    QString m_path;
    fl_save_file m_file;
};

// Opens `path` for reading into `file` when it is a regular file (symbolic
// links followed). False otherwise, with `error` (may be null) set to
// "access denied." for something that is no regular file (a folder, a pipe, a
// device), else to the system's reason ("No such file or directory").
bool openRegularFile(QFile& file, const QString& path, QString* error = nullptr);
