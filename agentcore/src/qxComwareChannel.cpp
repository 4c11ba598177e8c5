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

using qx::agent::currentBackend;
using qx::agent::g_channelMutex;

extern "C" QX_EXPORT uint32_t QX_ComwareGetIfIndexByName(const char *IfName)
{
    if (IfName == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_channelMutex);
    return currentBackend().lookupIfIndex(IfName);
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
    return currentBackend().send(XmlRequest, Operation, EditOperation, Flags);
}

extern "C" QX_EXPORT void QX_ComwareChannelClose(void)
{
    qx::agent::installComwareBackend(nullptr);
}
