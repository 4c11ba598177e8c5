/*
 * Runs real child processes under chosen names and command lines and reports how each ended.
 * ScratchDir supplies the links and directories; Children::Start spawns a program and returns its
 * pid only once /proc shows the expected arguments. Fate then probes and waits for the child.
 * Start and Fate record wait statuses in reaped_, which tells the destructor which children are
 * left to kill.
 */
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

// Returns the raw bytes with their embedded NULs. Empty means that the file could not be opened or
// held nothing, as for a child that has ended but is not yet reaped, so the caller needs a wait
// call to tell these apart.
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
        // Death by the probe means that nothing else had ended the child before Fate asked.
        if (WTERMSIG(Status) == kProbeSignal) {
            return kStillRunning;
        }
        // sigabbrev_np gives "TERM" without the prefix, and null for a number it has no name for,
        // which is then printed as a number.
        const char *name = sigabbrev_np(WTERMSIG(Status));
        return name != nullptr ? std::string("SIG") + name : "signal " + std::to_string(WTERMSIG(Status));
    }
    return "exit " + std::to_string(WEXITSTATUS(Status));
}

// A directory made unreadable on purpose must be readable again for its
// contents to be removed.
void MakeSearchable(const std::filesystem::path &Dir)
{
    std::error_code error;
    // symlink_status does not follow links, so a link to a directory elsewhere is neither chmodded
    // nor entered.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(Dir, error))) {
        return;
    }
    // Comes before the listing, which needs read and search permission on the directory.
    chmod(Dir.c_str(), 0700);
    for (const auto &entry : std::filesystem::directory_iterator(Dir, error)) {
        MakeSearchable(entry.path());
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
    MakeSearchable(path_);
    std::filesystem::remove_all(path_, error);
}

std::string ScratchDir::Link(const std::string &Name, const std::string &Target) const
{
    std::string path = path_ + "/" + Name;
    if (symlink(Target.c_str(), path.c_str()) != 0) {
        ADD_FAILURE() << "symlink " << path << ": " << strerror(errno);
    }
    return path;
}

std::string ScratchDir::MakeDir(const std::string &Name, unsigned Mode) const
{
    std::string path = path_ + "/" + Name;
    // The umask can clear bits of the mode given to mkdir, so chmod sets the exact mode
    // afterwards.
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
    // Counts both terminators. For a 20-byte program and 127 bytes, fixed is 20 + 1 + 3 + 1 = 25,
    // so 102 zeros go before "300".
    size_t fixed = Program.size() + 1 + seconds.size() + 1;
    EXPECT_LE(fixed, Bytes) << "the program path is too long for a " << Bytes << "-byte command line";
    // The check keeps the unsigned subtraction from wrapping, since EXPECT_LE does not stop the
    // function.
    return {Program, std::string(Bytes > fixed ? Bytes - fixed : 0, '0') + seconds};
}

Children::~Children()
{
    for (pid_t pid : pids_) {
        // A reaped pid may already belong to another process, so it must not be killed again.
        if (reaped_.count(pid) == 0) {
            (void)qx::test::KillAndReapChild(pid);
        }
    }
}

pid_t Children::Start(const std::string &Program, const std::vector<std::string> &Argv, bool IgnoreTerm)
{
    qx::test::SpawnOptions options;
    options.DieWithParent = true;
    // An ignored signal stays ignored across exec; a child ignoring the probe would leave Fate
    // waiting until the child ended by itself.
    options.DefaultSignals = {kProbeSignal};
    (IgnoreTerm ? options.IgnoredSignals : options.DefaultSignals).push_back(SIGTERM);
    pid_t pid = qx::test::SpawnChild(Program, Argv, options);
    if (pid < 0) {
        ADD_FAILURE() << "start " << Program << ": " << strerror(errno);
        return -1;
    }
    // Recorded before the wait below, so the destructor also cleans up a child for which Start
    // returns -1.
    pids_.push_back(pid);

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
        // A child that has ended never shows its arguments; without this check the loop would spin
        // until the time limit. WNOHANG keeps the call from blocking while the child runs.
        if (qx::test::WaitChild(pid, status, WNOHANG) == pid) {
            reaped_[pid] = status;
            ADD_FAILURE() << Program << " ended at start: " << DescribeStatus(status);
            return -1;
        }
        std::this_thread::yield();
    }
    return pid;
}

std::string Children::Fate(pid_t Pid)
{
    auto reaped = reaped_.find(Pid);
    if (reaped == reaped_.end()) {
        // A signal that already ended the child, or was sent to end it, wins
        // over the probe: the kernel drops signals to a process that is exiting.
        kill(Pid, kProbeSignal);
        int status = 0;
        if (qx::test::WaitChild(Pid, status) != Pid) {
            return std::string("not a child: ") + strerror(errno);
        }
        // Keeping the status lets a second call for the same pid give the same answer without
        // another signal or wait.
        reaped = reaped_.emplace(Pid, status).first;
    }
    return DescribeStatus(reaped->second);
}

} // namespace qx::lte::test
