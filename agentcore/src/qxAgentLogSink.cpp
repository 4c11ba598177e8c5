// Where finished log lines go: stderr, syslog or the agent's callback.
#include "qxAgentLogSink.h"

#include <syslog.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "qxPosix/Io.h"
#include "quorvexAgentCore.h"
#include "quorvexLogTemplate.h"

namespace {

enum class SinkKind { Stderr, Syslog, Callback };

struct Sink {
    SinkKind Kind = SinkKind::Stderr;
    QX_AgentLogSinkFn Fn = nullptr;
    void *User = nullptr;
};

std::mutex g_sinkMutex;
Sink g_sink;

Sink CurrentSink()
{
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    return g_sink;
}

void ChooseSink(const Sink &Chosen)
{
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    g_sink = Chosen;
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
    Sink sink = CurrentSink();
    switch (sink.Kind) {
    case SinkKind::Stderr: WriteToStderr(Tag, Line); break;
    case SinkKind::Syslog: WriteToSyslog(Level, Line); break;
    case SinkKind::Callback: sink.Fn(sink.User, Tag, Level, Line.Text); break;
    }
}

} // namespace qx::agent

extern "C" QX_EXPORT void QX_AgentLogUseStderr(void)
{
    ChooseSink(Sink{});
}

extern "C" QX_EXPORT void QX_AgentLogUseSyslog(int Facility)
{
    openlog(qx::agent::kAgentLogTag, LOG_PID, Facility);
    ChooseSink(Sink{SinkKind::Syslog, nullptr, nullptr});
}

extern "C" QX_EXPORT QX_ERR_T QX_AgentLogUseCallback(QX_AgentLogSinkFn Fn, void *User)
{
    if (Fn == nullptr) {
        return -QX_EINVAL;
    }
    ChooseSink(Sink{SinkKind::Callback, Fn, User});
    return 0;
}
