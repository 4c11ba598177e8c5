#include "dialerChildren.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "childProcess.h"

namespace qx::lte::test {
namespace {

constexpr char kScratchTemplate[] = "/tmp/qxdialer-XXXXXX";
// Sent to a child to learn whether it is still alive; the children's programs
// keep its default action, so it ends them.
constexpr int kProbeSignal = SIGUSR2;

std::string readCommandLine(pid_t pid)
{
    std::string path = "/proc/" + std::to_string(pid) + "/cmdline";
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return "";
    }
    std::string text;
    char chunk[4096];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof(chunk))) > 0) {
        text.append(chunk, static_cast<size_t>(got));
    }
    close(fd);
    return text;
}

std::string describeStatus(int status)
{
    if (WIFSIGNALED(status)) {
        if (WTERMSIG(status) == kProbeSignal) {
            return kStillRunning;
        }
        const char *name = sigabbrev_np(WTERMSIG(status));
        return name != nullptr ? std::string("SIG") + name : "signal " + std::to_string(WTERMSIG(status));
    }
    return "exit " + std::to_string(WEXITSTATUS(status));
}

// A directory made unreadable on purpose must be readable again for its
// contents to be removed.
void makeSearchable(const std::filesystem::path &dir)
{
    std::error_code error;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(dir, error))) {
        return;
    }
    chmod(dir.c_str(), 0700);
    for (const auto &entry : std::filesystem::directory_iterator(dir, error)) {
        makeSearchable(entry.path());
    }
}

} // namespace

ScratchDir::ScratchDir()
{
    char path[sizeof(kScratchTemplate)];
    // mkdtemp writes the final name over the X characters, so it needs a writable copy, terminator
    // included.
    memcpy(path, kScratchTemplate, sizeof(path));
    if (mkdtemp(path) == nullptr) {
        ADD_FAILURE() << "mkdtemp: " << strerror(errno);
        return;
    }
    // Set only on success; an empty path_ tells the destructor that there is nothing to remove.
    path_ = path;
}

ScratchDir::~ScratchDir()
{
    if (path_.empty()) {
        return;
    }
    std::error_code error;
    makeSearchable(path_);
    std::filesystem::remove_all(path_, error);
}

std::string ScratchDir::link(const std::string &name, const std::string &target) const
{
    std::string path = path_ + "/" + name;
    if (symlink(target.c_str(), path.c_str()) != 0) {
        ADD_FAILURE() << "symlink " << path << ": " << strerror(errno);
    }
    return path;
}

std::string ScratchDir::makeDir(const std::string &name, unsigned mode) const
{
    std::string path = path_ + "/" + name;
    if (mkdir(path.c_str(), 0700) != 0 || chmod(path.c_str(), mode) != 0) {
        ADD_FAILURE() << "mkdir " << path << ": " << strerror(errno);
    }
    return path;
}

std::string commandLineBytes(const std::vector<std::string> &argv)
{
    std::string bytes;
    for (const auto &arg : argv) {
        bytes += arg;
        bytes += '\0';
    }
    return bytes;
}

std::string loggedCommandLine(const std::vector<std::string> &argv)
{
    std::string line;
    for (const auto &arg : argv) {
        line += arg;
        line += ' ';
    }
    return line;
}

std::vector<std::string> argvOfLength(const std::string &program, size_t bytes)
{
    const std::string seconds = "300";
    size_t fixed = program.size() + 1 + seconds.size() + 1;
    EXPECT_LE(fixed, bytes) << "the program path is too long for a " << bytes << "-byte command line";
    return {program, std::string(bytes > fixed ? bytes - fixed : 0, '0') + seconds};
}

Children::~Children()
{
    for (pid_t pid : pids_) {
        if (reaped_.count(pid) == 0) {
            (void)qx::test::killAndReapChild(pid);
        }
    }
}

pid_t Children::start(const std::string &program, const std::vector<std::string> &argv, bool ignoreTerm)
{
    qx::test::SpawnOptions options;
    options.dieWithParent = true;
    options.defaultSignals = {kProbeSignal};
    (ignoreTerm ? options.ignoredSignals : options.defaultSignals).push_back(SIGTERM);
    pid_t pid = qx::test::spawnChild(program, argv, options);
    if (pid < 0) {
        ADD_FAILURE() << "start " << program << ": " << strerror(errno);
        return -1;
    }
    pids_.push_back(pid);

    // The new program's arguments show in /proc a moment after the exec has
    // closed the pipe.
    // A bound keeps a child that never shows them from hanging the suite.
    const std::string expected = commandLineBytes(argv);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (readCommandLine(pid) != expected) {
        if (std::chrono::steady_clock::now() > giveUp) {
            ADD_FAILURE() << program << " never showed its command line in /proc";
            return -1;
        }
        int status = 0;
        if (qx::test::waitChild(pid, status, WNOHANG) == pid) {
            reaped_[pid] = status;
            ADD_FAILURE() << program << " ended at start: " << describeStatus(status);
            return -1;
        }
        std::this_thread::yield();
    }
    return pid;
}

std::string Children::fate(pid_t pid)
{
    auto reaped = reaped_.find(pid);
    if (reaped == reaped_.end()) {
        // A signal that already ended the child, or was sent to end it, wins
        // over the probe: the kernel drops signals to a process that is exiting.
        kill(pid, kProbeSignal);
        int status = 0;
        if (qx::test::waitChild(pid, status) != pid) {
            return std::string("not a child: ") + strerror(errno);
        }
        reaped = reaped_.emplace(pid, status).first;
    }
    return describeStatus(reaped->second);
}

} // namespace qx::lte::test
