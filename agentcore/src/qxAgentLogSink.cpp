// Where finished log lines go: stderr, syslog or the agent's callback.
#include "qxAgentLogSink.h"

#include <sched.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <string_view>

#include "qxPosix/Io.h"
#include "quorvexAgentCore.h"
#include "quorvexLogTemplate.h"

namespace {

enum class SinkKind { Stderr, Syslog, Callback };

// A sink a line may be handed to. Each line reads the chosen one through one
// atomic pointer, without a lock. The stderr and syslog sinks never change;
// a callback sink is a record of a pool, written for a new callback only when
// it is not chosen and no line is in it (lines counts those inside).
struct ChosenSink {
    const SinkKind kind;
    QX_AgentLogSinkFn fn = nullptr;
    void *user = nullptr;
    std::atomic<unsigned> lines{0};
    bool awaited = false;            // a change waits for its lines to leave; under g_choosers
    ChosenSink *nextExtra = nullptr; // under g_choosers
};

ChosenSink g_stderrSink{SinkKind::Stderr};
ChosenSink g_syslogSink{SinkKind::Syslog};
ChosenSink g_callbackSinks[] = {{SinkKind::Callback}, {SinkKind::Callback}, {SinkKind::Callback}};
// Records beyond those, when lines of earlier callbacks are still in all of
// them; never freed, as a line may still count itself in and out of one.
ChosenSink *g_extraCallbackSinks = nullptr; // under g_choosers
std::atomic<ChosenSink *> g_chosen{&g_stderrSink};
std::mutex g_choosers; // held for no wait

// Callbacks the calling thread is inside (a sink may log).
thread_local unsigned t_callbackDepth = 0;

// The chosen sink entered for one line; a callback sink counts the line so
// that it is not reused under it.
ChosenSink *enterChosenSink()
{
    for (;;) {
        ChosenSink *sink = g_chosen.load(std::memory_order_acquire);
        if (sink->kind != SinkKind::Callback) {
            return sink;
        }
        sink->lines.fetch_add(1, std::memory_order_seq_cst);
        // Still the chosen one after the count: a change now waits for this line.
        if (g_chosen.load(std::memory_order_seq_cst) == sink) {
            return sink;
        }
        sink->lines.fetch_sub(1, std::memory_order_release);
    }
}

bool isFree(ChosenSink &sink)
{
    return &sink != g_chosen.load(std::memory_order_relaxed) && !sink.awaited &&
           sink.lines.load(std::memory_order_seq_cst) == 0;
}

// A callback record no line is in, taken from the pool or added to it;
// nullptr without memory. Under g_choosers.
ChosenSink *freeCallbackSink()
{
    for (ChosenSink &sink : g_callbackSinks) {
        if (isFree(sink)) {
            return &sink;
        }
    }
    for (ChosenSink *sink = g_extraCallbackSinks; sink != nullptr; sink = sink->nextExtra) {
        if (isFree(*sink)) {
            return sink;
        }
    }
    auto *added = new (std::nothrow) ChosenSink{SinkKind::Callback};
    if (added != nullptr) {
        added->nextExtra = g_extraCallbackSinks;
        g_extraCallbackSinks = added;
    }
    return added;
}

// Chooses Next (set up under the lock by Prepare); then, unless called from
// within a callback, lets the lines of other threads still in the replaced
// callback leave it. No lock is held meanwhile, and a change from within a
// callback waits for nothing, so that no two threads wait for each other.
template <typename Prepare> bool choose(Prepare &&prepareNext)
{
    const bool fromCallback = t_callbackDepth > 0;
    ChosenSink *previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_choosers);
        ChosenSink *next = prepareNext();
        if (next == nullptr) {
            return false;
        }
        previous = g_chosen.exchange(next, std::memory_order_seq_cst);
        if (previous->kind != SinkKind::Callback || previous == next || fromCallback) {
            return true;
        }
        previous->awaited = true;
    }
    constexpr unsigned kYieldsBeforeSleeping = 100;
    constexpr timespec kSleep = {0, 1000000}; // 1 ms: a callback that blocks
    // As long as the callback takes, like the lock a line held around it before.
    for (unsigned round = 0; previous->lines.load(std::memory_order_seq_cst) > 0; ++round) {
        if (round < kYieldsBeforeSleeping) {
            sched_yield();
        } else {
            nanosleep(&kSleep, nullptr);
        }
    }
    std::lock_guard<std::mutex> lock(g_choosers);
    previous->awaited = false;
    return true;
}

