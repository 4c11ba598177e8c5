// Where finished log lines go: stderr, syslog or the agent's callback.
#include "qxAgentLogSink.h"

#include <syslog.h>
#include <unistd.h>

#include <mutex>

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

// One write for the whole line, so that lines of threads do not interleave.
void WriteToStderr(const char *Tag, const std::string &Line)
{
    std::string text = std::string(Tag) + ": " + Line;
    if (text.back() != '\n') {
        text.push_back('\n');
    }
    (void)qx::posix::writeAll(STDERR_FILENO, text); // nowhere to report a broken stderr
}

// A record per line: syslog daemons mangle embedded newlines.
void WriteToSyslog(uint32_t Level, const std::string &Line)
{
    int priority = SyslogPriority(Level);
    size_t start = 0;
    while (start < Line.size()) {
        size_t end = Line.find('\n', start);
        if (end == std::string::npos) {
            end = Line.size();
        }
        if (end > start) {
            syslog(priority, "%.*s", static_cast<int>(end - start), Line.c_str() + start);
        }
        start = end + 1;
    }
}

} // namespace

namespace qxagent {

void LogSinkWrite(const char *Tag, uint32_t Level, const std::string &Line)
{
    Sink sink = CurrentSink();
    switch (sink.Kind) {
    case SinkKind::Stderr: WriteToStderr(Tag, Line); break;
    case SinkKind::Syslog: WriteToSyslog(Level, Line); break;
    case SinkKind::Callback: sink.Fn(sink.User, Tag, Level, Line.c_str()); break;
    }
}

} // namespace qxagent

extern "C" QX_EXPORT void QX_AgentLogUseStderr(void)
{
    ChooseSink(Sink{});
}

extern "C" QX_EXPORT void QX_AgentLogUseSyslog(int Facility)
{
    openlog(qxagent::kAgentLogTag, LOG_PID, Facility);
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
