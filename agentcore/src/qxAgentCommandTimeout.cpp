// The time bound of the commands that QX_RTCExecCmd runs.
#include <atomic>

#include "qxAgentCommandTimeout.h"
#include "quorvexAgentCore.h"

namespace {

// Relaxed access is enough throughout: the number stands alone and orders no other data.
std::atomic<uint32_t> g_commandTimeoutMs{QX_AGENT_COMMAND_TIMEOUT_DEFAULT_MS};

} // namespace

namespace qx::agent {

std::chrono::milliseconds commandTimeout()
{
    return std::chrono::milliseconds(g_commandTimeoutMs.load(std::memory_order_relaxed));
}

} // namespace qx::agent

extern "C" QX_EXPORT QX_ERR_T QX_AgentSetCommandTimeoutMs(uint32_t TimeoutMs)
{
    // A refused value leaves the earlier bound in force; the maximum itself is accepted.
    if (TimeoutMs == 0 || TimeoutMs > QX_AGENT_COMMAND_TIMEOUT_MAX_MS) {
        return -QX_EINVAL;
    }
    g_commandTimeoutMs.store(TimeoutMs, std::memory_order_relaxed);
    return 0;
}

extern "C" QX_EXPORT uint32_t QX_AgentGetCommandTimeoutMs(void)
{
    return g_commandTimeoutMs.load(std::memory_order_relaxed);
}
