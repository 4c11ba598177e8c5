// The device behind the agent core's Comware channel, as --device names it.
// "sim" (the default) is the simulated Comware router with its state in the
// state directory, so that successive runs see the same router
// (SimulatedRouter.h). "netconf://[user@]host[:port]" is a router reached
// over NETCONF on SSH (NetconfDevice.h). Commands see a Device only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SentRequests.h"
#include "Terminal.h"
#include "qxCtrlLte.h"
#include "quorvexNetconfSsh.h"

namespace qx::cli {

class StateDir;

struct NetconfOptions {
    std::string identityFile;      // --identity; empty: the SSH agent and ~/.ssh/id_*
    std::string knownHostsFile;    // --known-hosts; empty: ~/.ssh/known_hosts and /etc/ssh/ssh_known_hosts
    bool acceptNewHostKey = false; // --accept-new-host-key: trust an unknown router's key and record it
    // The time bounds as typed; not given: the agent core's settings choose.
    std::optional<uint32_t> connectTimeoutMs; // --connect-timeout
    std::optional<uint32_t> replyTimeoutMs;   // --reply-timeout
    std::optional<uint32_t> holdOffMs;        // --hold-off; 0: the shortest
    std::optional<uint32_t> deadlineMs;       // --deadline: each command and each monitor call
};

struct DeviceOptions {
    std::string deviceText = "sim";      // --device
    std::optional<std::string> bootText; // --sim-boot: boot the simulated router afresh this way
    std::string faultText;               // --sim-faults: faults injected during this run
    NetconfOptions netconf;              // --identity, --known-hosts, ... for a netconf:// device
};

// The interfaces the LTE module works on: the cellular one the router has, and
// the channel interface the module creates on it.
constexpr const char *kLteInterfaceNames[] = {QXCTRL_LTE_CELLULAR_IF_NAME, QXCTRL_LTE_CHANNEL_IF_NAME};

// One table of the router ("DDR/DDRCircularEnable/CircularEnable") as the
// device gave it: each row's leaves by name, or not read with the reason.
using TableRow = std::map<std::string, std::string>;
struct TableRead {
    bool read = false;
    std::vector<TableRow> rows;
    std::string problem; // when not read: why ("the router refused the get: ...")
};

// An interface as the device told it: ifIndex 0 with asked is no such interface.
struct InterfaceLookup {
    uint32_t ifIndex = 0;
    bool asked = true; // false: the router could not be asked (refused, unanswered)
};

enum class DeviceKind { Simulator, Netconf };

// UsageError for a device text that names no device qxlte can drive.
DeviceKind parseDeviceSpec(const std::string &deviceText);

// UsageError unless the device is the simulated router: for the commands that
// need its request log and tables (CommandName: "demo").
void requireSimulator(const DeviceOptions &options, const char *commandName);

// UsageError when --sim-boot or --sim-faults was given to a command that runs
// on a simulated router of its own (Why: what it runs on, for the message).
void refuseSimulatorVariants(const DeviceOptions &options, const char *commandName, const char *why);

class Device {
  public:
    // The device of Options, its state kept in StateDir, put behind the
    // channel now (a netconf device is connected).
    static std::unique_ptr<Device> open(const DeviceOptions &options, const StateDir &stateDir);

    virtual ~Device() = default;
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    // "simulated Comware router, state in /home/u/.local/state/qxlte/router.json"
    const std::string &description() const
    {
        return description_;
    }
    // ifIndex of an interface, 0 when it does not exist.
    virtual uint32_t ifIndexOf(const char *ifName) const = 0;
    // ifIndexOf, and whether the device could be asked at all (a lookup
    // that failed answers 0 too).
    InterfaceLookup lookUp(const char *ifName) const;
    // Whether both of kLteInterfaceNames exist.
    bool hasLteInterfaces() const;
    // The rows of one of the router's tables, read now.
    virtual TableRead readTable(const char *tablePath) const = 0;
    // What 'qxlte show' prints of the device.
    virtual std::string renderState(const Style &style) const = 0;
    // A new operation starts (a monitor call): its own time bound from now.
    virtual void beginOperation() const {}

  protected:
    explicit Device(std::string description) : description_(std::move(description)) {}

  private:
    std::string description_;
};

} // namespace qx::cli
