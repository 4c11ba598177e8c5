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
    explicit ModuleOnSimulatedRouter(bool withTm22 = true) : tm22Attached_(withTm22) {}
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<qx::sim::Router> router;

  private:
    bool tm22Attached_;
    std::string savedPath_;
};

// A single-PDN configuration for the channel interface, applied.
QX_ERR_T activate(BOOL enable);
// One call of the monitor callback, as the event loop makes it.
void runMonitorCallback();
// Lines that reached the agent core's sink since the test began.
size_t linesLogged();

// The LTE channel interface as the router holds it.
struct ChannelState {
    bool exists = false;
    int adminStatus = 0; // 1 up, 2 down
    std::string dhcp;    // AllocEnable of its DHCP client; "" without a row
};
ChannelState observeChannel(const qx::sim::Router &router);

// VmRSS of this process in KiB, from /proc/self/status.
long residentKiB();

// Sanitizer runtimes keep freed memory in quarantine and shadow it, so the
// resident size says nothing about the module there.
bool builtWithSanitizer();

} // namespace qx::lte::test
