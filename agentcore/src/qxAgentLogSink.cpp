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
// it is not chosen and no line is in it (Lines counts those inside).
struct ChosenSink {
    const SinkKind Kind;
    QX_AgentLogSinkFn Fn = nullptr;
    void *User = nullptr;
    std::atomic<unsigned> Lines{0};
    bool Awaited = false;            // a change waits for its lines to leave; under g_choosers
    ChosenSink *NextExtra = nullptr; // under g_choosers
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
ChosenSink *EnterChosenSink()
{
    for (;;) {
        ChosenSink *sink = g_chosen.load(std::memory_order_acquire);
        if (sink->Kind != SinkKind::Callback) {
            return sink;
        }
        sink->Lines.fetch_add(1, std::memory_order_seq_cst);
        // Still the chosen one after the count: a change now waits for this line.
        if (g_chosen.load(std::memory_order_seq_cst) == sink) {
            return sink;
        }
        sink->Lines.fetch_sub(1, std::memory_order_release);
    }
}

bool IsFree(ChosenSink &Sink)
{
    return &Sink != g_chosen.load(std::memory_order_relaxed) && !Sink.Awaited &&
           Sink.Lines.load(std::memory_order_seq_cst) == 0;
}

// A callback record no line is in, taken from the pool or added to it;
// nullptr without memory. Under g_choosers.
ChosenSink *FreeCallbackSink()
{
    for (ChosenSink &sink : g_callbackSinks) {
        if (IsFree(sink)) {
            return &sink;
        }
    }
    for (ChosenSink *sink = g_extraCallbackSinks; sink != nullptr; sink = sink->NextExtra) {
        if (IsFree(*sink)) {
            return sink;
        }
    }
    auto *added = new (std::nothrow) ChosenSink{SinkKind::Callback};
    if (added != nullptr) {
        added->NextExtra = g_extraCallbackSinks;
        g_extraCallbackSinks = added;
    }
    return added;
}

// Chooses Next (set up under the lock by Prepare); then, unless called from
// within a callback, lets the lines of other threads still in the replaced
// callback leave it. No lock is held meanwhile, and a change from within a
// callback waits for nothing, so that no two threads wait for each other.
template <typename Prepare> bool Choose(Prepare &&PrepareNext)
{
    const bool fromCallback = t_callbackDepth > 0;
    ChosenSink *previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_choosers);
        ChosenSink *next = PrepareNext();
        if (next == nullptr) {
            return false;
        }
        previous = g_chosen.exchange(next, std::memory_order_seq_cst);
        if (previous->Kind != SinkKind::Callback || previous == next || fromCallback) {
            return true;
        }
        previous->Awaited = true;
    }
    constexpr unsigned kYieldsBeforeSleeping = 100;
    constexpr timespec kSleep = {0, 1000000}; // 1 ms: a callback that blocks
    // As long as the callback takes, like the lock a line held around it before.
    for (unsigned round = 0; previous->Lines.load(std::memory_order_seq_cst) > 0; ++round) {
        if (round < kYieldsBeforeSleeping) {
            sched_yield();
        } else {
            nanosleep(&kSleep, nullptr);
        }
    }
    std::lock_guard<std::mutex> lock(g_choosers);
    previous->Awaited = false;
    return true;
}

void ChooseFixedSink(ChosenSink &Fixed)
{
    (void)Choose([&Fixed] { return &Fixed; });
}

bool ChooseCallback(QX_AgentLogSinkFn Fn, void *User)
{
    return Choose([Fn, User] {
        ChosenSink *next = FreeCallbackSink();
        if (next != nullptr) {
            next->Fn = Fn;
            next->User = User;
        }
        return next;
    });
}

struct SyslogLevel {
    uint32_t Level;
    int Priority;
};

constexpr SyslogLevel kSyslogLevels[] = {
    {QX_LOG_LEVEL_INFO, LOG_INFO},
    {QX_LOG_LEVEL_NOTICE, LOG_NOTICE},
    {QX_LOG_LEVEL_WARNING, LOG_WARNING},
    {QX_LOG_LEVEL_ERROR, LOG_ERR},
};

int SyslogPriority(uint32_t Level)
{
    for (const SyslogLevel &entry : kSyslogLevels) {
        if (entry.Level == Level) {
            return entry.Priority;
        }
    }
    return LOG_DEBUG;
}

// "tag: " line "\n" in the room around the line, or in a copy when the tag
// is longer than that room.
struct StderrText {
    const char *Data;
    size_t Size;
    std::string LongTagCopy;
};

void FrameForStderr(const char *Tag, qx::agent::SinkLine Line, StderrText &Out)
{
    char *end = Line.Text + Line.Length;
    if (Line.Length == 0 || end[-1] != '\n') {
        *end++ = '\n';
    }
    size_t tagLength = strlen(Tag);
    if (tagLength + 2 > qx::agent::kSinkHeadroomBytes) {
        Out.LongTagCopy = std::string(Tag) + ": " + std::string(Line.Text, static_cast<size_t>(end - Line.Text));
        Out.Data = Out.LongTagCopy.data();
        Out.Size = Out.LongTagCopy.size();
        return;
    }
    char *start = Line.Text - tagLength - 2;
    memcpy(start, Tag, tagLength); // NOLINT(bugprone-not-null-terminated-result): framed bytes, not a C string
    start[tagLength] = ':';
    start[tagLength + 1] = ' ';
    Out.Data = start;
    Out.Size = static_cast<size_t>(end - start);
}

// One write for the whole line, so that lines of threads do not interleave.
void WriteToStderr(const char *Tag, qx::agent::SinkLine Line)
{
    StderrText text;
    FrameForStderr(Tag, Line, text);
    (void)qx::posix::writeAll(STDERR_FILENO,
                              std::string_view(text.Data, text.Size)); // nowhere to report a broken stderr
}

// A record per line: syslog daemons mangle embedded newlines.
void WriteToSyslog(uint32_t Level, qx::agent::SinkLine Line)
{
    int priority = SyslogPriority(Level);
    const char *start = Line.Text;
    const char *textEnd = Line.Text + Line.Length;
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

void LogSinkWrite(const char *Tag, uint32_t Level, SinkLine Line)
{
    ChosenSink *sink = EnterChosenSink();
    switch (sink->Kind) {
    case SinkKind::Stderr: WriteToStderr(Tag, Line); break;
    case SinkKind::Syslog: WriteToSyslog(Level, Line); break;
    case SinkKind::Callback: {
        unsigned &depth = t_callbackDepth;
        ++depth;
        sink->Fn(sink->User, Tag, Level, Line.Text);
        --depth;
        sink->Lines.fetch_sub(1, std::memory_order_release);
        break;
    }
    }
}

} // namespace qx::agent

extern "C" QX_EXPORT void QX_AgentLogUseStderr(void)
{
    ChooseFixedSink(g_stderrSink);
}

extern "C" QX_EXPORT void QX_AgentLogUseSyslog(int Facility)
{
    openlog(qx::agent::kAgentLogTag, LOG_PID, Facility);
    ChooseFixedSink(g_syslogSink);
}

extern "C" QX_EXPORT QX_ERR_T QX_AgentLogUseCallback(QX_AgentLogSinkFn Fn, void *User)
{
    if (Fn == nullptr) {
        return -QX_EINVAL;
    }
    return ChooseCallback(Fn, User) ? 0 : -QX_ENOMEM;
}
