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

qx::sim::EditOp SimEditOp(QX_COMWARE_NETCONF_EDIT_OPT_E Edit);

class SimulatedRouter : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh router behind the channel.
    void BootRouter(const char *BootText = kGoldenBoot);
    void SetFaults(const char *FaultText);
    void ScriptLsusb(const std::string &Output);

    QX_ERR_T Activate(BOOL Enable);
    void RunMonitorCallback();
    // Activation with Enable TRUE, then the callback that initializes.
    void InitializeService();

    // The module's statements since the last call.
    std::vector<Statement> TakeStatements();
    size_t RequestsReceived() const;

    std::shared_ptr<qx::sim::Router> Router;

  private:
    std::string StubDir;
    std::string SavedPath;
};

} // namespace qx::lte::test
