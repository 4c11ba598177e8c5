// The agent core's Comware channel: lookups and NETCONF requests go to the one
// backend in place, under one lock, since the agent calls from its
// configuration thread and from its event loop thread.
#include <cerrno>
#include <mutex>
#include <string>

#include "qxComwareBackend.h"
#include "qxComwareHoldOff.h"
#include "qxComwareNoDevice.h"
#include "quorvexComwareChannel.h"
#include "quorvexComwareNetconf.h"
#include "quorvexLogTemplate.h"

namespace qx::agent {
namespace {

// Guards one shared backend, its call counters and its hold-off state, so device calls from
// different threads run one after another. A lookup or request first passes callBarred, then goes
// to the backend, and the outcome it leaves behind feeds the counters and may start a hold-off.
// While calls are barred, requests fail at once and lookups fall back on the index remembered for
// that name. The backend is created on first use and stays until another is installed or the
// channel is closed.
std::mutex g_channelMutex;
std::unique_ptr<ComwareBackend> g_backend;
ComwareBackendFactory g_defaultBackend = nullptr;
QX_COMWARE_CHANNEL_COUNTS g_counts = {};
ComwareHoldOff g_holdOff;

// Caller holds g_channelMutex.
ComwareBackend &currentBackend()
{
    // The factory runs with the lock held, so it must not call back into the channel. If it is
    // unset or returns null, the next step installs ComwareNoDevice, so the reference returned is
    // always valid.
    if (g_backend == nullptr && g_defaultBackend != nullptr) {
        g_backend = g_defaultBackend();
    }
    if (g_backend == nullptr) {
        g_backend = std::make_unique<ComwareNoDevice>();
    }
    return *g_backend;
}

// Caller holds g_channelMutex.
void countLookup(ComwareOutcome outcome, uint32_t ifIndex)
{
    // Barred lookups count here too. One that returns a remembered index of 17 still raises
    // LookupsFailed and records NOT_ASKED, because the device did not confirm it.
    g_counts.LookupsDone++;
    if (outcome != ComwareOutcome::Answered) {
        g_counts.LookupsFailed++;
        g_counts.LastLookup = QX_COMWARE_LOOKUP_NOT_ASKED;
    } else {
        g_counts.LastLookup = ifIndex != 0 ? QX_COMWARE_LOOKUP_FOUND : QX_COMWARE_LOOKUP_ABSENT;
    }
}

// Caller holds g_channelMutex.
void countRequest(ComwareOutcome outcome, QX_ERR_T result)
{
    // Counts attempts, including barred ones that never reached the backend. Each attempt also
    // raises exactly one of the three counters below; an outcome of Answered with result -5 lands
    // in RequestsRefused.
    g_counts.RequestsSent++;
    if (outcome == ComwareOutcome::Unanswered) {
        g_counts.RequestsUnanswered++;
    } else if (outcome == ComwareOutcome::Refused || result < 0) {
        g_counts.RequestsRefused++;
    } else {
        g_counts.RequestsAccepted++;
    }
}

// The text must end where the number belongs: "held off for another " with 1500 prints "held off
// for another 1500 ms".
void channelLog(int level, const char *function, int line, const char *text, long long ms)
{
    enum { QX_LOG_MODULE_ID = QX_COMWARE_CHANNEL_LOG_MODULE_ID };
    QX_LOG_PRINT_LINE(function, line, level, QX_LOG_LINE_DIRECT, QX_LOG_PREFIX "%s%lld ms\n", text, ms);
}

// Why a call must not reach the device now, with its result; 0 when it may.
// Caller holds g_channelMutex.
QX_ERR_T callBarred(const char *what)
{
    auto now = ComwareHoldOff::Clock::now();
    std::optional<ComwareHoldOff::Clock::time_point> deadline = comwareOperationDeadline();
    // Tested before the hold-off, so a cancelled or expired call gets -ETIMEDOUT without a log
    // line even during a hold-off. A deadline set with 0 ms bars the very next call.
    if (comwareCallCancelled() || (deadline && now >= *deadline)) {
        return -ETIMEDOUT;
    }
    if (g_holdOff.active(now)) {
        channelLog(QX_LOG_LEVEL_NOTICE, __func__, __LINE__, what, g_holdOff.remainingMs(now));
        return -EAGAIN;
    }
    return 0;
}

// Caller holds g_channelMutex.
void holdOffAfterFailure()
{
    if (g_holdOff.start(ComwareHoldOff::Clock::now())) {
        channelLog(QX_LOG_LEVEL_WARNING, __func__, __LINE__,
                   "the device gave no usable answer: calls fail at once, lookups answer the index it last "
                   "confirmed, for ",
                   static_cast<long long>(g_holdOff.period().count()));
    }
}

} // namespace

void installComwareBackend(std::unique_ptr<ComwareBackend> backend, std::chrono::milliseconds holdOff)
{
    std::lock_guard<std::mutex> lock(g_channelMutex);
    // The old backend is closed before the assignment destroys it, all under the lock, so no call
    // can be using it.
    if (g_backend != nullptr) {
        g_backend->close();
    }
    g_backend = std::move(backend);
    g_holdOff.reset(holdOff);
}

void setDefaultComwareBackend(ComwareBackendFactory factory)
{
    std::lock_guard<std::mutex> lock(g_channelMutex);
    // A backend already in place stays, even ComwareNoDevice; the factory is consulted only once
    // that slot is empty again.
    g_defaultBackend = factory;
}

void withComwareBackend(const std::function<void(ComwareBackend &backend)> &use)
{
    std::lock_guard<std::mutex> lock(g_channelMutex);
    // The callback runs under a non-recursive mutex: calling a channel function from it would
    // deadlock. It must not keep the reference, since a later install destroys the backend.
    // Neither the hold-off nor the counters apply here.
    use(currentBackend());
}

} // namespace qx::agent

