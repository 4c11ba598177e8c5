// The processes behind enterPrivateProcessTable, each a fork of the caller:
//
//   caller   waits for the program's status and ends with it
//   starter  makes the PID namespace (with a user namespace when not root)
//   reaper   PID 1 of the namespace: mounts its /proc, reaps every orphan
//   program  PID 2, returns from enterPrivateProcessTable and runs the tests
//
// The caller itself never enters a namespace, so that it can still run the
// program when no namespace can be made. The starter and the reaper report to
// it on a pipe: the reaper's pid, a refusal, or the program's wait status.
#include "privateProcessTable.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace qx::test {
namespace {

// Set inside the namespace to its id, so that a program started there (a
// child of a test, strace's tracee) knows it is inside already.
constexpr char kInsideVariable[] = "QX_PRIVATE_PROCESS_TABLE";
constexpr char kPidNamespaceLink[] = "/proc/self/ns/pid";
// The reports are a pid, a status or one short sentence.
constexpr size_t kReportLimit = 1024;

// Report lines, each a kind letter and its text.
constexpr char kReaperPid = 'P'; // as the caller sees it
constexpr char kRefused = 'F';   // why no namespace could be made
constexpr char kStarting = 'R';  // the program starts inside
constexpr char kStatus = 'S';    // the program's wait status

const int kForwardedSignals[] = {SIGTERM, SIGINT};

std::string g_refusal = "the program did not ask for a process table of its own";
volatile sig_atomic_t g_forwardTo = 0;

std::string withErrno(const char *what)
{
    return std::string(what) + ": " + strerror(errno);
}

std::string pidNamespaceId()
{
    char link[64] = {0};
    ssize_t got = readlink(kPidNamespaceLink, link, sizeof(link) - 1);
    return got > 0 ? std::string(link, static_cast<size_t>(got)) : "";
}

bool insideAlready()
{
    const char *inside = getenv(kInsideVariable);
    return inside != nullptr && *inside != '\0' && pidNamespaceId() == inside;
}

void report(int fd, char kind, const std::string &text)
{
    std::string line = kind + text + '\n';
    size_t done = 0;
    while (done < line.size()) {
        ssize_t put = write(fd, line.data() + done, line.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return;
        }
        done += static_cast<size_t>(put);
    }
}

bool writeFile(const char *path, const std::string &text)
{
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
}

void forwardSignal(int signal)
{
    if (g_forwardTo > 0) {
        (void)kill(g_forwardTo, signal);
    }
}

void forwardEndingSignalsTo(pid_t pid)
{
    g_forwardTo = pid;
    struct sigaction forward {};
    forward.sa_handler = forwardSignal;
    forward.sa_flags = SA_RESTART;
    sigemptyset(&forward.sa_mask);
    for (int signal : kForwardedSignals) {
        (void)sigaction(signal, &forward, nullptr);
    }
}

void setEndingSignals(void (*handler)(int))
{
    for (int signal : kForwardedSignals) {
        (void)::signal(signal, handler);
    }
}

// Dies when parent does; at once when it is gone already.
void dieWith(pid_t parent)
{
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
        _exit(1);
    }
}

// The starter's children are made in a new PID namespace. Root gets one
// outright; anyone else in a user namespace of their own, mapped to their
// own ids.
std::string unsharePidNamespace(bool &withUserNamespace)
{
    withUserNamespace = false;
    if (unshare(CLONE_NEWPID) == 0) {
        return "";
    }
    if (errno != EPERM) {
        return withErrno("unshare(CLONE_NEWPID)");
    }
    const std::string uid = std::to_string(geteuid());
    const std::string gid = std::to_string(getegid());
    if (unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0) {
        return withErrno("unshare(CLONE_NEWPID) is not permitted, nor with a user namespace (unshare(CLONE_NEWUSER))");
    }
    if (!writeFile("/proc/self/setgroups", "deny") || !writeFile("/proc/self/uid_map", uid + " " + uid + " 1\n") ||
        !writeFile("/proc/self/gid_map", gid + " " + gid + " 1\n")) {
        return withErrno("mapping the ids into the user namespace");
    }
    withUserNamespace = true;
    return "";
}

// In the reaper: a mount namespace whose /proc shows the new PID namespace.
std::string mountPrivateProc()
{
    if (getpid() != 1) {
        return "the new PID namespace did not make the reaper its PID 1";
    }
    if (unshare(CLONE_NEWNS) != 0) {
        return withErrno("unshare(CLONE_NEWNS)");
    }
    if (mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0) {
        return withErrno("making the mounts private");
    }
    if (mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
        return withErrno("mounting a private /proc");
    }
    return "";
}

// A program in a user namespace of its own has every capability there; it is
// given back the caller's, none.
void dropCapabilities()
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    (void)syscall(SYS_capset, &header, none);
}

// PID 1: reaps every process of the namespace until the program ends, then
// reports its status and ends, which ends whatever is left in the namespace.
[[noreturn]] void reap(pid_t program, int reportFd)
{
    forwardEndingSignalsTo(program);
    int status = 0;
    for (;;) {
        int reaped = 0;
        pid_t pid = wait(&reaped);
        if (pid == program) {
            status = reaped;
            break;
        }
        if (pid < 0 && errno != EINTR) {
            _exit(1); // no status: the caller says it was lost
        }
    }
    report(reportFd, kStatus, std::to_string(status));
    _exit(0);
}

