/*
 * Routes the agent core's log through a callback into one process-wide list, which the object's
 * readers copy out under a mutex. Construction empties the list before installing the callback,
 * and destruction restores the stderr sink and the default thresholds. Because the list is shared,
 * two captures alive at once would mix their lines.
 */
#include "capturedLog.h"

#include <mutex>

#include "quorvexAgentCore.h"
#include "quorvexNetconfSsh.h"

namespace qx::agent::test {
namespace {

std::mutex g_mutex;
std::vector<std::string> g_lines;

void keepLine(void *, const char *, uint32_t, const char *line)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lines.emplace_back(line);
}

} // namespace

CapturedLog::CapturedLog()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_lines.clear();
    }
    QX_AgentLogUseCallback(keepLine, nullptr);
    QX_AgentLogSetThreshold(QX_NETCONF_SSH_LOG_MODULE_ID, 0);
}

CapturedLog::~CapturedLog()
{
    QX_AgentLogSetThreshold(QX_AGENT_LOG_ALL_MODULES, QX_AGENT_LOG_THRESHOLD_DEFAULT);
    QX_AgentLogUseStderr();
}

std::vector<std::string> CapturedLog::lines() const
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_lines;
}

// Counts lines, not occurrences: a line holding the text twice adds one.
size_t CapturedLog::count(const std::string &text) const
{
    size_t count = 0;
    for (const std::string &line : lines()) {
        count += line.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

std::string CapturedLog::all() const
{
    std::string all;
    for (const std::string &line : lines()) {
        all += line;
    }
    return all;
}

} // namespace qx::agent::test
