/*
 * Starts programs with chosen streams, signals and environment, and reaps them. SpawnChild
 * prepares the argument lists, forks, then blocks on a close-on-exec pipe until ExecChild has
 * either become the new program or sent an errno. The waits all go through WaitChild, so an
 * interrupted waitpid is retried in one place.
 */
#include "childProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace qx::test {
namespace {

constexpr auto kPollStep = std::chrono::milliseconds(5);

// The pointers refer into Strings, which must outlive them unchanged. The closing null ends the
// list for exec: two strings give three pointers.
std::vector<char *> PointersOf(const std::vector<std::string> &Strings)
{
    std::vector<char *> pointers;
    pointers.reserve(Strings.size() + 1);
    for (const std::string &text : Strings) {
        pointers.push_back(const_cast<char *>(text.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

// In the child between fork and exec: async-signal-safe calls only.
bool SetStream(int Fd, int Target, int NullFd)
{
    if (Fd == kInheritStream) {
        return true;
    }
    return dup2(Fd == kNullStream ? NullFd : Fd, Target) >= 0;
}

[[noreturn]] void ExecChild(const char *Program, char *const Argv[], char *const Envp[], const SpawnOptions &Options,
                            pid_t Parent, int NullFd, int ErrorFd)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signalNumber : Options.DefaultSignals) {
        (void)signal(signalNumber, SIG_DFL);
    }
    for (int signalNumber : Options.IgnoredSignals) {
        (void)signal(signalNumber, SIG_IGN);
    }
    int error = 0;
    // The death signal covers only a parent that ends after prctl; one that ended earlier is
    // caught by getppid, which then names another process.
    if (Options.DieWithParent && (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != Parent)) {
        error = ECHILD;
    } else if (!SetStream(Options.Stdin, STDIN_FILENO, NullFd) || !SetStream(Options.Stdout, STDOUT_FILENO, NullFd) ||
               !SetStream(Options.Stderr, STDERR_FILENO, NullFd)) {
        error = errno;
    } else {
        if (Options.SearchPath) {
            execvpe(Program, Argv, Envp);
        } else {
            execve(Program, Argv, Envp);
        }
        error = errno;
    }
    (void)!write(ErrorFd, &error, sizeof(error));
    // _exit skips the exit handlers and stdio buffers copied from the parent, which exit would run
    // and flush a second time.
    _exit(127);
}

} // namespace

pid_t SpawnChild(const std::string &Program, const std::vector<std::string> &Argv, const SpawnOptions &Options)
{
    if (Argv.empty()) {
        errno = EINVAL;
        return -1;
    }
    std::vector<char *> argv = PointersOf(Argv);
    std::vector<char *> envp;
    if (Options.Environment != nullptr) {
        envp = PointersOf(*Options.Environment);
    }
    char *const *env = Options.Environment != nullptr ? envp.data() : environ;

    int nullFd = open("/dev/null", O_RDWR | O_CLOEXEC);
    int errorPipe[2];
    if (nullFd < 0 || pipe2(errorPipe, O_CLOEXEC) != 0) {
        int error = errno;
        if (nullFd >= 0) {
            close(nullFd);
        }
        errno = error;
        return -1;
    }
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        ExecChild(Program.c_str(), argv.data(), env, Options, parent, nullFd, errorPipe[1]);
    }
    int forkError = errno;
    close(nullFd);
    // While the parent held this write end open, the read below would never see the pipe end after
    // a successful exec.
    close(errorPipe[1]);
    if (pid < 0) {
        close(errorPipe[0]);
        errno = forkError;
        return -1;
    }
    // The pipe closes when the exec succeeds; a failed start sends its errno.
    int execError = 0;
    ssize_t got;
    do {
        got = read(errorPipe[0], &execError, sizeof(execError));
    } while (got < 0 && errno == EINTR);
    close(errorPipe[0]);
    if (got > 0) {
        // The caller gets no pid, so the child is reaped here; errno is set afterwards because
        // waitpid may change it.
        int status = 0;
        (void)WaitChild(pid, status);
        errno = execError;
        return -1;
    }
    return pid;
}

pid_t WaitChild(pid_t Pid, int &WaitStatus, int Options)
{
    pid_t got;
    do {
        got = waitpid(Pid, &WaitStatus, Options);
    } while (got < 0 && errno == EINTR);
    return got;
}

// Polls at least once, even for a zero Bound. A waitpid error also ends the loop with false.
bool WaitChildFor(pid_t Pid, std::chrono::milliseconds Bound, int &WaitStatus)
{
    const auto giveUp = std::chrono::steady_clock::now() + Bound;
    for (;;) {
        pid_t got = WaitChild(Pid, WaitStatus, WNOHANG);
        if (got == Pid) {
            return true;
        }
        if (got < 0 || std::chrono::steady_clock::now() >= giveUp) {
            return false;
        }
        std::this_thread::sleep_for(kPollStep);
    }
}

// Pid must not have been reaped yet: until then its number cannot pass to another process. The
// result is a raw wait status, for ExitStatusOf.
int KillAndReapChild(pid_t Pid)
{
    kill(Pid, SIGKILL);
    int status = 0;
    (void)WaitChild(Pid, status);
    return status;
}

// Exit code 3 gives 3 and SIGKILL (9) gives 137; a stopped child's status gives -1.
int ExitStatusOf(int WaitStatus)
{
    if (WIFEXITED(WaitStatus)) {
        return WEXITSTATUS(WaitStatus);
    }
    return WIFSIGNALED(WaitStatus) ? 128 + WTERMSIG(WaitStatus) : -1;
}

} // namespace qx::test
