// Reads of /proc/<pid>/cmdline noted for the command-line recorder
// (quorvexAgentProcScan.h), and the log's escaping of an argument offered to
// the agent, so that it can show such a command line as the log would.
#include "qxAgentCmdLineWatch.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "qxAgentBoundedText.h"
#include "qxAgentErrnoGuard.h"
#include "qxAgentLogEscape.h"
#include "quorvexAgentProcScan.h"
#include "qxPosix/Decimal.h"
#include "qxPosix/Proc.h"

namespace {

constexpr char kProcPrefix[] = "/proc/";
constexpr char kCmdLineSuffix[] = "/cmdline";
// Linux pids stay below 2^22: a longer run of digits (leading zeros counted)
// names no process.
constexpr size_t kMaxPidDigits = 9;

struct Recorder {
    QX_AgentCmdLineReadFn fn = nullptr;
    void *user = nullptr;
};

struct WatchedFile {
    QX_FILE fd;
    pid_t pid;
};

std::mutex g_mutex;
Recorder g_recorder;                // guarded by g_mutex
std::vector<WatchedFile> g_watched; // guarded by g_mutex; a scan holds one at a time
std::atomic<bool> g_recording{false};
std::atomic<size_t> g_watchedCount{0}; // g_watched.size(), read without the lock

// The pid of "/proc/<decimal pid>/cmdline", 0 for any other path.
pid_t cmdLinePid(const char *path)
{
    if (strncmp(path, kProcPrefix, sizeof(kProcPrefix) - 1) != 0) {
        return 0;
    }
    const char *digits = path + sizeof(kProcPrefix) - 1;
    const char *suffix = strchr(digits, '/');
    if (suffix == nullptr || strcmp(suffix, kCmdLineSuffix) != 0) {
        return 0;
    }
    std::optional<uint64_t> pid = qx::posix::parseDecimal(
        std::string_view(digits, static_cast<size_t>(suffix - digits)), qx::posix::kMaxPidText, kMaxPidDigits);
    return pid ? static_cast<pid_t>(*pid) : 0;
}

// Drops fd's entry; the caller holds g_mutex.
void forgetLocked(QX_FILE fd)
{
    for (auto it = g_watched.begin(); it != g_watched.end(); ++it) {
        if (it->fd == fd) {
            g_watched.erase(it);
            g_watchedCount.store(g_watched.size(), std::memory_order_relaxed);
            return;
        }
    }
}

} // namespace

namespace qx::agent {

void cmdLineFileOpened(QX_FILE fd, const char *path)
{
    const pid_t pid = g_recording.load(std::memory_order_relaxed) ? cmdLinePid(path) : 0;
    if (pid <= 0 && g_watchedCount.load(std::memory_order_relaxed) == 0) {
        return;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    // A descriptor closed without QX_Close may come back for another file.
    forgetLocked(fd);
    if (pid > 0 && g_recorder.fn != nullptr) {
        g_watched.push_back({fd, pid});
        g_watchedCount.store(g_watched.size(), std::memory_order_relaxed);
    }
}

void cmdLineFileRead(QX_FILE fd, const void *buf, size_t asked, QX_LEN_ERR_T result)
{
    if (g_watchedCount.load(std::memory_order_relaxed) == 0) {
        return;
    }
    QX_AGENT_CMDLINE_READ read = {0, result, static_cast<const char *>(buf), asked};
    Recorder recorder;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (const WatchedFile &file : g_watched) {
            if (file.fd == fd) {
                read.Pid = file.pid;
                recorder = g_recorder;
                break;
            }
        }
    }
    if (recorder.fn != nullptr) {
        qx::agent::ErrnoGuard keepErrno; // the reader may still look at errno
        recorder.fn(recorder.user, &read);
    }
}

void cmdLineFileClosed(QX_FILE fd)
{
    if (g_watchedCount.load(std::memory_order_relaxed) == 0) {
        return;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    forgetLocked(fd);
}

} // namespace qx::agent

extern "C" QX_EXPORT void QX_AgentCmdLineSetRecorder(QX_AgentCmdLineReadFn Fn, void *User)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_recorder = {Fn, User};
    g_recording.store(Fn != nullptr, std::memory_order_relaxed);
    if (Fn == nullptr) {
        g_watched.clear();
        g_watchedCount.store(0, std::memory_order_relaxed);
    }
}

extern "C" QX_EXPORT size_t QX_AgentLogEscapeArgument(char *Out, size_t OutSize, const char *Text, size_t Length)
{
    if (Out == nullptr || OutSize == 0) {
        return OutSize;
    }
    if (Text == nullptr && Length > 0) {
        Out[0] = '\0';
        return OutSize;
    }
    qx::agent::BoundedText escaped(Out, OutSize - 1);
    qx::agent::appendEscaped(escaped, Text, Length, qx::agent::TextOrigin::Argument);
    if (escaped.truncated()) {
        Out[0] = '\0';
        return OutSize;
    }
    (void)escaped.terminated();
    return escaped.size();
}
