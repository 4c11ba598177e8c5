// Which log lines are printed: a level threshold per module, set by the agent.
//
// Every statement asks, so the answer is read without a lock: a fixed table of
// slots, each claimed once for a module id and kept, holds that module's
// threshold or "not set", and an atomic holds the threshold of every other
// module. Setters lock among themselves. Module ids beyond the table (more
// than a process has) go to a locked map, asked only once the table is full.
// A statement racing a change sees its module's old or new threshold.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

#include "qxAgentErrnoGuard.h"
#include "quorvexAgentCore.h"
#include "quorvexLogTemplate.h"

namespace {

constexpr size_t kModuleSlots = 64;
constexpr uint32_t kNotSet = UINT32_MAX; // the slot's module follows every module's threshold

class Thresholds {
  public:
    uint32_t of(uint32_t moduleId) const
    {
        size_t claimed = claimed_.load(std::memory_order_acquire);
        for (size_t i = 0; i < claimed; ++i) {
            if (slots_[i].moduleId.load(std::memory_order_relaxed) == moduleId) {
                uint32_t threshold = slots_[i].threshold.load(std::memory_order_acquire);
                return threshold != kNotSet ? threshold : everyModule_.load(std::memory_order_acquire);
            }
        }
        if (claimed == kModuleSlots && overflowUsed_.load(std::memory_order_acquire)) {
            return overflowOf(moduleId);
        }
        return everyModule_.load(std::memory_order_acquire);
    }

    void set(uint32_t moduleId, uint32_t threshold)
    {
        std::lock_guard<std::mutex> lock(writers_);
        if (moduleId == QX_AGENT_LOG_ALL_MODULES) {
            // The common threshold first: a slot found "not set" then reads
            // the new one.
            everyModule_.store(threshold, std::memory_order_release);
            size_t claimed = claimed_.load(std::memory_order_relaxed);
            for (size_t i = 0; i < claimed; ++i) {
                slots_[i].threshold.store(kNotSet, std::memory_order_release);
            }
            overflow_.clear();
            overflowUsed_.store(false, std::memory_order_release);
            return;
        }
        if (Slot *slot = slotOf(moduleId); slot != nullptr) {
            slot->threshold.store(threshold, std::memory_order_release);
            return;
        }
        overflow_[moduleId] = threshold;
        overflowUsed_.store(true, std::memory_order_release);
    }

  private:
    struct Slot {
        std::atomic<uint32_t> moduleId{0};
        std::atomic<uint32_t> threshold{kNotSet};
    };

    // The module's slot, claimed now when it has none; nullptr when the table
    // is full. Under writers_.
    Slot *slotOf(uint32_t moduleId)
    {
        size_t claimed = claimed_.load(std::memory_order_relaxed);
        for (size_t i = 0; i < claimed; ++i) {
            if (slots_[i].moduleId.load(std::memory_order_relaxed) == moduleId) {
                return &slots_[i];
            }
        }
        if (claimed == kModuleSlots) {
            return nullptr;
        }
        Slot &slot = slots_[claimed];
        slot.moduleId.store(moduleId, std::memory_order_relaxed);
        slot.threshold.store(kNotSet, std::memory_order_relaxed);
        claimed_.store(claimed + 1, std::memory_order_release); // the slot is seen whole
        return &slot;
    }

    uint32_t overflowOf(uint32_t moduleId) const
    {
        qx::agent::ErrnoGuard keepErrno;
        std::lock_guard<std::mutex> lock(writers_);
        auto found = overflow_.find(moduleId);
        return found != overflow_.end() ? found->second : everyModule_.load(std::memory_order_relaxed);
    }

    Slot slots_[kModuleSlots];
    std::atomic<size_t> claimed_{0};
    std::atomic<uint32_t> everyModule_{QX_AGENT_LOG_THRESHOLD_DEFAULT};
    mutable std::mutex writers_;
    std::map<uint32_t, uint32_t> overflow_; // under writers_
    std::atomic<bool> overflowUsed_{false};
};

Thresholds g_thresholds;

} // namespace

// The dump line (selector QX_LOG_LINE_DUMP) follows the same rule as the
// statement's own line: whoever sees an error also sees what led to it.
extern "C" QX_EXPORT int QX_LogTest(uint32_t ModuleId, uint32_t Level, uint32_t Direct, const char *FuncName)
{
    (void)Direct;
    (void)FuncName;
    uint32_t threshold = g_thresholds.of(ModuleId); // leaves errno as it is
    return threshold != QX_AGENT_LOG_THRESHOLD_OFF && Level >= threshold ? 1 : 0;
}

extern "C" QX_EXPORT QX_ERR_T QX_AgentLogSetThreshold(uint32_t ModuleId, uint32_t Threshold)
{
    if (Threshold > QX_AGENT_LOG_THRESHOLD_OFF) {
        return -QX_EINVAL;
    }
    g_thresholds.set(ModuleId, Threshold);
    return 0;
}
