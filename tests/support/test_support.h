#pragma once
// Helpers shared by the GoogleTest executables.

#include <filesystem>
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

// Runs a program with arguments (no shell involved), feeding `input` to its
// standard input, and collects both output streams.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input = {});

// Whole file as bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// Splits text at line ends ("\n", a trailing "\r" dropped), without a last empty line.
std::vector<std::string> splitLines(const std::string& text);

}  // namespace jmtest