using qx::agent::countLookup;
using qx::agent::countRequest;
using qx::agent::currentBackend;
using qx::agent::g_channelMutex;
using qx::agent::g_counts;
using qx::agent::g_holdOff;

extern "C" QX_EXPORT uint32_t QX_ComwareGetIfIndexByName(const char *IfName)
{
    if (IfName == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_channelMutex);
    if (qx::agent::callBarred("lookup answered from memory: held off for another ") < 0) {
        uint32_t remembered = g_holdOff.remembered(IfName);
        countLookup(qx::agent::ComwareOutcome::Unanswered, remembered);
        return remembered;
    }
    qx::agent::ComwareBackend &backend = currentBackend();
    uint32_t ifIndex = backend.lookupIfIndex(IfName);
    // Read before the lock is released, as another thread's call could replace the outcome.
    qx::agent::ComwareOutcome outcome = backend.lastOutcome();
    countLookup(outcome, ifIndex);
    if (outcome == qx::agent::ComwareOutcome::Answered) {
        // An answered 0, meaning no such interface, is passed on as well.
        g_holdOff.confirm(IfName, ifIndex);
        return ifIndex;
    }
    // Unlike a request, a lookup starts the hold-off on any outcome other than Answered, Refused
    // included.
    qx::agent::holdOffAfterFailure();
    return g_holdOff.remembered(IfName);
}

extern "C" QX_EXPORT QX_ERR_T QX_ComwareNetconfSendRequestSyncXml(const char *XmlRequest,
                                                                  QX_COMWARE_NETCONF_OPT_E Operation,
                                                                  QX_COMWARE_NETCONF_EDIT_OPT_E EditOperation,
                                                                  uint32_t Flags)
{
    if (XmlRequest == nullptr) {
        return -EINVAL;
    }
    std::lock_guard<std::mutex> lock(g_channelMutex);
    QX_ERR_T barred = qx::agent::callBarred("request not sent: held off for another ");
    if (barred < 0) {
        countRequest(qx::agent::ComwareOutcome::Unanswered, barred);
        return barred;
    }
    qx::agent::ComwareBackend &backend = currentBackend();
    QX_ERR_T result = backend.send(XmlRequest, Operation, EditOperation, Flags);
    qx::agent::ComwareOutcome outcome = backend.lastOutcome();
    countRequest(outcome, result);
    if (outcome == qx::agent::ComwareOutcome::Unanswered) {
        qx::agent::holdOffAfterFailure(); // a refused edit is an answer
    }
    return result;
}

extern "C" QX_EXPORT void QX_ComwareChannelClose(void)
{
    // Leaves the slot empty, so the next call builds a default backend. The counters survive.
    qx::agent::installComwareBackend(nullptr);
}

extern "C" QX_EXPORT void QX_ComwareChannelGetCounts(QX_COMWARE_CHANNEL_COUNTS *Counts)
{
    if (Counts == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(g_channelMutex);
    *Counts = g_counts;
}

extern "C" QX_EXPORT void QX_ComwareChannelResetCounts(void)
{
    std::lock_guard<std::mutex> lock(g_channelMutex);
    g_counts = {};
}

extern "C" QX_EXPORT QX_ERR_T QX_ComwareChannelSetHoldOff(uint32_t Ms)
{
    if (Ms > QX_COMWARE_CHANNEL_HOLD_OFF_MAX_MS) {
        return -EINVAL;
    }
    std::lock_guard<std::mutex> lock(g_channelMutex);
    g_holdOff.setPeriod(std::chrono::milliseconds(Ms));
    return 0;
}
