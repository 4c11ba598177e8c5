// The device behind the agent core's Comware channel, as --device names it.
// "sim" (the default) is the simulated Comware router with its state in the
// state directory, so that successive runs see the same router.
// "netconf://[user@]host[:port]" is a router reached over NETCONF on SSH; the
// session is closed (close-session) when the last copy of its Device goes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "NetconfDevice.h"
#include "qxCtrlLte.h"

namespace qx::sim {
class Router;
}

namespace qxlte {

class StateDir;

struct DeviceOptions {
    std::string deviceText = "sim";      // --device
    std::optional<std::string> bootText; // --sim-boot: boot the simulated router afresh this way
    std::string faultText;               // --sim-faults: faults injected during this run
    NetconfOptions netconf;              // --identity, --known-hosts, ... for a netconf:// device
};

// The interfaces the LTE module works on: the cellular one the router has, and
// the channel interface the module creates on it.
constexpr const char *kLteInterfaceNames[] = {QXCTRL_LTE_CELLULAR_IF_NAME, QXCTRL_LTE_CHANNEL_IF_NAME};

enum class DeviceKind { Simulator, Netconf };

// UsageError for a device text that names no device qxlte can drive.
DeviceKind parseDeviceSpec(const std::string &deviceText);

// UsageError unless the device is the simulated router: for the commands that
// need its request log and tables (CommandName: "demo").
void requireSimulator(const DeviceOptions &options, const char *commandName);

class Device {
  public:
    // The device of Options, its state kept in StateDir. With a boot text the
    // simulated router is booted afresh, its state file rewritten. A netconf
    // device is connected now.
    static Device open(const DeviceOptions &options, const StateDir &stateDir);
    // A fresh simulated router that lives in this process only.
    static Device openInMemorySimulator(const std::string &bootText = {}, const std::string &faultText = {});

    // "simulated Comware router, state in /home/u/.local/state/qxlte/router.json"
    const std::string &description() const
    {
        return description_;
    }
    // The simulated router when the device is one, else null.
    const std::shared_ptr<qx::sim::Router> &simRouter() const
    {
        return router_;
    }
    // ifIndex of an interface, 0 when it does not exist: read from the
    // simulated router's model, else looked up through the channel
    // (QX_ComwareGetIfIndexByName), which is all a NETCONF device tells here.
    uint32_t ifIndexOf(const char *ifName) const;
    // Whether both of kLteInterfaceNames exist.
    bool hasLteInterfaces() const;

  private:
    struct ChannelSession;

    std::string description_;
    std::shared_ptr<qx::sim::Router> router_;
    std::shared_ptr<ChannelSession> session_; // a NETCONF session to close at the end
};

} // namespace qxlte
