// Ending a process: ask first (SIGTERM), insist after a grace time (SIGKILL).
// A recorder sees every call, and a dry run signals nothing
// (quorvexAgentKill.h).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "qxPosix/Deadline.h"
#include "qxPosix/Io.h"
#include "quorvexAgentKill.h"
#include "quorvexPlatformIo.h"

namespace {

// Time a process is given to end on SIGTERM before it is killed, and how often
// it is looked at meanwhile. A dialer that hangs up its modem session needs a
// moment; the agent's configuration path must not stall for longer.
constexpr std::chrono::milliseconds kTermGraceTime{QX_KILL_PID_GRACE_MS};
constexpr std::chrono::milliseconds kTermPollInterval{10};

// Reads the state letter of /proc/<pid>/stat: the first non-blank after the
// last ')' (the command name in parentheses may itself hold ')' or blanks).
// '\0' when it cannot be read.
char processStateLetter(pid_t pid)
{
    char path[64];
    (void)snprintf(path, sizeof(path), "/proc/%d/stat", static_cast<int>(pid));
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT || errno == ESRCH ? 'X' : '\0';
    }
    char stat[512];
    ssize_t got = qx::posix::readSome(fd, stat, sizeof(stat) - 1);
    close(fd);
    if (got <= 0) {
        // A process that is being reaped reads empty.
        return got == 0 ? 'X' : '\0';
    }
    stat[got] = '\0';
    const char *nameEnd = strrchr(stat, ')');
    if (nameEnd == nullptr) {
        return '\0';
    }
    for (const char *p = nameEnd + 1; *p != '\0'; ++p) {
        if (*p != ' ') {
            return *p;
        }
    }
    return '\0';
}

// Gone: no longer in the process table, or a zombie (dead, only waiting for
// its parent to reap it). Without /proc, only absence can be seen.
bool processIsGone(pid_t pid)
{
    switch (processStateLetter(pid)) {
    case 'Z':
    case 'X':
    case 'x': return true;
    case '\0': return kill(pid, 0) != 0 && errno == ESRCH;
    default: return false;
    }
}

bool waitUntilGone(pid_t pid, std::chrono::milliseconds budget)
{
    qx::posix::Deadline deadline(budget);
    while (!processIsGone(pid)) {
        if (deadline.passed()) {
            return false;
        }
        std::this_thread::sleep_for(kTermPollInterval);
    }
    return true;
}

struct Recorder {
    QX_AgentKillRecordFn fn = nullptr;
    void *user = nullptr;
};

std::mutex g_recorderMutex;
Recorder g_recorder;
std::atomic<bool> g_dryRun{false};

Recorder currentRecorder()
{
    std::lock_guard<std::mutex> lock(g_recorderMutex);
    return g_recorder;
}

QX_ERR_T endProcess(pid_t pid, bool dryRun)
{
    // kill() with 0 or a negative pid signals whole process groups.
    if (pid <= 0) {
        return -EINVAL;
    }
    // Signal 0 checks existence and permission exactly as SIGTERM would.
    if (kill(pid, dryRun ? 0 : SIGTERM) != 0) {
        return -errno; // -ESRCH (3) when there is no such process
    }
    if (dryRun) {
        return 0;
    }
    if (waitUntilGone(pid, kTermGraceTime)) {
        return 0;
    }
    if (kill(pid, SIGKILL) != 0) {
        // It ended between the last look and the SIGKILL.
        return errno == ESRCH ? 0 : -errno;
    }
    return 0;
}

} // namespace

extern "C" QX_EXPORT QX_ERR_T QX_KillPid(pid_t Pid)
{
    const Recorder recorder = currentRecorder();
    const bool dryRun = g_dryRun.load(std::memory_order_relaxed);
    QX_ERR_T result = endProcess(Pid, dryRun);
    if (recorder.fn != nullptr) {
        recorder.fn(recorder.user, Pid, result, dryRun ? 1 : 0);
    }
    return result;
}

extern "C" QX_EXPORT void QX_AgentKillSetRecorder(QX_AgentKillRecordFn Fn, void *User)
{
    std::lock_guard<std::mutex> lock(g_recorderMutex);
    g_recorder = {Fn, User};
}

extern "C" QX_EXPORT void QX_AgentKillSetDryRun(int DryRun)
{
    g_dryRun.store(DryRun != 0, std::memory_order_relaxed);
}

extern "C" QX_EXPORT int QX_AgentKillGetDryRun(void)
{
    return g_dryRun.load(std::memory_order_relaxed) ? 1 : 0;
}
