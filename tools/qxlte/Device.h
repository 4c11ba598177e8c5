// The device behind the agent core's Comware channel, as --device names it.
// "sim" (the default) is the simulated Comware router with its state in the
// state directory, so that successive runs see the same router. The spec is
// parsed into a kind so that other devices can join (a NETCONF session,
// netconf://user@host[:port], is the next).
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace qx::sim {
class Router;
}

namespace qxlte {

class StateDir;

struct DeviceOptions {
    std::string spec = "sim";            // --device
    std::optional<std::string> bootText; // --sim-boot: boot the simulated router afresh this way
    std::string faultText;               // --sim-faults: faults injected during this run
};

enum class DeviceKind { Simulator };

// UsageError for a spec that names no device qxlte can drive.
DeviceKind parseDeviceSpec(const std::string &spec);

class Device {
  public:
    // The device of Options, its state kept in StateDir. With a boot text the
    // simulated router is booted afresh, its state file rewritten.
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

  private:
    std::string description_;
    std::shared_ptr<qx::sim::Router> router_;
};

} // namespace qxlte
