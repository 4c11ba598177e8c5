// An independent NETCONF client, ncclient, sends the module's golden requests
// to the served simulated router: the router ends in the state the same
// requests give in process. Our server speaks standard NETCONF, and the
// module's requests are standard edit-config.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include "qxComwareSim/Options.h"
#include "qxComwareSim/Router.h"
#include "requestCatalogue.h"
#include "simulatedRouterFixture.h"
#include "sshdServer.h"

namespace qx::agent::test {
namespace {

// The order of a first initialization by event.
std::vector<const char *> goldenOrder()
{
    std::vector<const char *> order;
    for (const qx::lte::test::RequestInfo &request : qx::lte::test::requests()) {
        order.push_back(request.name);
    }
    return order;
}

std::string userName()
{
    const passwd *user = getpwuid(geteuid());
    return user != nullptr ? user->pw_name : "";
}

TEST(IndependentClient, GoldenRequestsFromNcclientEndInTheInProcessRoutersState)
{
    auto server = SshdServer::start();
    ASSERT_NE(server, nullptr);
    std::vector<std::string> argv = {QX_TEST_PYTHON3, QX_TEST_NCCLIENT_SCRIPT,
                                     "--port",        std::to_string(server->port()),
                                     "--user",        userName(),
                                     "--key",         server->identityFile(),
                                     "--known-hosts", server->knownHostsFile(),
                                     "--data-ns",     QX_COMWARE_DATA_NS_DEFAULT,
                                     "--golden-dir",  QX_TEST_GOLDEN_DIR};
    const std::vector<const char *> order = goldenOrder();
    argv.insert(argv.end(), order.begin(), order.end());
    std::string output;
    ASSERT_EQ(runProgram(argv, output), 0) << output;

    std::string expectedOutcomes;
    for (const char *name : order) {
        expectedOutcomes +=
            std::string(expectedOutcomes.empty() ? "" : ", ") + "{\"request\": \"" + name + "\", \"ok\": true}";
    }
    EXPECT_EQ(output, "{\"requests\": [" + expectedOutcomes + "], \"channelIfIndex\": 5}\n");

    qx::sim::BootOptions boot;
    std::string error;
    ASSERT_TRUE(qx::sim::parseBootText(kServedBoot, boot, error)) << error;
    qx::sim::Router inProcess(boot);
    for (const qx::lte::test::RequestInfo &request : qx::lte::test::requests()) {
        auto result = inProcess.editConfig(qx::lte::test::goldenText(request.name),
                                           qx::lte::test::simEditOp(request.editOperation));
        ASSERT_TRUE(result.ok()) << request.name << ": " << qx::sim::describe(result);
    }
    EXPECT_EQ(server->servedStateJson(), inProcess.stateJson());
}

} // namespace
} // namespace qx::agent::test
