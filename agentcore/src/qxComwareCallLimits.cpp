// What bounds a channel call from outside: the cancel a signal handler asks
// for, and the deadline a tool sets for a whole operation.
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>

#include "qxComwareBackend.h"
#include "quorvexComwareChannel.h"

namespace qx::agent {
namespace {

// Written from signal handlers: lock-free atomics only.
std::atomic<bool> g_cancelled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler sets it");

// A mutex, not an atomic: 64-bit atomics need libatomic on 32-bit targets,
// and no signal handler touches the deadline.
std::mutex g_deadlineMutex;
std::optional<std::chrono::steady_clock::time_point> g_deadline;
bool g_deadlineSetByTool = false; // QX_ComwareChannelSetDeadline, not an operation's own bound

} // namespace

bool comwareCallCancelled()
{
    return g_cancelled.load(std::memory_order_relaxed);
}

std::optional<std::chrono::steady_clock::time_point> comwareOperationDeadline()
{
    std::lock_guard<std::mutex> lock(g_deadlineMutex);
    return g_deadline;
}

void beginComwareOperation(std::chrono::milliseconds bound, bool keepToolsDeadline)
{
    std::lock_guard<std::mutex> lock(g_deadlineMutex);
    if (keepToolsDeadline && g_deadlineSetByTool) {
        return;
    }
    g_deadlineSetByTool = false;
    if (bound.count() > 0) {
        g_deadline = std::chrono::steady_clock::now() + bound;
    } else {
        g_deadline.reset();
    }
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
    std::lock_guard<std::mutex> lock(qx::agent::g_deadlineMutex);
    qx::agent::g_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
    qx::agent::g_deadlineSetByTool = true;
}

extern "C" QX_EXPORT void QX_ComwareChannelClearDeadline(void)
{
    std::lock_guard<std::mutex> lock(qx::agent::g_deadlineMutex);
    qx::agent::g_deadline.reset();
    qx::agent::g_deadlineSetByTool = false;
}
