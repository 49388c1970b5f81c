/*
 * Process and file helpers for tests. TempDir creates a unique folder and removes it with the
 * object. runInChild and runProcess both fork and apply ChildLimits in the child before anything
 * else runs: the first runs a function, the second execs a program over three pipes and drains
 * them. The remaining functions read, write and split file contents.
 */
#include "tests/support/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

namespace jmtest {

TempDir::TempDir() {
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern is copied into a writable,
    // NUL-terminated buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "jmtest-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(m_path, ec);
}

namespace {

// In a freshly forked child: the limits take effect (and stay across exec).
void applyLimits(const ChildLimits& limits) {
    if (limits.fileSize >= 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits are equal, so the child cannot raise them again.
        const rlimit size{static_cast<rlim_t>(limits.fileSize),
                          static_cast<rlim_t>(limits.fileSize)};
        ::setrlimit(RLIMIT_FSIZE, &size);
    }
    if (limits.addressSpace >= 0) {
        const rlimit space{static_cast<rlim_t>(limits.addressSpace),
                           static_cast<rlim_t>(limits.addressSpace)};
        ::setrlimit(RLIMIT_AS, &space);
    }
    // SIGALRM's default action ends the process, which the parent then sees as an abnormal exit.
    if (limits.watchdogSeconds > 0) ::alarm(limits.watchdogSeconds);
}

}  // namespace

int runInChild(const std::function<int()>& body, ChildLimits limits) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        applyLimits(limits);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input, ChildLimits limits) {
    ProcessResult result;
    ::signal(SIGPIPE, SIG_IGN);  // a child that exits without reading its input
    int inPipe[2], outPipe[2], errPipe[2];
    if (::pipe(inPipe) != 0 || ::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) return result;
    pid_t pid = ::fork();
    if (pid < 0) return result;
    if (pid == 0) {
        applyLimits(limits);
        ::dup2(inPipe[0], 0);
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        // Every original pipe end is closed so only 0, 1 and 2 remain; a stray write end would
        // keep the parent's reads from ever reaching end of file.
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            ::close(fd);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    size_t written = 0;
    // With no input the child sees end of file at once.
    if (input.empty()) {
        ::close(inPipe[1]);
        inPipe[1] = -1;
    }
    struct pollfd fds[3];
    bool outOpen = true, errOpen = true;
    char buf[4096];
    // Both outputs and the input are serviced in one poll loop, so the child cannot block on a
    // full pipe while the parent waits on another. The set is rebuilt each round from the ends
    // still open. The wait has no timeout; only a watchdog in `limits` bounds it.
    while (outOpen || errOpen || inPipe[1] >= 0) {
        int n = 0;
        int outIdx = -1, errIdx = -1, inIdx = -1;
        if (outOpen) {
            fds[n] = {outPipe[0], POLLIN, 0};
            outIdx = n++;
        }
        if (errOpen) {
            fds[n] = {errPipe[0], POLLIN, 0};
            errIdx = n++;
        }
        if (inPipe[1] >= 0) {
            fds[n] = {inPipe[1], POLLOUT, 0};
            inIdx = n++;
        }
        if (::poll(fds, n, -1) < 0) break;
        if (outIdx >= 0 && fds[outIdx].revents) {
            ssize_t r = ::read(outPipe[0], buf, sizeof buf);
            // A hang-up also sets revents; read then returns 0 and the stream is marked closed.
            if (r <= 0)
                outOpen = false;
            else
                result.out.append(buf, static_cast<size_t>(r));
        }
        if (errIdx >= 0 && fds[errIdx].revents) {
            ssize_t r = ::read(errPipe[0], buf, sizeof buf);
            if (r <= 0)
                errOpen = false;
            else
                result.err.append(buf, static_cast<size_t>(r));
        }
        if (inIdx >= 0 && fds[inIdx].revents) {
            ssize_t w = ::write(inPipe[1], input.data() + written, input.size() - written);
            if (w > 0) written += static_cast<size_t>(w);
            // A failed write, such as EPIPE once SIGPIPE is ignored, stops feeding input; a
            // partial one resumes at `written` next round.
            if (w <= 0 || written == input.size()) {
                ::close(inPipe[1]);
                inPipe[1] = -1;
            }
        }
    }
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::set<std::string> folderEntries(const std::filesystem::path& folder) {
    std::set<std::string> names;
    // Lists only direct entries, by name; the iterator throws if the folder cannot be opened.
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            // Only one carriage return directly before a newline is dropped; one elsewhere stays.
            if (!cur.empty() && cur.back() == '\r') cur.pop_back();
            lines.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    // Example: "a\r\nb\n\nc" gives {"a", "b", "", "c"}, and "a\n" gives {"a"}.
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

}  // namespace jmtest
