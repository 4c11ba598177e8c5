// Where finished log lines go: stderr, syslog or the agent's callback.
#include "qxAgentLogSink.h"

#include <sched.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "qxPosix/Io.h"
#include "quorvexAgentCore.h"
#include "quorvexLogTemplate.h"

namespace {

enum class SinkKind { Stderr, Syslog, Callback };

// A sink a line may be handed to. Each line reads the chosen one through one
// atomic pointer, without a lock. The stderr and syslog sinks never change;
// a callback sink is one of two that take turns, and one is written only
// when no line is in it any more (Lines counts those inside).
struct ChosenSink {
    const SinkKind Kind;
    QX_AgentLogSinkFn Fn = nullptr;
    void *User = nullptr;
    std::atomic<unsigned> Lines{0};
};

ChosenSink g_stderrSink{SinkKind::Stderr};
ChosenSink g_syslogSink{SinkKind::Syslog};
constexpr size_t kCallbackSinks = 2;
ChosenSink g_callbackSinks[kCallbackSinks] = {{SinkKind::Callback}, {SinkKind::Callback}};
std::atomic<ChosenSink *> g_chosen{&g_stderrSink};
std::mutex g_choosers; // one change at a time

// Lines the calling thread is inside, per callback sink: a sink that changes
// the sink must not wait for its own line.
thread_local unsigned t_linesInside[kCallbackSinks];

size_t CallbackIndex(const ChosenSink *Sink)
{
    return static_cast<size_t>(Sink - g_callbackSinks);
}

// Lets a callback sink's lines of other threads finish: as long as the
// callback takes, like the lock a line held around it before.
void WaitUntilLeft(ChosenSink &Sink)
{
    constexpr unsigned kYieldsBeforeSleeping = 100;
    constexpr timespec kSleep = {0, 1000000}; // 1 ms: a callback that blocks
    unsigned own = t_linesInside[CallbackIndex(&Sink)];
    for (unsigned round = 0; Sink.Lines.load(std::memory_order_seq_cst) > own; ++round) {
        if (round < kYieldsBeforeSleeping) {
            sched_yield();
        } else {
            nanosleep(&kSleep, nullptr);
        }
    }
}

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

void ChooseFixedSink(ChosenSink &Fixed)
{
    std::lock_guard<std::mutex> lock(g_choosers);
    ChosenSink *previous = g_chosen.exchange(&Fixed, std::memory_order_seq_cst);
    if (previous->Kind == SinkKind::Callback) {
        WaitUntilLeft(*previous);
    }
}

void ChooseCallback(QX_AgentLogSinkFn Fn, void *User)
{
    std::lock_guard<std::mutex> lock(g_choosers);
    ChosenSink *previous = g_chosen.load(std::memory_order_relaxed);
    // The one not chosen; lines that found it chosen before the last change
    // have left it, but one may still be counting itself in and out.
    ChosenSink &next = g_callbackSinks[previous == &g_callbackSinks[0] ? 1 : 0];
    WaitUntilLeft(next);
    next.Fn = Fn;
    next.User = User;
    g_chosen.store(&next, std::memory_order_seq_cst);
    if (previous->Kind == SinkKind::Callback) {
        WaitUntilLeft(*previous);
    }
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
        unsigned &inside = t_linesInside[CallbackIndex(sink)];
        ++inside;
        sink->Fn(sink->User, Tag, Level, Line.Text);
        --inside;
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
    ChooseCallback(Fn, User);
    return 0;
}
