// The agent core's Comware channel: lookups and NETCONF requests go to the one
// backend in place, under one lock, since the agent calls from its
// configuration thread and from its event loop thread.
#include <cerrno>
#include <mutex>

#include "qxComwareBackend.h"
#include "qxComwareNoDevice.h"
#include "quorvexComwareChannel.h"
#include "quorvexComwareNetconf.h"

namespace qx::agent {
namespace {

std::mutex g_channelMutex;
std::unique_ptr<ComwareBackend> g_backend;
ComwareBackendFactory g_defaultBackend = nullptr;
QX_COMWARE_CHANNEL_COUNTS g_counts = {};

// Caller holds g_channelMutex.
ComwareBackend &currentBackend()
{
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
    g_counts.RequestsSent++;
    if (outcome == ComwareOutcome::Unanswered) {
        g_counts.RequestsUnanswered++;
    } else if (outcome == ComwareOutcome::Refused || result < 0) {
        g_counts.RequestsRefused++;
    } else {
        g_counts.RequestsAccepted++;
    }
}

} // namespace

void installComwareBackend(std::unique_ptr<ComwareBackend> backend)
{
    std::lock_guard<std::mutex> lock(g_channelMutex);
    if (g_backend != nullptr) {
        g_backend->close();
    }
    g_backend = std::move(backend);
}

void setDefaultComwareBackend(ComwareBackendFactory factory)
{
    std::lock_guard<std::mutex> lock(g_channelMutex);
    g_defaultBackend = factory;
}

void withComwareBackend(const std::function<void(ComwareBackend &backend)> &use)
{
    std::lock_guard<std::mutex> lock(g_channelMutex);
    use(currentBackend());
}

} // namespace qx::agent

using qx::agent::countLookup;
using qx::agent::countRequest;
using qx::agent::currentBackend;
using qx::agent::g_channelMutex;
using qx::agent::g_counts;

extern "C" QX_EXPORT uint32_t QX_ComwareGetIfIndexByName(const char *IfName)
{
    if (IfName == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_channelMutex);
    qx::agent::ComwareBackend &backend = currentBackend();
    uint32_t ifIndex = backend.lookupIfIndex(IfName);
    countLookup(backend.lastOutcome(), ifIndex);
    return ifIndex;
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
    qx::agent::ComwareBackend &backend = currentBackend();
    QX_ERR_T result = backend.send(XmlRequest, Operation, EditOperation, Flags);
    countRequest(backend.lastOutcome(), result);
    return result;
}

extern "C" QX_EXPORT void QX_ComwareChannelClose(void)
{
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
