// The safe replacement of files: a new file beside the target that replaces it
// only when complete; failures and cancelled writes leave the target and the
// folder as they were.

#include "libfile/fl_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>

#include "libmath/ml_number.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

std::u16string u16path(const fs::path& p) {
    return ml_from_utf8(p.string());
}

mode_t modeOf(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

// Writes `text` to `path` in two pieces and commits.
int save(const fs::path& path, const std::string& text) {
    fl_save_file file;
    if (!fl_save_open(file, u16path(path))) return 0;
    const size_t half = text.size() / 2;
    fl_save_write(file, text.data(), half);
    fl_save_write(file, text.data() + half, text.size() - half);
    return fl_save_commit(file);
}

TEST(SaveFile, CreatesAndReplacesKeepingThePermissionBits) {
    jmtest::TempDir dir;
    const fs::path target = dir.file("a.txt");
    ASSERT_EQ(save(target, "first"), 1);
    EXPECT_EQ(jmtest::readFile(target), "first");
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(modeOf(target), 0666 & ~mask);

    ::chmod(target.c_str(), 0640);
    // Larger than the buffer: written in pieces on the way.
    const std::string big(300000, 'b');
    ASSERT_EQ(save(target, big), 1);
    EXPECT_EQ(jmtest::readFile(target), big);
    EXPECT_EQ(modeOf(target), 0640u);
    EXPECT_EQ(jmtest::folderEntries(dir.path()), std::set<std::string>{"a.txt"});
}

TEST(SaveFile, CancelledOrAbandonedWritesLeaveTheTargetAndNoOtherFile) {
    jmtest::TempDir dir;
    const fs::path target = dir.file("keep.txt");
    jmtest::writeFile(target, "previous");
    {
        fl_save_file file;
        ASSERT_EQ(fl_save_open(file, u16path(target)), 1);
        fl_save_write(file, "new", 3);
        fl_save_cancel(file);
        EXPECT_EQ(fl_save_commit(file), 0);  // nothing left to commit
    }
    {
        fl_save_file file;
        ASSERT_EQ(fl_save_open(file, u16path(target)), 1);
        fl_save_write(file, "new", 3);
    }  // destroyed without a commit
    EXPECT_EQ(jmtest::readFile(target), "previous");
    EXPECT_EQ(jmtest::folderEntries(dir.path()), std::set<std::string>{"keep.txt"});
}

// A write that fails half-way (here a file-size limit, as a full disk does)
// fails the commit; the previous file stays whole and nothing else is left.
TEST(SaveFile, AFailedWriteKeepsThePreviousFile) {
    jmtest::TempDir dir;
    const fs::path target = dir.file("keep.txt");
    jmtest::writeFile(target, "previous");
    for (const size_t size : {size_t{5000}, size_t{500000}}) {
        SCOPED_TRACE(size);
        const int result = jmtest::runInChild(
            [&] {
                fl_save_file file;
                if (!fl_save_open(file, u16path(target))) return 10;
                const std::string text(size, 'x');
                fl_save_write(file, text.data(), text.size());
                if (fl_save_commit(file) != 0) return 11;
                return file.error == EFBIG ? 0 : 12;
            },
            {.fileSize = 4096});
        EXPECT_EQ(result, 0);
        EXPECT_EQ(jmtest::readFile(target), "previous");
        EXPECT_EQ(jmtest::folderEntries(dir.path()), std::set<std::string>{"keep.txt"});
    }
}

TEST(SaveFile, AFileTheUserMayNotWriteIsNotReplaced) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write every file";
    jmtest::TempDir dir;
    const fs::path target = dir.file("locked.txt");
    jmtest::writeFile(target, "previous");
    ::chmod(target.c_str(), 0444);
    fl_save_file file;
    EXPECT_EQ(fl_save_open(file, u16path(target)), 0);
    EXPECT_EQ(file.error, EACCES);
    EXPECT_EQ(jmtest::readFile(target), "previous");
}

TEST(SaveFile, ALinkStaysAndTheFileItPointsToIsReplaced) {
    jmtest::TempDir dir;
    fs::create_directory(dir.file("real"));
    jmtest::writeFile(dir.file("real") / "data.txt", "old");
    fs::create_symlink(dir.file("real") / "data.txt", dir.file("link.txt"));
    ASSERT_EQ(save(dir.file("link.txt"), "new"), 1);
    EXPECT_TRUE(fs::is_symlink(dir.file("link.txt")));
    EXPECT_EQ(jmtest::readFile(dir.file("real") / "data.txt"), "new");
    EXPECT_EQ(jmtest::folderEntries(dir.file("real")), std::set<std::string>{"data.txt"});
}

TEST(SaveFile, TargetsThatAreNoRegularFiles) {
    jmtest::TempDir dir;
    // A device is written as it is: nothing there to keep.
    EXPECT_EQ(save("/dev/null", "text"), 1);
    EXPECT_EQ(save("/dev/full", "text"), 0);

    // A named pipe without a reader is refused at once, not waited on; with a
    // reader, the text goes through it.
    const fs::path pipe = dir.file("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fl_save_file refused;
    EXPECT_EQ(fl_save_open(refused, u16path(pipe)), 0);
    EXPECT_EQ(refused.error, ENXIO);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(save(pipe, "through"), 1);
    char got[16] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 7);
    EXPECT_EQ(std::string(got), "through");
    ::close(reader);

    struct Case {
        const char* what;
        fs::path path;
        int error;
    } cases[] = {
        {"a folder", dir.path(), EISDIR},
        {"a missing folder", dir.file("none") / "a.txt", ENOENT},
        {"no name", fs::path(), ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fl_save_file file;
        EXPECT_EQ(fl_save_open(file, u16path(c.path)), 0);
        EXPECT_EQ(file.error, c.error);
        EXPECT_EQ(fl_save_write(file, "x", 1), 0);
        EXPECT_EQ(fl_save_commit(file), 0);
    }
    EXPECT_EQ(jmtest::folderEntries(dir.path()), std::set<std::string>{"pipe"});
}

}  // namespace
