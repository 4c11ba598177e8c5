// The simulator's side of the agent core's channel: the default device of
// every process that loads this library, and the C functions that choose and
// drive the simulated router behind the channel.
#include "qxComwareSim/Channel.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "ChannelBackend.h"
#include "qxComwareBackend.h"
#include "qxComwareSim/Router.h"
#include "qxPosix/CString.h"

namespace qx::sim {
namespace {

constexpr const char *kNotSimulated = "the Comware channel's device is not a simulated router";

std::unique_ptr<agent::ComwareBackend> freshRouter()
{
    return std::make_unique<ChannelBackend>(std::make_shared<Router>());
}

// Registered when the library is loaded, so that a program that names
// nothing of the simulator still finds a router behind the channel. At unload
// the channel lets go of this library's objects while their code is there.
struct DefaultDevice {
    DefaultDevice()
    {
        agent::setDefaultComwareBackend(freshRouter);
    }
    ~DefaultDevice()
    {
        agent::setDefaultComwareBackend(nullptr);
        bool ours = false;
        agent::withComwareBackend(
            [&](agent::ComwareBackend &backend) { ours = ChannelBackend::ownerOf(backend) != nullptr; });
        if (ours) {
            agent::installComwareBackend(nullptr);
        }
    }
} const kGDefaultDevice;

// The router behind the channel when this library put it there, else null;
// Use runs under the channel's lock either way.
template <typename Use> void withChannelRouter(Use use)
{
    agent::withComwareBackend([&](agent::ComwareBackend &backend) {
        ChannelBackend *own = ChannelBackend::ownerOf(backend);
        use(own == nullptr ? nullptr : own->router().get());
    });
}

} // namespace

std::shared_ptr<Router> channelRouter()
{
    std::shared_ptr<Router> router;
    agent::withComwareBackend([&](agent::ComwareBackend &backend) {
        if (ChannelBackend *own = ChannelBackend::ownerOf(backend)) {
            router = own->router();
        }
    });
    return router;
}

} // namespace qx::sim

using qx::agent::refuseSetUp;
using qx::posix::textOf;
using qx::sim::kNotSimulated;
using qx::sim::withChannelRouter;

extern "C" QX_EXPORT QX_ERR_T QX_ComwareChannelUseSimulator(const char *StatePath, const char *BootText,
                                                            const char *FaultText, char *ErrText, size_t ErrTextSize)
{
    namespace sim = qx::sim;
    sim::BootOptions boot;
    sim::FaultPlan faults;
    std::string error;
    if (!sim::parseBootText(textOf(BootText), boot, error)) {
        return refuseSetUp(-EINVAL, "boot: " + error, ErrText, ErrTextSize);
    }
    if (!sim::parseFaultText(textOf(FaultText), faults, error)) {
        return refuseSetUp(-EINVAL, "faults: " + error, ErrText, ErrTextSize);
    }
    auto router = std::make_shared<sim::Router>(boot);
    router->setFaults(faults);
    std::string statePath = textOf(StatePath);
    if (!statePath.empty() && !router->useStateFile(statePath, error)) {
        return refuseSetUp(-EINVAL, error, ErrText, ErrTextSize);
    }
    qx::agent::installComwareBackend(std::make_unique<sim::ChannelBackend>(router));
    return 0;
}

extern "C" QX_EXPORT QX_ERR_T QX_ComwareChannelSetSimFaults(const char *FaultText, char *ErrText, size_t ErrTextSize)
{
    qx::sim::FaultPlan faults;
    std::string error;
    if (!qx::sim::parseFaultText(textOf(FaultText), faults, error)) {
        return refuseSetUp(-EINVAL, "faults: " + error, ErrText, ErrTextSize);
    }
    QX_ERR_T result = 0;
    withChannelRouter([&](qx::sim::Router *router) {
        if (router == nullptr) {
            result = refuseSetUp(-ENODEV, kNotSimulated, ErrText, ErrTextSize);
            return;
        }
        router->setFaults(faults);
    });
    return result;
}

extern "C" QX_EXPORT QX_ERR_T QX_ComwareChannelResetSimulator(char *ErrText, size_t ErrTextSize)
{
    QX_ERR_T result = 0;
    withChannelRouter([&](qx::sim::Router *router) {
        std::string error;
        if (router == nullptr) {
            result = refuseSetUp(-ENODEV, kNotSimulated, ErrText, ErrTextSize);
        } else if (!router->reboot(&error)) {
            result = refuseSetUp(-EIO, error, ErrText, ErrTextSize);
        }
    });
    return result;
}

extern "C" QX_EXPORT QX_LEN_ERR_T QX_ComwareChannelGetSimState(char *Buf, size_t BufSize)
{
    std::string state;
    bool simulated = false;
    withChannelRouter([&](qx::sim::Router *router) {
        simulated = router != nullptr;
        if (simulated) {
            state = router->stateJson();
        }
    });
    if (!simulated) {
        return -ENODEV;
    }
    if (Buf != nullptr && BufSize > 0) {
        size_t length = std::min(state.size(), BufSize - 1);
        std::memcpy(Buf, state.data(), length);
        Buf[length] = '\0';
    }
    return static_cast<QX_LEN_ERR_T>(state.size());
}
