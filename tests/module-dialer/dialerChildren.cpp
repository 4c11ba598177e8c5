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

namespace dialertest {
namespace {

constexpr char kScratchTemplate[] = "/tmp/qxdialer-XXXXXX";
// Sent to a child to learn whether it is still alive; the children's programs
// keep its default action, so it ends them.
constexpr int kProbeSignal = SIGUSR2;

std::string ReadCommandLine(pid_t Pid)
{
    std::string path = "/proc/" + std::to_string(Pid) + "/cmdline";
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

std::string DescribeStatus(int Status)
{
    if (WIFSIGNALED(Status)) {
        if (WTERMSIG(Status) == kProbeSignal) {
            return kStillRunning;
        }
        const char *name = sigabbrev_np(WTERMSIG(Status));
        return name != nullptr ? std::string("SIG") + name : "signal " + std::to_string(WTERMSIG(Status));
    }
    return "exit " + std::to_string(WEXITSTATUS(Status));
}

pid_t WaitRetrying(pid_t Pid, int *Status, int Options)
{
    pid_t got;
    do {
        got = waitpid(Pid, Status, Options);
    } while (got < 0 && errno == EINTR);
    return got;
}

// In the child between fork and exec: async-signal-safe calls only.
[[noreturn]] void ExecChild(const char *Program, char *const Argv[], bool IgnoreTerm, pid_t Parent, int ErrorFd)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGTERM, IgnoreTerm ? SIG_IGN : SIG_DFL);
    signal(kProbeSignal, SIG_DFL);
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != Parent) {
        _exit(127);
    }
    execv(Program, Argv);
    int error = errno;
    (void)!write(ErrorFd, &error, sizeof(error));
    _exit(127);
}

// A directory made unreadable on purpose must be readable again for its
// contents to be removed.
void MakeSearchable(const std::filesystem::path &Dir)
{
    std::error_code error;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(Dir, error))) {
        return;
    }
    chmod(Dir.c_str(), 0700);
    for (const auto &entry : std::filesystem::directory_iterator(Dir, error)) {
        MakeSearchable(entry.path());
    }
}

} // namespace

ScratchDir::ScratchDir()
{
    char path[sizeof(kScratchTemplate)];
    memcpy(path, kScratchTemplate, sizeof(path));
    if (mkdtemp(path) == nullptr) {
        ADD_FAILURE() << "mkdtemp: " << strerror(errno);
        return;
    }
    m_path = path;
}

ScratchDir::~ScratchDir()
{
    if (m_path.empty()) {
        return;
    }
    std::error_code error;
    MakeSearchable(m_path);
    std::filesystem::remove_all(m_path, error);
}

std::string ScratchDir::Link(const std::string &Name, const std::string &Target) const
{
    std::string path = m_path + "/" + Name;
    if (symlink(Target.c_str(), path.c_str()) != 0) {
        ADD_FAILURE() << "symlink " << path << ": " << strerror(errno);
    }
    return path;
}

std::string ScratchDir::MakeDir(const std::string &Name, unsigned Mode) const
{
    std::string path = m_path + "/" + Name;
    if (mkdir(path.c_str(), 0700) != 0 || chmod(path.c_str(), Mode) != 0) {
        ADD_FAILURE() << "mkdir " << path << ": " << strerror(errno);
    }
    return path;
}

std::string CommandLineBytes(const std::vector<std::string> &Argv)
{
    std::string bytes;
    for (const auto &arg : Argv) {
        bytes += arg;
        bytes += '\0';
    }
    return bytes;
}

std::string LoggedCommandLine(const std::vector<std::string> &Argv)
{
    std::string line;
    for (const auto &arg : Argv) {
        line += arg;
        line += ' ';
    }
    return line;
}

std::vector<std::string> ArgvOfLength(const std::string &Program, size_t Bytes)
{
    const std::string seconds = "300";
    size_t fixed = Program.size() + 1 + seconds.size() + 1;
    EXPECT_LE(fixed, Bytes) << "the program path is too long for a " << Bytes << "-byte command line";
    return {Program, std::string(Bytes > fixed ? Bytes - fixed : 0, '0') + seconds};
}

Children::~Children()
{
    for (pid_t pid : m_pids) {
        if (m_reaped.count(pid) == 0) {
            kill(pid, SIGKILL);
            int status = 0;
            WaitRetrying(pid, &status, 0);
        }
    }
}

pid_t Children::Start(const std::string &Program, const std::vector<std::string> &Argv, bool IgnoreTerm)
{
    std::vector<char *> argv;
    for (const auto &arg : Argv) {
        argv.push_back(const_cast<char *>(arg.c_str()));
    }
    argv.push_back(nullptr);

    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2: " << strerror(errno);
        return -1;
    }
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        close(errorPipe[0]);
        ExecChild(Program.c_str(), argv.data(), IgnoreTerm, parent, errorPipe[1]);
    }
    close(errorPipe[1]);
    if (pid < 0) {
        close(errorPipe[0]);
        ADD_FAILURE() << "fork: " << strerror(errno);
        return -1;
    }
    m_pids.push_back(pid);

    // The pipe closes when exec succeeds; a failed exec sends its errno.
    int execError = 0;
    ssize_t got;
    do {
        got = read(errorPipe[0], &execError, sizeof(execError));
    } while (got < 0 && errno == EINTR);
    close(errorPipe[0]);
    if (got > 0) {
        ADD_FAILURE() << "exec " << Program << ": " << strerror(execError);
        return -1;
    }

    // The new program's arguments show in /proc a moment after the exec has
    // closed the pipe.
    // A bound keeps a child that never shows them from hanging the suite.
    const std::string expected = CommandLineBytes(Argv);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ReadCommandLine(pid) != expected) {
        if (std::chrono::steady_clock::now() > giveUp) {
            ADD_FAILURE() << Program << " never showed its command line in /proc";
            return -1;
        }
        int status = 0;
        if (WaitRetrying(pid, &status, WNOHANG) == pid) {
            m_reaped[pid] = status;
            ADD_FAILURE() << Program << " ended at start: " << DescribeStatus(status);
            return -1;
        }
        std::this_thread::yield();
    }
    return pid;
}

std::string Children::Fate(pid_t Pid)
{
    auto reaped = m_reaped.find(Pid);
    if (reaped == m_reaped.end()) {
        // A signal that already ended the child, or was sent to end it, wins
        // over the probe: the kernel drops signals to a process that is exiting.
        kill(Pid, kProbeSignal);
        int status = 0;
        if (WaitRetrying(Pid, &status, 0) != Pid) {
            return std::string("not a child: ") + strerror(errno);
        }
        reaped = m_reaped.emplace(Pid, status).first;
    }
    return DescribeStatus(reaped->second);
}

} // namespace dialertest
