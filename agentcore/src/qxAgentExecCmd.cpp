// Running a command and capturing its standard output (QX_RTCExecCmd).
//
// No shell: the command line is split into words and the program is looked up
// on PATH, so nothing in a command line is ever interpreted. The command gets
// its own process group, so that on timeout whatever it started is killed
// with it and nothing is left holding the output pipe.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "qxAgentCommandLine.h"
#include "qxAgentCommandTimeout.h"
#include "qxPosix/Deadline.h"
#include "qxPosix/Io.h"
#include "quorvexPlatformIo.h"

namespace {

// While the command runs, how long one wait for output may last before its
// exit is looked at again (a command may exit while something it started
// still holds the pipe); once the pipe has closed, how often its exit is
// looked at.
constexpr int64_t kRunningPollMs = 50;
constexpr int64_t kExitPollMs = 5;

class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd()
    {
        reset();
    }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    int get() const
    {
        return fd_;
    }
    void reset()
    {
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }

  private:
    int fd_ = -1;
};

// The caller's buffer: always NUL-terminated, filled up to its size less one;
// anything beyond is dropped.
class OutputCapture {
  public:
    OutputCapture(char *out, size_t size) : out_(out), size_(size)
    {
        out_[0] = '\0';
    }
    void add(const char *data, size_t length)
    {
        size_t room = size_ - 1 - used_;
        size_t take = std::min(room, length);
        memcpy(out_ + used_, data, take);
        used_ += take;
        out_[used_] = '\0';
    }

  private:
    char *out_;
    size_t size_;
    size_t used_ = 0;
};

// Reads what the pipe holds now. False once it has closed (end of file or an
// error other than "nothing yet").
bool drainAvailable(int fd, OutputCapture &capture)
{
    char chunk[4096];
    for (;;) {
        ssize_t got = qx::posix::readSome(fd, chunk, sizeof(chunk));
        if (got > 0) {
            capture.add(chunk, static_cast<size_t>(got));
            continue;
        }
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

// Starts the program with stdin and stderr on /dev/null and stdout on
// StdoutFd. 0, or the errno of the failure (ENOENT: no such program).
int spawnCommand(const std::vector<std::string> &words, int stdoutFd, pid_t *pid)
{
    std::vector<char *> argv;
    argv.reserve(words.size() + 1);
    for (const std::string &word : words) {
        argv.push_back(const_cast<char *>(word.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    int rc = posix_spawn_file_actions_init(&actions);
    if (rc != 0) {
        return rc;
    }
    rc = posix_spawnattr_init(&attr);
    if (rc != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return rc;
    }
    // The dup comes first: the pipe may sit on descriptor 0 or 2.
    rc = posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    if (rc == 0) {
        rc = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    if (rc == 0) {
        rc = posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    // A clean signal state whatever the agent blocks or ignores (an ignored
    // SIGPIPE would otherwise be inherited), and a process group of its own.
    sigset_t noSignals;
    sigset_t allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    if (rc == 0) {
        rc = posix_spawnattr_setsigmask(&attr, &noSignals);
    }
    if (rc == 0) {
        rc = posix_spawnattr_setsigdefault(&attr, &allSignals);
    }
    if (rc == 0) {
        rc = posix_spawnattr_setpgroup(&attr, 0);
    }
    if (rc == 0) {
        rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    }
    if (rc == 0) {
        rc = posix_spawnp(pid, argv[0], &actions, &attr, argv.data(), environ);
    }
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

enum class RunEnd { Exited, StatusUnknown, TimedOut };

// Collects the output until the command exits or the deadline passes; the
// command is reaped in every case.
RunEnd collectUntilExit(pid_t pid, UniqueFd &readFd, OutputCapture &capture, const qx::posix::Deadline &deadline,
                        int *status)
{
    bool pipeOpen = true;
    for (;;) {
        pid_t waited = waitpid(pid, status, WNOHANG);
        if (waited == pid || (waited < 0 && errno != EINTR)) {
            if (pipeOpen) {
                (void)drainAvailable(readFd.get(), capture);
            }
            // ECHILD: the agent reaps its children itself (SIGCHLD ignored),
            // so the command ended but its status is lost.
            return waited == pid ? RunEnd::Exited : RunEnd::StatusUnknown;
        }
        int64_t leftMs = deadline.remainingMs();
        if (leftMs == 0) {
            break;
        }
        int sliceMs = static_cast<int>(std::min(leftMs, pipeOpen ? kRunningPollMs : kExitPollMs));
        if (pipeOpen) {
            struct pollfd ready = {readFd.get(), POLLIN, 0};
            if (poll(&ready, 1, sliceMs) > 0 && !drainAvailable(readFd.get(), capture)) {
                pipeOpen = false;
                readFd.reset();
            }
        } else {
            (void)poll(nullptr, 0, sliceMs);
        }
    }
    // The pid stays ours until it is reaped, so the group cannot have been
    // taken by another process meanwhile.
    (void)kill(-pid, SIGKILL);
    (void)kill(pid, SIGKILL);
    while (waitpid(pid, status, 0) < 0 && errno == EINTR) {
    }
    return RunEnd::TimedOut;
}

} // namespace

extern "C" QX_EXPORT int QX_RTCExecCmd(const char *CmdLine, char *OutBuf, size_t OutSize)
{
    if (OutBuf == nullptr || OutSize == 0) {
        errno = EINVAL;
        return 0;
    }
    OutputCapture capture(OutBuf, OutSize);
    if (CmdLine == nullptr) {
        errno = EINVAL;
        return 0;
    }
    std::vector<std::string> words = qx::agent::splitCommandLine(CmdLine);
    if (words.empty()) {
        errno = EINVAL;
        return 0;
    }

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return 0; // errno from pipe2
    }
    UniqueFd readEnd(pipeFds[0]);
    UniqueFd writeEnd(pipeFds[1]);
    (void)fcntl(readEnd.get(), F_SETFL, fcntl(readEnd.get(), F_GETFL) | O_NONBLOCK);

    qx::posix::Deadline deadline(qx::agent::commandTimeout());
    pid_t pid = -1;
    int spawnError = spawnCommand(words, writeEnd.get(), &pid);
    writeEnd.reset(); // only the command writes: end of file comes when it is done
    if (spawnError != 0) {
        errno = spawnError;
        return 0;
    }

    int status = 0;
    RunEnd end = collectUntilExit(pid, readEnd, capture, deadline, &status);
    switch (end) {
    case RunEnd::TimedOut: errno = ETIMEDOUT; return 0;
    case RunEnd::StatusUnknown: return 1;
    case RunEnd::Exited: break;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        errno = ECHILD;
        return 0;
    }
    return 1;
}
