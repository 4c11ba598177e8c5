// The module on the real agent core, whose Comware channel leads to a fresh
// simulated router for every test. Log lines of the module are caught at the
// agent core's sink; lsusb is a stub on PATH whose output the test chooses.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "expectedStatements.h"
#include "qxComwareSim/Router.h"
#include "requestCatalogue.h"

extern "C" {
#include "qxCtrlLte.h"
}

namespace qx::lte::test {

// Indexes as the golden texts have them.
inline constexpr char kGoldenBoot[] = "cellular-index=7,channel-index=5";

qx::sim::EditOp simEditOp(QX_COMWARE_NETCONF_EDIT_OPT_E edit);

class SimulatedRouter : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh router behind the channel.
    void bootRouter(const char *bootText = kGoldenBoot);
    void setFaults(const char *faultText);
    void scriptLsusb(const std::string &output);

    QX_ERR_T activate(BOOL enable);
    void runMonitorCallback();
    // Activation with Enable TRUE, then the callback that initializes.
    void initializeService();

    // The module's statements since the last call.
    std::vector<Statement> takeStatements();
    size_t requestsReceived() const;

    std::shared_ptr<qx::sim::Router> router;

  private:
    std::string stubDir_;
    std::string savedPath_;
};

} // namespace qx::lte::test
