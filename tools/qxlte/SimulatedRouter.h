// The simulated Comware router behind the channel, with its state in the
// state directory or in memory only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Device.h"

namespace qx::sim {
class Router;
}

namespace qx::cli {

class SimulatedRouter : public Device {
  public:
    // The router kept in StateDir; with a boot text booted afresh, its state
    // file rewritten.
    static std::unique_ptr<SimulatedRouter> inStateDir(const DeviceOptions &options, const StateDir &stateDir);
    // A fresh router that lives in this process only.
    static std::unique_ptr<SimulatedRouter> inMemory(const std::string &bootText = {},
                                                     const std::string &faultText = {});
    ~SimulatedRouter() override;

    // Read from the router's model: a lookup through the channel would count
    // against an injected miss-lookup fault.
    uint32_t ifIndexOf(const char *ifName) const override;
    // Interfaces, LTE channel settings, dialer rules and management services.
    TableRead readTable(const char *tablePath) const override;
    std::string renderState(const Style &style) const override;

  private:
    SimulatedRouter(std::string description, std::shared_ptr<qx::sim::Router> router);

    std::shared_ptr<qx::sim::Router> router_;
};

} // namespace qx::cli
