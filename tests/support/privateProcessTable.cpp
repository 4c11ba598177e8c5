// The processes behind EnterPrivateProcessTable, each a fork of the caller:
//
//   caller   waits for the program's status and ends with it
//   starter  makes the PID namespace (with a user namespace when not root)
//   reaper   PID 1 of the namespace: mounts its /proc, reaps every orphan
//   program  PID 2, returns from EnterPrivateProcessTable and runs the tests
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

std::string Errno(const char *What)
{
    return std::string(What) + ": " + strerror(errno);
}

std::string PidNamespaceId()
{
    char link[64] = {0};
    ssize_t got = readlink(kPidNamespaceLink, link, sizeof(link) - 1);
    return got > 0 ? std::string(link, static_cast<size_t>(got)) : "";
}

bool InsideAlready()
{
    const char *inside = getenv(kInsideVariable);
    return inside != nullptr && *inside != '\0' && PidNamespaceId() == inside;
}

void Report(int Fd, char Kind, const std::string &Text)
{
    std::string line = Kind + Text + '\n';
    size_t done = 0;
    while (done < line.size()) {
        ssize_t put = write(Fd, line.data() + done, line.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return;
        }
        done += static_cast<size_t>(put);
    }
}

bool WriteFile(const char *Path, const std::string &Text)
{
    int fd = open(Path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool written = write(fd, Text.data(), Text.size()) == static_cast<ssize_t>(Text.size());
    close(fd);
    return written;
}

void ForwardSignal(int Signal)
{
    if (g_forwardTo > 0) {
        (void)kill(g_forwardTo, Signal);
    }
}

void ForwardEndingSignalsTo(pid_t Pid)
{
    g_forwardTo = Pid;
    struct sigaction forward {};
    forward.sa_handler = ForwardSignal;
    forward.sa_flags = SA_RESTART;
    sigemptyset(&forward.sa_mask);
    for (int signal : kForwardedSignals) {
        (void)sigaction(signal, &forward, nullptr);
    }
}

void SetEndingSignals(void (*Handler)(int))
{
    for (int signal : kForwardedSignals) {
        (void)::signal(signal, Handler);
    }
}

// Dies when Parent does; at once when it is gone already.
void DieWith(pid_t Parent)
{
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != Parent) {
        _exit(1);
    }
}

// The starter's children are made in a new PID namespace. Root gets one
// outright; anyone else in a user namespace of their own, mapped to their
// own ids.
std::string UnsharePidNamespace(bool &WithUserNamespace)
{
    WithUserNamespace = false;
    if (unshare(CLONE_NEWPID) == 0) {
        return "";
    }
    if (errno != EPERM) {
        return Errno("unshare(CLONE_NEWPID)");
    }
    const std::string uid = std::to_string(geteuid());
    const std::string gid = std::to_string(getegid());
    if (unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0) {
        return Errno("unshare(CLONE_NEWPID) is not permitted, nor with a user namespace (unshare(CLONE_NEWUSER))");
    }
    if (!WriteFile("/proc/self/setgroups", "deny") || !WriteFile("/proc/self/uid_map", uid + " " + uid + " 1\n") ||
        !WriteFile("/proc/self/gid_map", gid + " " + gid + " 1\n")) {
        return Errno("mapping the ids into the user namespace");
    }
    WithUserNamespace = true;
    return "";
}

// In the reaper: a mount namespace whose /proc shows the new PID namespace.
std::string MountPrivateProc()
{
    if (getpid() != 1) {
        return "the new PID namespace did not make the reaper its PID 1";
    }
    if (unshare(CLONE_NEWNS) != 0) {
        return Errno("unshare(CLONE_NEWNS)");
    }
    if (mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0) {
        return Errno("making the mounts private");
    }
    if (mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
        return Errno("mounting a private /proc");
    }
    return "";
}

// A program in a user namespace of its own has every capability there; it is
// given back the caller's, none.
void DropCapabilities()
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    (void)syscall(SYS_capset, &header, none);
}

// PID 1: reaps every process of the namespace until the program ends, then
// reports its status and ends, which ends whatever is left in the namespace.
[[noreturn]] void Reap(pid_t Program, int ReportFd)
{
    ForwardEndingSignalsTo(Program);
    int status = 0;
    for (;;) {
        int reaped = 0;
        pid_t pid = wait(&reaped);
        if (pid == Program) {
            status = reaped;
            break;
        }
        if (pid < 0 && errno != EINTR) {
            _exit(1); // no status: the caller says it was lost
        }
    }
    Report(ReportFd, kStatus, std::to_string(status));
    _exit(0);
}

