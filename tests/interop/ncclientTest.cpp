// ncclient's manager API, as a script writer uses it: it reads the running
// configuration back, locks it around the edit and unlocks it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "servedEdit.h"

namespace qx::sim::test {
namespace {

using NcclientManager = ServedEditTest;

TEST_F(NcclientManager, LocksEditsAndUnlocksTheRunningConfiguration)
{
    if (std::string(QX_TEST_NCCLIENT_PYTHON).empty()) {
        GTEST_SKIP() << QX_TEST_NCCLIENT_MISSING;
    }
    const ClientRun run =
        runClient({QX_TEST_NCCLIENT_PYTHON, QX_TEST_NCCLIENT_SEQUENCE, "--port", std::to_string(server_->port()),
                   "--user", userName(), "--key", server_->identityFile(), "--known-hosts", server_->knownHostsFile(),
                   "--config", editContentFile()});
    const std::vector<std::string> expected = {
        "connect: ok", std::string("get_config: ok ") + QX_COMWARE_CONFIG_NS_DEFAULT, "lock: ok", "edit_config: ok",
        "unlock: ok",
    };
    EXPECT_EQ(linesOf(run.output), expected) << run;
    EXPECT_EQ(run.exitStatus, 0) << run;
    expectServedStateIsTheInProcessEdit();
}

} // namespace
} // namespace qx::sim::test
