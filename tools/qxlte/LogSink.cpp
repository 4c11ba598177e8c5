/*
 * Receives the agent core's log lines through one callback, hands each to the registered
 * listeners, then prints it when its level reaches the threshold. The threshold and the listener
 * list are shared by the whole process and used here without a lock. Listeners add themselves on
 * construction and leave on destruction.
 */
#include "LogSink.h"

#include <unistd.h>

#include <algorithm>

#include "qxPosix/Io.h"
#include "quorvexAgentCore.h"
#include "quorvexLogTemplate.h"

namespace qx::cli {

namespace {

uint32_t g_threshold = QX_AGENT_LOG_THRESHOLD_DEFAULT;
std::vector<LogListener *> g_listeners;

// The agent's stderr form: the tag, ": ", the line.
void sink(void *, const char *tag, uint32_t level, const char *line)
{
    LogLine logLine{level, line};
    // Iterates over a copy, so a listener registered from within onLine cannot invalidate the
    // loop.
    for (LogListener *listener : std::vector<LogListener *>(g_listeners)) {
        listener->onLine(logLine);
    }
    if (level >= g_threshold) {
        std::string text = std::string(tag) + ": " + line;
        if (text.back() != '\n') {
            text.push_back('\n');
        }
        (void)qx::posix::writeAll(STDERR_FILENO, text);
    }
}

} // namespace

void setPrintThreshold(uint32_t threshold)
{
    g_threshold = threshold;
}

void installLogSink(uint32_t threshold)
{
    g_threshold = threshold;
    QX_AgentLogUseCallback(sink, nullptr);
    // The core's own threshold is 0 so that listeners also get lines too low to be printed; sink()
    // does the filtering for printing.
    QX_AgentLogSetThreshold(QX_AGENT_LOG_ALL_MODULES, 0);
}

LogListener::LogListener()
{
    g_listeners.push_back(this);
}

LogListener::~LogListener()
{
    g_listeners.erase(std::remove(g_listeners.begin(), g_listeners.end(), this), g_listeners.end());
}

std::vector<LogLine> LogCapture::take()
{
    std::vector<LogLine> taken;
    taken.swap(lines_);
    return taken;
}

const std::vector<LogLevelName> &logLevelNames()
{
    static const std::vector<LogLevelName> names = {
        {"info", QX_LOG_LEVEL_INFO},   {"notice", QX_LOG_LEVEL_NOTICE},     {"warning", QX_LOG_LEVEL_WARNING},
        {"error", QX_LOG_LEVEL_ERROR}, {"off", QX_AGENT_LOG_THRESHOLD_OFF},
    };
    return names;
}

std::string logMessage(const std::string &line)
{
    size_t end = line.find("] ");
    // The first "] " ends the prefix: "[x] up\n" becomes "up". A line without one is kept whole,
    // apart from its trailing newlines.
    std::string message = end == std::string::npos ? line : line.substr(end + 2);
    while (!message.empty() && message.back() == '\n') {
        message.pop_back();
    }
    return message;
}

} // namespace qx::cli
