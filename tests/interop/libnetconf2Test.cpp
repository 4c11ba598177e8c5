// A client on libnetconf2 connects with no YANG module of its own: it builds
// its context from the modules the served router advertises and serves, and
// parses every reply against them (strictly: a node the modules do not
// describe fails the reply).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "servedEdit.h"

namespace qx::sim::test {
namespace {

using Libnetconf2Client = ServedEditTest;

TEST_F(Libnetconf2Client, RunsItsSequenceWithTheServedModulesOnly)
{
    if (std::string(QX_TEST_NETCONF2_SEQUENCE).empty()) {
        GTEST_SKIP() << QX_TEST_NETCONF2_MISSING;
    }
    const ClientRun run = runClient({QX_TEST_NETCONF2_SEQUENCE, "127.0.0.1", std::to_string(server_->port()),
                                     userName(), server_->identityFile(), server_->identityFile() + ".pub",
                                     server_->knownHostsFile(), emptyFolder("schemas"), editContentFile()});
    const std::vector<std::string> expected = {
        "connect: ok",
        "get: ok ietf-netconf-monitoring:netconf-state qx-comware-data:top",
        "get-config: ok qx-comware-config:top",
        "lock: ok",
        "edit-config: ok",
        "unlock: ok",
        "close: done",
    };
    EXPECT_EQ(linesOf(run.output), expected) << run;
    EXPECT_EQ(run.exitStatus, 0) << run;
    expectServedStateIsTheInProcessEdit();
}

} // namespace
} // namespace qx::sim::test
