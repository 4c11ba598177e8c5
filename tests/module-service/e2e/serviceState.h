// The LTE service as the simulated router holds it, reduced to what a user of
// the router cares about.
#pragma once

#include <ostream>
#include <string>

#include "qxComwareSim/Router.h"

namespace qx::lte::test {

struct ServiceState {
    bool channel = false;          // "Eth-channel1/0/0:0" exists
    int adminStatus = 0;           // of the channel interface: 1 up, 2 down
    std::string dhcp;              // its DHCP client's AllocEnable; "" without a row
    bool circularDial = false;     // circular dial-on-demand enabled on it
    bool dialOnDemand = false;     // dialer group 1 admitting IP, dial number "*99#" with auto-dial, timer 10
    bool trustZone = false;        // member of zone "Trust"
    bool managementClosed = false; // every listed management protocol off, both directions

    bool operator==(const ServiceState &other) const;
};
void PrintTo(const ServiceState &value, std::ostream *out);

ServiceState observe(const qx::sim::Router &router);

// After a successful initialization and start.
ServiceState fullService();
// The same, stopped.
ServiceState stoppedService();

} // namespace qx::lte::test