// In the starter. Returns only in the program, inside the namespace.
void startNamespace(pid_t caller, int reportFd, void (*const callerDispositions[])(int))
{
    // Ctrl-C reaches every process of the terminal's group: the starter lets
    // the reaper, which forwards signals, decide.
    setEndingSignals(SIG_IGN);
    bool withUserNamespace = false;
    std::string why = unsharePidNamespace(withUserNamespace);
    if (!why.empty()) {
        report(reportFd, kRefused, why);
        _exit(0);
    }
    dieWith(caller);
    pid_t reaper = fork();
    if (reaper < 0) {
        report(reportFd, kRefused, withErrno("fork of the reaper"));
        _exit(0);
    }
    if (reaper == 0) {
        // PID 1 sees no parent: the starter waits for it and cannot go first
        // unless killed.
        (void)prctl(PR_SET_PDEATHSIG, SIGKILL);
        why = mountPrivateProc();
        if (!why.empty()) {
            report(reportFd, kRefused, why);
            _exit(0);
        }
        (void)setenv(kInsideVariable, pidNamespaceId().c_str(), 1);
        report(reportFd, kStarting, "");
        pid_t program = fork();
        if (program < 0) {
            _exit(1); // the caller says the status was lost
        }
        if (program == 0) {
            for (size_t i = 0; i < sizeof(kForwardedSignals) / sizeof(kForwardedSignals[0]); ++i) {
                (void)signal(kForwardedSignals[i], callerDispositions[i]);
            }
            if (withUserNamespace) {
                dropCapabilities();
            }
            return;
        }
        reap(program, reportFd);
    }
    report(reportFd, kReaperPid, std::to_string(reaper));
    int status = 0;
    while (waitpid(reaper, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(0);
}

// What the starter and the reaper said.
struct Reports {
    bool started = false;
    bool hasStatus = false;
    int status = 0;
    std::string refusal;

    // One line; the reaper's pid is where the ending signals go from now on.
    void take(const std::string &line)
    {
        if (line.empty() || (started && line[0] == kRefused)) {
            return;
        }
        const std::string text = line.substr(1);
        switch (line[0]) {
        case kReaperPid: forwardEndingSignalsTo(static_cast<pid_t>(atoi(text.c_str()))); break;
        case kRefused: refusal = text; break;
        case kStarting: started = true; break;
        case kStatus:
            hasStatus = true;
            status = atoi(text.c_str());
            break;
        default: break;
        }
    }
};

std::string describe(int status)
{
    if (WIFSIGNALED(status)) {
        return "by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    }
    return "with exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

// Ends the caller as the program ended.
[[noreturn]] void endAs(int status)
{
    if (WIFSIGNALED(status)) {
        int signal = WTERMSIG(status);
        (void)::signal(signal, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        (void)sigprocmask(SIG_UNBLOCK, &only, nullptr);
        (void)raise(signal);
        _exit(128 + signal);
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

} // namespace

const std::string &privateProcessTableRefusal()
{
    return g_refusal;
}

void enterPrivateProcessTable()
{
    if (insideAlready()) {
        g_refusal.clear();
        return;
    }
    void (*callerDispositions[sizeof(kForwardedSignals) / sizeof(kForwardedSignals[0])])(int);
    for (size_t i = 0; i < sizeof(kForwardedSignals) / sizeof(kForwardedSignals[0]); ++i) {
        struct sigaction current {};
        (void)sigaction(kForwardedSignals[i], nullptr, &current);
        callerDispositions[i] = current.sa_handler;
    }

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        g_refusal = withErrno("pipe2");
        return;
    }
    (void)fflush(nullptr);
    pid_t caller = getpid();
    pid_t starter = fork();
    if (starter < 0) {
        g_refusal = withErrno("fork of the starter");
        close(report[0]);
        close(report[1]);
        return;
    }
    if (starter == 0) {
        close(report[0]);
        startNamespace(caller, report[1], callerDispositions);
        close(report[1]);
        g_refusal.clear();
        return;
    }
    close(report[1]);

    // Every line until both the starter and the reaper have ended.
    Reports reports;
    std::string pending;
    char chunk[256];
    ssize_t got;
    while ((got = read(report[0], chunk, sizeof(chunk))) != 0) {
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            break;
        }
        pending.append(chunk, static_cast<size_t>(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            reports.take(pending.substr(0, end));
        }
        if (pending.size() > kReportLimit) {
            pending.clear();
        }
    }
    close(report[0]);
    g_forwardTo = 0; // the reaper has ended: its pid may be another's soon
    int starterStatus = 0;
    while (waitpid(starter, &starterStatus, 0) < 0 && errno == EINTR) {
    }

    if (reports.hasStatus) {
        endAs(reports.status);
    }
    if (reports.started) {
        // The program ran, but the reaper ended without its status (killed).
        (void)fprintf(stderr, "private process table: the program's status was lost\n");
        _exit(1);
    }
    g_refusal = reports.refusal.empty() ? "the process making the namespace ended " + describe(starterStatus) +
                                              " before the program started"
                                        : reports.refusal;
}

} // namespace qx::test