void chooseFixedSink(ChosenSink &fixed)
{
    (void)choose([&fixed] { return &fixed; });
}

bool chooseCallback(QX_AgentLogSinkFn fn, void *user)
{
    return choose([fn, user] {
        ChosenSink *next = freeCallbackSink();
        if (next != nullptr) {
            next->fn = fn;
            next->user = user;
        }
        return next;
    });
}

struct SyslogLevel {
    uint32_t level;
    int priority;
};

constexpr SyslogLevel kSyslogLevels[] = {
    {QX_LOG_LEVEL_INFO, LOG_INFO},
    {QX_LOG_LEVEL_NOTICE, LOG_NOTICE},
    {QX_LOG_LEVEL_WARNING, LOG_WARNING},
    {QX_LOG_LEVEL_ERROR, LOG_ERR},
};

int syslogPriority(uint32_t level)
{
    for (const SyslogLevel &entry : kSyslogLevels) {
        if (entry.level == level) {
            return entry.priority;
        }
    }
    return LOG_DEBUG;
}

// "tag: " line "\n" in the room around the line, or in a copy when the tag
// is longer than that room.
struct StderrText {
    const char *data;
    size_t size;
    std::string longTagCopy;
};

void frameForStderr(const char *tag, qx::agent::SinkLine line, StderrText &out)
{
    char *end = line.text + line.length;
    if (line.length == 0 || end[-1] != '\n') {
        *end++ = '\n';
    }
    size_t tagLength = strlen(tag);
    if (tagLength + 2 > qx::agent::kSinkHeadroomBytes) {
        out.longTagCopy = std::string(tag) + ": " + std::string(line.text, static_cast<size_t>(end - line.text));
        out.data = out.longTagCopy.data();
        out.size = out.longTagCopy.size();
        return;
    }
    char *start = line.text - tagLength - 2;
    memcpy(start, tag, tagLength); // NOLINT(bugprone-not-null-terminated-result): framed bytes, not a C string
    start[tagLength] = ':';
    start[tagLength + 1] = ' ';
    out.data = start;
    out.size = static_cast<size_t>(end - start);
}

// One write for the whole line, so that lines of threads do not interleave.
void writeToStderr(const char *tag, qx::agent::SinkLine line)
{
    StderrText text;
    frameForStderr(tag, line, text);
    (void)qx::posix::writeAll(STDERR_FILENO,
                              std::string_view(text.data, text.size)); // nowhere to report a broken stderr
}

// A record per line: syslog daemons mangle embedded newlines.
void writeToSyslog(uint32_t level, qx::agent::SinkLine line)
{
    int priority = syslogPriority(level);
    const char *start = line.text;
    const char *textEnd = line.text + line.length;
    while (start < textEnd) {
        const auto *newline = static_cast<const char *>(memchr(start, '\n', static_cast<size_t>(textEnd - start)));
        const char *end = newline != nullptr ? newline : textEnd;
        if (end > start) {
            syslog(priority, "%.*s", static_cast<int>(end - start), start);
        }
        start = end + 1;
    }
}

} // namespace

namespace qx::agent {

void logSinkWrite(const char *tag, uint32_t level, SinkLine line)
{
    ChosenSink *sink = enterChosenSink();
    switch (sink->kind) {
    case SinkKind::Stderr: writeToStderr(tag, line); break;
    case SinkKind::Syslog: writeToSyslog(level, line); break;
    case SinkKind::Callback: {
        unsigned &depth = t_callbackDepth;
        ++depth;
        sink->fn(sink->user, tag, level, line.text);
        --depth;
        sink->lines.fetch_sub(1, std::memory_order_release);
        break;
    }
    }
}

} // namespace qx::agent

extern "C" QX_EXPORT void QX_AgentLogUseStderr(void)
{
    chooseFixedSink(g_stderrSink);
}

extern "C" QX_EXPORT void QX_AgentLogUseSyslog(int Facility)
{
    openlog(qx::agent::kAgentLogTag, LOG_PID, Facility);
    chooseFixedSink(g_syslogSink);
}

extern "C" QX_EXPORT QX_ERR_T QX_AgentLogUseCallback(QX_AgentLogSinkFn Fn, void *User)
{
    if (Fn == nullptr) {
        return -QX_EINVAL;
    }
    return chooseCallback(Fn, User) ? 0 : -QX_ENOMEM;
}
