// The agent core's Comware channel: lookups and NETCONF requests go to the one
// backend in place, under one lock, since the agent calls from its
// configuration thread and from its event loop thread.
#include <cerrno>
#include <mutex>
#include <string>

#include "qxComwareBackend.h"
#include "qxComwareCallRecord.h"
#include "qxComwareHoldOff.h"
#include "qxComwareNoDevice.h"
#include "quorvexComwareChannel.h"
#include "quorvexComwareNetconf.h"
#include "quorvexLogTemplate.h"

namespace qx::agent {
namespace {

std::mutex g_channelMutex;
std::unique_ptr<ComwareBackend> g_backend;
ComwareBackendFactory g_defaultBackend = nullptr;
QX_COMWARE_CHANNEL_COUNTS g_counts = {};
ComwareHoldOff g_holdOff;
std::chrono::milliseconds g_operationBound{0}; // of the device in place; zero: none
ComwareCallRecord g_record;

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

void channelLog(int level, const char *function, int line, const std::string &text)
{
    enum { QX_LOG_MODULE_ID = QX_COMWARE_CHANNEL_LOG_MODULE_ID };
    QX_LOG_PRINT_LINE(function, line, level, QX_LOG_LINE_DIRECT, QX_LOG_PREFIX "%s\n", text.c_str());
}

// Why a call must not reach the device now; NONE when it may. Caller holds
// g_channelMutex.
QX_COMWARE_CALL_CAUSE_E barredBy(ComwareHoldOff::Clock::time_point now)
{
    std::optional<ComwareHoldOff::Clock::time_point> deadline = comwareOperationDeadline();
    if (comwareCallCancelled()) {
        return QX_COMWARE_CAUSE_CANCELLED;
    }
    if (deadline && now >= *deadline) {
        return QX_COMWARE_CAUSE_DEADLINE;
    }
    return g_holdOff.active(now) ? QX_COMWARE_CAUSE_HELD_OFF : QX_COMWARE_CAUSE_NONE;
}

// Caller holds g_channelMutex.
void holdOffAfterFailure(QX_COMWARE_CALL_CAUSE_E cause)
{
    if (g_holdOff.start(ComwareHoldOff::Clock::now(), cause)) {
        channelLog(QX_LOG_LEVEL_WARNING, __func__, __LINE__,
                   std::string("the device gave no usable answer (") + QX_ComwareCallCauseText(cause) +
                       "): calls fail at once, lookups answer the index it last confirmed, for " +
                       std::to_string(g_holdOff.period().count()) +
                       " ms; requests stay held back until a lookup is answered again");
    } else {
        channelLog(QX_LOG_LEVEL_WARNING, __func__, __LINE__,
                   std::string("the device gave no usable answer (") + QX_ComwareCallCauseText(cause) +
                       "): requests are held back until a lookup is answered again");
    }
}

std::string answeredText(uint32_t ifIndex)
{
    return ifIndex != 0 ? "answering " + std::to_string(ifIndex) + ", the index it last confirmed"
                        : std::string("answering 0: no index of it was confirmed");
}

void recordError(QX_COMWARE_CALL_RECORD &entry, const ComwareCallDetail &detail)
{
    copyRecordField(entry.ErrorTag, sizeof entry.ErrorTag, detail.errorTag);
    copyRecordField(entry.ErrorMessage, sizeof entry.ErrorMessage, detail.errorMessage);
    copyRecordField(entry.ErrorPath, sizeof entry.ErrorPath, detail.errorPath);
}

// A lookup the device did not answer: counted, recorded and answered from
// memory, which only ever happens while sends are held back. Caller holds
// g_channelMutex.
uint32_t lookupNotAnswered(QX_COMWARE_CALL_RECORD &entry, const char *ifName, QX_COMWARE_CALL_CAUSE_E cause)
{
    uint32_t remembered = g_holdOff.remembered(ifName);
    g_counts.LookupsFailed++;
    g_counts.LastLookup = QX_COMWARE_LOOKUP_NOT_ASKED;
    entry.Outcome = QX_COMWARE_CALL_NOT_ANSWERED;
    entry.Cause = cause;
    entry.HoldOffCause = cause == QX_COMWARE_CAUSE_HELD_OFF ? g_holdOff.cause() : QX_COMWARE_CAUSE_NONE;
    entry.IfIndex = remembered;
    return remembered;
}

// Caller holds g_channelMutex.
QX_ERR_T requestNotSent(QX_COMWARE_CALL_RECORD &entry, QX_COMWARE_CALL_CAUSE_E cause, QX_ERR_T result)
{
    g_counts.RequestsNotSent++;
    entry.Outcome = QX_COMWARE_CALL_NOT_SENT;
    entry.Cause = cause;
    entry.HoldOffCause = cause == QX_COMWARE_CAUSE_HELD_OFF ? g_holdOff.cause() : QX_COMWARE_CAUSE_NONE;
    entry.Result = result;
    return result;
}

} // namespace

void installComwareBackend(std::unique_ptr<ComwareBackend> backend, std::chrono::milliseconds holdOff,
                           std::chrono::milliseconds operationBound)
{
    std::lock_guard<std::mutex> lock(g_channelMutex);
    if (g_backend != nullptr) {
        g_backend->close();
    }
    g_backend = std::move(backend);
    g_holdOff.reset(holdOff);
    g_operationBound = operationBound;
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

using qx::agent::ComwareCallDetail;
using qx::agent::ComwareOutcome;
using qx::agent::currentBackend;
using qx::agent::g_channelMutex;
using qx::agent::g_counts;
using qx::agent::g_holdOff;
using qx::agent::g_record;

extern "C" QX_EXPORT uint32_t QX_ComwareGetIfIndexByName(const char *IfName)
{
    if (IfName == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_channelMutex);
    QX_COMWARE_CALL_RECORD &entry = g_record.next(QX_COMWARE_CALL_LOOKUP, IfName);
    g_counts.LookupsDone++;
    auto now = qx::agent::ComwareHoldOff::Clock::now();
    QX_COMWARE_CALL_CAUSE_E barred = qx::agent::barredBy(now);
    if (barred != QX_COMWARE_CAUSE_NONE) {
        uint32_t answer = qx::agent::lookupNotAnswered(entry, IfName, barred);
        std::string why = barred == QX_COMWARE_CAUSE_HELD_OFF
                              ? "held off for another " + std::to_string(g_holdOff.remainingMs(now)) + " ms"
                              : std::string(QX_ComwareCallCauseText(barred));
        qx::agent::channelLog(QX_LOG_LEVEL_NOTICE, __func__, __LINE__,
                              std::string("lookup of ") + IfName + " not asked (" + why + "); " +
                                  qx::agent::answeredText(answer));
        return answer;
    }
    qx::agent::ComwareBackend &backend = currentBackend();
    qx::agent::ComwareLookupResult looked = backend.lookupIfIndex(IfName);
    uint32_t ifIndex = looked.ifIndex;
    const ComwareCallDetail &detail = looked.detail;
    if (detail.outcome == ComwareOutcome::Answered && detail.cause == QX_COMWARE_CAUSE_NONE) {
        g_counts.LastLookup = ifIndex != 0 ? QX_COMWARE_LOOKUP_FOUND : QX_COMWARE_LOOKUP_ABSENT;
        entry.Outcome = ifIndex != 0 ? QX_COMWARE_CALL_FOUND : QX_COMWARE_CALL_NONE;
        entry.IfIndex = ifIndex;
        g_holdOff.confirm(IfName, ifIndex);
        g_holdOff.lookupAnswered();
        return ifIndex;
    }
    QX_COMWARE_CALL_CAUSE_E cause = detail.cause != QX_COMWARE_CAUSE_NONE       ? detail.cause
                                    : detail.outcome == ComwareOutcome::Refused ? QX_COMWARE_CAUSE_REFUSED
                                                                                : QX_COMWARE_CAUSE_UNREADABLE;
    qx::agent::recordError(entry, detail);
    if (cause != QX_COMWARE_CAUSE_NO_DEVICE) { // with no device there is nothing to hold off
        qx::agent::holdOffAfterFailure(cause);
    }
    uint32_t answer = qx::agent::lookupNotAnswered(entry, IfName, cause);
    qx::agent::channelLog(QX_LOG_LEVEL_WARNING, __func__, __LINE__,
                          std::string("lookup of ") + IfName + " not answered (" + QX_ComwareCallCauseText(cause) +
                              "); " + qx::agent::answeredText(answer));
    return answer;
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
    QX_COMWARE_CALL_RECORD &entry = g_record.next(QX_COMWARE_CALL_REQUEST, XmlRequest);
    entry.Operation = Operation;
    entry.EditOperation = EditOperation;
    auto now = qx::agent::ComwareHoldOff::Clock::now();
    QX_COMWARE_CALL_CAUSE_E barred = qx::agent::barredBy(now);
    if (barred == QX_COMWARE_CAUSE_HELD_OFF) {
        qx::agent::channelLog(QX_LOG_LEVEL_NOTICE, __func__, __LINE__,
                              "request not sent: held off for another " + std::to_string(g_holdOff.remainingMs(now)) +
                                  " ms");
        return qx::agent::requestNotSent(entry, barred, -EAGAIN);
    }
    if (barred != QX_COMWARE_CAUSE_NONE) {
        return qx::agent::requestNotSent(entry, barred, -ETIMEDOUT);
    }
    if (g_holdOff.sendsHeld()) {
        qx::agent::channelLog(QX_LOG_LEVEL_NOTICE, __func__, __LINE__,
                              "request not sent: held back until a lookup is answered again");
        return qx::agent::requestNotSent(entry, QX_COMWARE_CAUSE_HELD_OFF, -EAGAIN);
    }
    qx::agent::ComwareBackend &backend = currentBackend();
    qx::agent::ComwareSendResult sent = backend.send(XmlRequest, Operation, EditOperation, Flags);
    QX_ERR_T result = sent.result;
    const ComwareCallDetail &detail = sent.detail;
    entry.Result = result;
    if (detail.cause == QX_COMWARE_CAUSE_NO_DEVICE || detail.cause == QX_COMWARE_CAUSE_BAD_REQUEST) {
        return qx::agent::requestNotSent(entry, detail.cause, result);
    }
    g_counts.RequestsSent++;
    if (detail.outcome == ComwareOutcome::Unanswered) {
        g_counts.RequestsUnanswered++;
        entry.Outcome = QX_COMWARE_CALL_UNANSWERED;
        entry.Cause = detail.cause != QX_COMWARE_CAUSE_NONE ? detail.cause : QX_COMWARE_CAUSE_UNREADABLE;
        qx::agent::holdOffAfterFailure(entry.Cause); // a refused edit is an answer
    } else if (detail.outcome == ComwareOutcome::Refused || result < 0) {
        g_counts.RequestsRefused++;
        entry.Outcome = QX_COMWARE_CALL_REFUSED;
        qx::agent::recordError(entry, detail);
    } else {
        g_counts.RequestsAccepted++;
    }
    return result;
}

extern "C" QX_EXPORT uint32_t QX_ComwareChannelGetRecord(QX_COMWARE_CALL_RECORD *Records, uint32_t Max,
                                                         uint64_t *Dropped)
{
    std::lock_guard<std::mutex> lock(g_channelMutex);
    return g_record.copy(Records, Max, Dropped);
}

extern "C" QX_EXPORT void QX_ComwareChannelResetRecord(void)
{
    std::lock_guard<std::mutex> lock(g_channelMutex);
    g_record.reset();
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

extern "C" QX_EXPORT void QX_ComwareChannelBeginOperation(void)
{
    std::chrono::milliseconds bound{0};
    {
        std::lock_guard<std::mutex> lock(g_channelMutex);
        bound = qx::agent::g_operationBound;
    }
    qx::agent::beginComwareOperation(bound, false);
}

extern "C" QX_EXPORT BOOL QX_ComwareChannelSendsHeld(void)
{
    std::lock_guard<std::mutex> lock(g_channelMutex);
    return g_holdOff.sendsHeld() || g_holdOff.active(qx::agent::ComwareHoldOff::Clock::now()) ? TRUE : FALSE;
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
