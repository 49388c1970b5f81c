#pragma once
// Helpers shared by the GoogleTest executables.

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace jmtest {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path file(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// What a finished child process left behind.
struct ProcessResult {
    int exitCode = -1;  // exit status; -1 when the process did not exit normally
    std::string out;    // everything written to standard output
    std::string err;    // everything written to standard error
};

// Limits a child process runs under.
struct ChildLimits {
    // Largest file the child may write, in bytes (RLIMIT_FSIZE; SIGXFSZ is
    // ignored, so a write beyond it fails as on a full disk); -1: none.
    long long fileSize = -1;
    // A watchdog against a hang: the child is killed (SIGALRM) after this many
    // seconds, so that a test fails instead of waiting for ever; 0: none. It
    // measures nothing: a child that works returns long before it.
    unsigned watchdogSeconds = 0;
    // Largest address space of the child, in bytes (RLIMIT_AS): an allocation
    // beyond it fails. -1: none. (Not usable under AddressSanitizer, which
    // reserves terabytes of address space.)
    long long addressSpace = -1;
};

// Runs a program with arguments (no shell involved), feeding `input` to its
// standard input, and collects both output streams.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input = {}, ChildLimits limits = {});

// Runs `body` in a forked child process under `limits`; returns what it
// returned as the child's exit status, -1 when the child did not exit normally
// (killed by a signal or the watchdog).
int runInChild(const std::function<int()>& body, ChildLimits limits = {});

// The names of the entries of a folder.
std::set<std::string> folderEntries(const std::filesystem::path& folder);

// Whole file as bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// Splits text at line ends ("\n", a trailing "\r" dropped), without a last empty line.
std::vector<std::string> splitLines(const std::string& text);

}  // namespace jmtest
