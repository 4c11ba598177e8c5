// What bounds a channel call from outside: the cancel a signal handler asks
// for, and the deadline a tool sets for a whole operation.
#include <atomic>
#include <chrono>
#include <optional>

#include "qxComwareBackend.h"
#include "quorvexComwareChannel.h"

namespace qx::agent {
namespace {

// Written from signal handlers: lock-free atomics only.
std::atomic<bool> g_cancelled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler sets it");

// Steady-clock nanoseconds; 0: no deadline.
std::atomic<int64_t> g_deadlineNs{0};

} // namespace

bool comwareCallCancelled()
{
    return g_cancelled.load(std::memory_order_relaxed);
}

std::optional<std::chrono::steady_clock::time_point> comwareOperationDeadline()
{
    int64_t ns = g_deadlineNs.load(std::memory_order_relaxed);
    if (ns == 0) {
        return std::nullopt;
    }
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns));
}

} // namespace qx::agent

extern "C" QX_EXPORT void QX_ComwareChannelCancel(void)
{
    qx::agent::g_cancelled.store(true, std::memory_order_relaxed);
}

extern "C" QX_EXPORT void QX_ComwareChannelClearCancel(void)
{
    qx::agent::g_cancelled.store(false, std::memory_order_relaxed);
}

extern "C" QX_EXPORT void QX_ComwareChannelSetDeadline(uint32_t Ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
    int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(end.time_since_epoch()).count();
    qx::agent::g_deadlineNs.store(ns == 0 ? 1 : ns, std::memory_order_relaxed);
}

extern "C" QX_EXPORT void QX_ComwareChannelClearDeadline(void)
{
    qx::agent::g_deadlineNs.store(0, std::memory_order_relaxed);
}
