// The LTE service as the simulated router holds it, reduced to what a user of
// the router cares about.
#pragma once

#include <ostream>
#include <string>

#include "qxComwareSim/Router.h"

namespace qx::lte::test {

struct ServiceState {
    bool Channel = false;          // "Eth-channel1/0/0:0" exists
    int AdminStatus = 0;           // of the channel interface: 1 up, 2 down
    std::string Dhcp;              // its DHCP client's AllocEnable; "" without a row
    bool CircularDial = false;     // circular dial-on-demand enabled on it
    bool DialOnDemand = false;     // dialer group 1 admitting IP, dial number "*99#" with auto-dial, timer 10
    bool TrustZone = false;        // member of zone "Trust"
    bool ManagementClosed = false; // every listed management protocol off, both directions

    bool operator==(const ServiceState &Other) const;
};
void PrintTo(const ServiceState &Value, std::ostream *Out);

ServiceState Observe(const qx::sim::Router &Router);

// After a successful initialization and start.
ServiceState FullService();
// The same, stopped.
ServiceState StoppedService();

} // namespace qx::lte::test
