// The module on the real agent core, whose Comware channel leads to a fresh
// in-memory simulated router for every test; every log line of every level
// reaches a counting sink. lsusb reports a TM22 module, or is not found at all
// (the quick failure a long soak wants: starting a command takes milliseconds).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "qxComwareSim/Router.h"

extern "C" {
#include "qxCtrlLte.h"
}

namespace qx::lte::test {

class ModuleOnSimulatedRouter : public testing::Test {
  protected:
    explicit ModuleOnSimulatedRouter(bool WithTm22 = true) : Tm22Attached(WithTm22) {}
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<qx::sim::Router> Router;

  private:
    bool Tm22Attached;
    std::string SavedPath;
};

// A single-PDN configuration for the channel interface, applied.
QX_ERR_T Activate(BOOL Enable);
// One call of the monitor callback, as the event loop makes it.
void RunMonitorCallback();
// Lines that reached the agent core's sink since the test began.
size_t LinesLogged();

// The LTE channel interface as the router holds it.
struct ChannelState {
    bool Exists = false;
    int AdminStatus = 0; // 1 up, 2 down
    std::string Dhcp;    // AllocEnable of its DHCP client; "" without a row
};
ChannelState ObserveChannel(const qx::sim::Router &Router);

// VmRSS of this process in KiB, from /proc/self/status.
long ResidentKiB();

// Sanitizer runtimes keep freed memory in quarantine and shadow it, so the
// resident size says nothing about the module there.
bool BuiltWithSanitizer();

} // namespace qx::lte::test
