// Which log lines are printed: a level threshold per module, set by the agent.
#include <cstdint>
#include <map>
#include <mutex>

#include "qxAgentErrnoGuard.h"
#include "quorvexAgentCore.h"
#include "quorvexLogTemplate.h"

namespace {

class Thresholds {
  public:
    uint32_t Of(uint32_t ModuleId) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = perModule_.find(ModuleId);
        return found != perModule_.end() ? found->second : everyModule_;
    }

    void Set(uint32_t ModuleId, uint32_t Threshold)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ModuleId == QX_AGENT_LOG_ALL_MODULES) {
            everyModule_ = Threshold;
            perModule_.clear();
        } else {
            perModule_[ModuleId] = Threshold;
        }
    }

  private:
    mutable std::mutex mutex_;
    uint32_t everyModule_ = QX_AGENT_LOG_THRESHOLD_DEFAULT;
    std::map<uint32_t, uint32_t> perModule_;
};

Thresholds g_thresholds;

} // namespace

// The dump line (selector QX_LOG_LINE_DUMP) follows the same rule as the
// statement's own line: whoever sees an error also sees what led to it.
extern "C" QX_EXPORT int QX_LogTest(uint32_t ModuleId, uint32_t Level, uint32_t Direct, const char *FuncName)
{
    qx::agent::ErrnoGuard keepErrno;
    (void)Direct;
    (void)FuncName;
    uint32_t threshold = g_thresholds.Of(ModuleId);
    return threshold != QX_AGENT_LOG_THRESHOLD_OFF && Level >= threshold ? 1 : 0;
}

extern "C" QX_EXPORT QX_ERR_T QX_AgentLogSetThreshold(uint32_t ModuleId, uint32_t Threshold)
{
    if (Threshold > QX_AGENT_LOG_THRESHOLD_OFF) {
        return -QX_EINVAL;
    }
    g_thresholds.Set(ModuleId, Threshold);
    return 0;
}
