// The agent core's Comware channel: lookups and NETCONF requests go to the one
// backend in place, under one lock, since the agent calls from its
// configuration thread and from its event loop thread.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "qxComwareBackend.h"
#include "qxComwareSimBackend.h"
#include "quorvexComwareChannel.h"
#include "quorvexComwareNetconf.h"

namespace qx::agent {
namespace {

std::mutex g_channelMutex;
std::unique_ptr<ComwareBackend> g_backend;

// Caller holds g_channelMutex.
ComwareBackend &currentBackend()
{
    if (!g_backend) {
        g_backend = std::make_unique<ComwareSimBackend>(std::make_shared<sim::Router>());
    }
    return *g_backend;
}

ComwareSimBackend *currentSimBackend()
{
    return dynamic_cast<ComwareSimBackend *>(&currentBackend());
}

void replaceBackend(std::unique_ptr<ComwareBackend> backend)
{
    if (g_backend) {
        g_backend->close();
    }
    g_backend = std::move(backend);
}

QX_ERR_T fail(QX_ERR_T code, const std::string &reason, char *errText, size_t errTextSize)
{
    if (errText != nullptr && errTextSize > 0) {
        size_t length = std::min(reason.size(), errTextSize - 1);
        std::memcpy(errText, reason.data(), length);
        errText[length] = '\0';
    }
    return code;
}

std::string textOf(const char *text)
{
    return text == nullptr ? std::string() : std::string(text);
}

constexpr const char *notSimulated = "the Comware channel's device is not a simulated router";

} // namespace

void installComwareBackend(std::unique_ptr<ComwareBackend> backend)
{
    std::lock_guard<std::mutex> lock(g_channelMutex);
    replaceBackend(std::move(backend));
}

std::shared_ptr<sim::Router> comwareChannelSimRouter()
{
    std::lock_guard<std::mutex> lock(g_channelMutex);
    ComwareSimBackend *backend = currentSimBackend();
    return backend == nullptr ? nullptr : backend->router();
}

} // namespace qx::agent

using qx::agent::currentBackend;
using qx::agent::currentSimBackend;
using qx::agent::fail;
using qx::agent::g_channelMutex;
using qx::agent::notSimulated;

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

extern "C" QX_EXPORT QX_ERR_T QX_ComwareChannelUseSimulator(const char *StatePath, const char *BootText,
                                                            const char *FaultText, char *ErrText, size_t ErrTextSize)
{
    namespace sim = qx::sim;
    sim::BootOptions boot;
    sim::FaultPlan faults;
    std::string error;
    if (!sim::parseBootText(qx::agent::textOf(BootText), boot, error)) {
        return fail(-EINVAL, "boot: " + error, ErrText, ErrTextSize);
    }
    if (!sim::parseFaultText(qx::agent::textOf(FaultText), faults, error)) {
        return fail(-EINVAL, "faults: " + error, ErrText, ErrTextSize);
    }
    auto router = std::make_shared<sim::Router>(boot);
    router->setFaults(faults);
    std::string statePath = qx::agent::textOf(StatePath);
    if (!statePath.empty() && !router->useStateFile(statePath, error)) {
        return fail(-EINVAL, error, ErrText, ErrTextSize);
    }
    std::lock_guard<std::mutex> lock(g_channelMutex);
    qx::agent::replaceBackend(std::make_unique<qx::agent::ComwareSimBackend>(router));
    return 0;
}

extern "C" QX_EXPORT QX_ERR_T QX_ComwareChannelSetSimFaults(const char *FaultText, char *ErrText, size_t ErrTextSize)
{
    qx::sim::FaultPlan faults;
    std::string error;
    if (!qx::sim::parseFaultText(qx::agent::textOf(FaultText), faults, error)) {
        return fail(-EINVAL, "faults: " + error, ErrText, ErrTextSize);
    }
    std::lock_guard<std::mutex> lock(g_channelMutex);
    qx::agent::ComwareSimBackend *backend = currentSimBackend();
    if (backend == nullptr) {
        return fail(-ENODEV, notSimulated, ErrText, ErrTextSize);
    }
    backend->router()->setFaults(faults);
    return 0;
}

extern "C" QX_EXPORT QX_ERR_T QX_ComwareChannelResetSimulator(char *ErrText, size_t ErrTextSize)
{
    std::lock_guard<std::mutex> lock(g_channelMutex);
    qx::agent::ComwareSimBackend *backend = currentSimBackend();
    if (backend == nullptr) {
        return fail(-ENODEV, notSimulated, ErrText, ErrTextSize);
    }
    std::string error;
    if (!backend->router()->reboot(&error)) {
        return fail(-EIO, error, ErrText, ErrTextSize);
    }
    return 0;
}

extern "C" QX_EXPORT QX_LEN_ERR_T QX_ComwareChannelGetSimState(char *Buf, size_t BufSize)
{
    std::string state;
    {
        std::lock_guard<std::mutex> lock(g_channelMutex);
        qx::agent::ComwareSimBackend *backend = currentSimBackend();
        if (backend == nullptr) {
            return -ENODEV;
        }
        state = backend->router()->stateJson();
    }
    if (Buf != nullptr && BufSize > 0) {
        size_t length = std::min(state.size(), BufSize - 1);
        std::memcpy(Buf, state.data(), length);
        Buf[length] = '\0';
    }
    return static_cast<QX_LEN_ERR_T>(state.size());
}

extern "C" QX_EXPORT void QX_ComwareChannelClose(void)
{
    std::lock_guard<std::mutex> lock(g_channelMutex);
    qx::agent::replaceBackend(nullptr);
}
