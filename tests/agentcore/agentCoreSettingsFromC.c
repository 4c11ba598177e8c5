/* The agent's settings header is C: an agent written in C11 configures the
 * agent core with it. */
/* The log template's thread-id helper calls syscall(), which glibc declares
 * in strict C11 only with _DEFAULT_SOURCE. */
#define _DEFAULT_SOURCE
#include <syslog.h>

#include "quorvexAgentCore.h"
#include "quorvexLogTemplate.h"

static void countLine(void *user, const char *tag, uint32_t level, const char *line)
{
    (void)tag;
    (void)level;
    (void)line;
    ++*(int *)user;
}

int main(void)
{
    int lines = 0;
    if (QX_AgentLogUseCallback(countLine, &lines) != 0 || QX_AgentLogSetThreshold(62, QX_LOG_LEVEL_ERROR) != 0 ||
        QX_AgentSetCommandTimeoutMs(QX_AGENT_COMMAND_TIMEOUT_DEFAULT_MS) != 0) {
        return 1;
    }
    QX_LogGetImplItem(62)->LogFn("cpe-agent", QX_LOG_LEVEL_ERROR, "from C\n");
    QX_AgentLogUseSyslog(LOG_DAEMON);
    QX_AgentLogUseStderr();
    return lines == 1 && QX_AgentGetCommandTimeoutMs() == QX_AGENT_COMMAND_TIMEOUT_DEFAULT_MS ? 0 : 1;
}
