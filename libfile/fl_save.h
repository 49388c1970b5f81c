#pragma once
// Safe replacement of a file: every file the program writes goes through here.
//
// The bytes go to a new file beside the target (in the same folder, so the
// final rename stays on one file system), which is flushed to the disk and
// renamed over the target only once all of it was written. A write that fails
// on the way (a full disk, a size limit, a removed medium) leaves the target
// as it was and removes the new file; a program killed while writing leaves
// the target as it was too (the new file has no name until it is complete
// where the system allows that, else it is a hidden ".NAME.XXXXXX" beside the
// target).
//
// - A target that is a symbolic link: the file it points to is replaced, the
//   link stays.
// - A new file gets the usual permissions (0666 less the process's mask); a
//   replaced file keeps its permission bits.
// - A target that exists and is no regular file (a named pipe, a terminal,
//   /dev/null) has no previous content to keep: it is opened and written
//   directly. A named pipe without a reader is refused instead of waiting for
//   one. A folder is refused.
// - An existing file the user may not write is refused (EACCES), as writing
//   it in place would be; the folder must allow creating a file in it.

#include <cstddef>
#include <string>
#include <string_view>

// A file being written. Not copyable; destroying it before fl_save_commit
// cancels the write.
struct fl_save_file {
    fl_save_file() = default;
    ~fl_save_file();
    fl_save_file(const fl_save_file&) = delete;
    fl_save_file& operator=(const fl_save_file&) = delete;

    int fd = -1;            //!< open descriptor; -1 when closed
    bool direct = false;    //!< the target itself is written (no regular file)
    bool unnamed = false;   //!< the new file has no name yet
    bool failed = false;    //!< a write failed: the commit will fail
    int error = 0;          //!< errno of the first failure, 0 when none
    std::string target;     //!< the file replaced in the end (symbolic links resolved)
    std::string temporary;  //!< the named new file, when it has a name
    std::string buffer;     //!< bytes not yet handed to the system
};

// Opens `path` (UTF-16; the file system's UTF-8 name) for writing. Returns 1,
// or 0 when no new file can be made there (`file.error` holds the reason; the
// record stays closed).
int fl_save_open(fl_save_file& file, std::u16string_view path);

// Appends bytes. Returns 1, or 0 once a write has failed (that and every later
// call then write nothing, and the commit fails).
int fl_save_write(fl_save_file& file, const void* bytes, size_t size);

// Completes the file: the rest of the bytes written, flushed to the disk, and
// the new file renamed over the target. Returns 1, or 0 (any write failed, or
// flushing or renaming did): the target is untouched and the new file gone.
// The record is closed either way.
int fl_save_commit(fl_save_file& file);

// Abandons the file: the new file is removed and the target stays as it was.
// Nothing happens for a closed record.
void fl_save_cancel(fl_save_file& file);
