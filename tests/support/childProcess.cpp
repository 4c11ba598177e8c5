/*
 * Starts child processes for a program and collects their end. spawnChild forks; the child sets
 * its signals and streams and then execs, while a close-on-exec pipe tells the parent whether that
 * worked. The caller therefore gets either the pid of a started program or -1 with errno. A
 * returned pid is the caller's to reap, through waitChild, waitChildFor or killAndReapChild, and
 * exitStatusOf turns the resulting wait status into one number.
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

// The pointers borrow the strings' memory, so the strings must outlive the result unchanged; the
// closing null ends the array for exec.
std::vector<char *> pointersOf(const std::vector<std::string> &strings)
{
    std::vector<char *> pointers;
    pointers.reserve(strings.size() + 1);
    for (const std::string &text : strings) {
        pointers.push_back(const_cast<char *>(text.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

// In the child between fork and exec: async-signal-safe calls only.
bool setStream(int fd, int target, int nullFd)
{
    if (fd == kInheritStream) {
        return true;
    }
    return dup2(fd == kNullStream ? nullFd : fd, target) >= 0;
}

[[noreturn]] void execChild(const char *program, char *const argv[], char *const envp[], const SpawnOptions &options,
                            pid_t parent, int nullFd, int errorFd)
{
    // exec keeps the signal mask, so signals blocked in the parent would stay blocked in the new
    // program.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signalNumber : options.defaultSignals) {
        (void)signal(signalNumber, SIG_DFL);
    }
    // Runs after the default loop, so a signal in both lists ends up ignored.
    for (int signalNumber : options.ignoredSignals) {
        (void)signal(signalNumber, SIG_IGN);
    }
    int error = 0;
    // The death signal covers only a parent that ends after prctl; a changed getppid shows that it
    // ended before, when no signal would come.
    if (options.dieWithParent && (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)) {
        error = ECHILD;
    } else if (!setStream(options.stdinFd, STDIN_FILENO, nullFd) ||
               !setStream(options.stdoutFd, STDOUT_FILENO, nullFd) ||
               !setStream(options.stderrFd, STDERR_FILENO, nullFd)) {
        error = errno;
    } else {
        if (options.searchPath) {
            execvpe(program, argv, envp);
        } else {
            execve(program, argv, envp);
        }
        error = errno;
    }
    (void)!write(errorFd, &error, sizeof(error));
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be flushed twice.
    _exit(127);
}

} // namespace

pid_t spawnChild(const std::string &program, const std::vector<std::string> &args, const SpawnOptions &options)
{
    if (args.empty()) {
        errno = EINVAL;
        return -1;
    }
    // Built before the fork, because allocating memory in the child is not async-signal-safe.
    std::vector<char *> argv = pointersOf(args);
    std::vector<char *> envp;
    if (options.environment != nullptr) {
        envp = pointersOf(*options.environment);
    }
    char *const *env = options.environment != nullptr ? envp.data() : environ;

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
        execChild(program.c_str(), argv.data(), env, options, parent, nullFd, errorPipe[1]);
    }
    int forkError = errno;
    close(nullFd);
    // While the parent holds a write end, the read below would never see the end of the pipe.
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
    // A missing program, for example, arrives here as ENOENT. The child is reaped first, and errno
    // is set last because waiting may change it.
    if (got > 0) {
        int status = 0;
        (void)waitChild(pid, status);
        errno = execError;
        return -1;
    }
    return pid;
}

pid_t waitChild(pid_t pid, int &waitStatus, int options)
{
    pid_t got;
    do {
        got = waitpid(pid, &waitStatus, options);
    } while (got < 0 && errno == EINTR);
    return got;
}

// Polls every kPollStep; a zero bound still checks once, and a waitpid error gives false at once.
bool waitChildFor(pid_t pid, std::chrono::milliseconds bound, int &waitStatus)
{
    const auto giveUp = std::chrono::steady_clock::now() + bound;
    for (;;) {
        pid_t got = waitChild(pid, waitStatus, WNOHANG);
        if (got == pid) {
            return true;
        }
        if (got < 0 || std::chrono::steady_clock::now() >= giveUp) {
            return false;
        }
        std::this_thread::sleep_for(kPollStep);
    }
}

int killAndReapChild(pid_t pid)
{
    kill(pid, SIGKILL);
    int status = 0;
    (void)waitChild(pid, status);
    return status;
}

// Exit code 3 gives 3, SIGKILL (9) gives 137, and a status that is neither gives -1.
int exitStatusOf(int waitStatus)
{
    if (WIFEXITED(waitStatus)) {
        return WEXITSTATUS(waitStatus);
    }
    return WIFSIGNALED(waitStatus) ? 128 + WTERMSIG(waitStatus) : -1;
}

pid_t goneProcessId()
{
    pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    // Until it is reaped, an ended child still occupies its process id.
    int waitStatus = 0;
    (void)waitChild(child, waitStatus);
    return child;
}

} // namespace qx::test