// In the starter. Returns only in the program, inside the namespace.
void StartNamespace(pid_t Caller, int ReportFd, void (*const CallerDispositions[])(int))
{
    // Ctrl-C reaches every process of the terminal's group: the starter lets
    // the reaper, which forwards signals, decide.
    SetEndingSignals(SIG_IGN);
    bool withUserNamespace = false;
    std::string why = UnsharePidNamespace(withUserNamespace);
    if (!why.empty()) {
        Report(ReportFd, kRefused, why);
        _exit(0);
    }
    DieWith(Caller);
    pid_t reaper = fork();
    if (reaper < 0) {
        Report(ReportFd, kRefused, Errno("fork of the reaper"));
        _exit(0);
    }
    if (reaper == 0) {
        // PID 1 sees no parent: the starter waits for it and cannot go first
        // unless killed.
        (void)prctl(PR_SET_PDEATHSIG, SIGKILL);
        why = MountPrivateProc();
        if (!why.empty()) {
            Report(ReportFd, kRefused, why);
            _exit(0);
        }
        (void)setenv(kInsideVariable, PidNamespaceId().c_str(), 1);
        Report(ReportFd, kStarting, "");
        pid_t program = fork();
        if (program < 0) {
            _exit(1); // the caller says the status was lost
        }
        if (program == 0) {
            for (size_t i = 0; i < sizeof(kForwardedSignals) / sizeof(kForwardedSignals[0]); ++i) {
                (void)signal(kForwardedSignals[i], CallerDispositions[i]);
            }
            if (withUserNamespace) {
                DropCapabilities();
            }
            return;
        }
        Reap(program, ReportFd);
    }
    Report(ReportFd, kReaperPid, std::to_string(reaper));
    int status = 0;
    while (waitpid(reaper, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(0);
}

// What the starter and the reaper said.
struct Reports {
    bool Started = false;
    bool HasStatus = false;
    int Status = 0;
    std::string Refusal;

    // One line; the reaper's pid is where the ending signals go from now on.
    void Take(const std::string &Line)
    {
        if (Line.empty() || (Started && Line[0] == kRefused)) {
            return;
        }
        const std::string text = Line.substr(1);
        switch (Line[0]) {
        case kReaperPid: ForwardEndingSignalsTo(static_cast<pid_t>(atoi(text.c_str()))); break;
        case kRefused: Refusal = text; break;
        case kStarting: Started = true; break;
        case kStatus:
            HasStatus = true;
            Status = atoi(text.c_str());
            break;
        default: break;
        }
    }
};

std::string Describe(int Status)
{
    if (WIFSIGNALED(Status)) {
        return "by signal " + std::to_string(WTERMSIG(Status)) + " (" + strsignal(WTERMSIG(Status)) + ")";
    }
    return "with exit status " + std::to_string(WIFEXITED(Status) ? WEXITSTATUS(Status) : -1);
}

// Ends the caller as the program ended.
[[noreturn]] void EndAs(int Status)
{
    if (WIFSIGNALED(Status)) {
        int signal = WTERMSIG(Status);
        (void)::signal(signal, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        (void)sigprocmask(SIG_UNBLOCK, &only, nullptr);
        (void)raise(signal);
        _exit(128 + signal);
    }
    _exit(WIFEXITED(Status) ? WEXITSTATUS(Status) : 1);
}

} // namespace

const std::string &PrivateProcessTableRefusal()
{
    return g_refusal;
}

void EnterPrivateProcessTable()
{
    if (InsideAlready()) {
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
        g_refusal = Errno("pipe2");
        return;
    }
    (void)fflush(nullptr);
    pid_t caller = getpid();
    pid_t starter = fork();
    if (starter < 0) {
        g_refusal = Errno("fork of the starter");
        close(report[0]);
        close(report[1]);
        return;
    }
    if (starter == 0) {
        close(report[0]);
        StartNamespace(caller, report[1], callerDispositions);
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
            reports.Take(pending.substr(0, end));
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

    if (reports.HasStatus) {
        EndAs(reports.Status);
    }
    if (reports.Started) {
        // The program ran, but the reaper ended without its status (killed).
        (void)fprintf(stderr, "private process table: the program's status was lost\n");
        _exit(1);
    }
    g_refusal = reports.Refusal.empty() ? "the process making the namespace ended " + Describe(starterStatus) +
                                              " before the program started"
                                        : reports.Refusal;
}

} // namespace qx::test
