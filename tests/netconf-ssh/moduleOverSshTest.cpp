// The LTE module's activation flows through the agent core's NETCONF-over-SSH
// backend against the served simulated router, in each framing: every step
// gives the same result, the same module log statements and the same router
// state as the same step on the simulated router in process.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "qxComwareSim/Router.h"
#include "quorvexComwareChannel.h"
#include "quorvexNetconfSsh.h"
#include "serviceState.h"
#include "simulatedRouterFixture.h"
#include "sshdServer.h"

namespace qx::agent::test {
namespace {

using qx::lte::test::Statement;

struct Observation {
    QX_ERR_T result = 0;
    std::vector<Statement> statements;
    std::string stateJson;
};

struct FramingVariant {
    const char *name;
    std::vector<std::string> serverArgs;
};

void PrintTo(const FramingVariant &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class ModuleOverSsh : public qx::lte::test::SimulatedRouter, public testing::WithParamInterface<FramingVariant> {
  protected:
    void SetUp() override
    {
        qx::lte::test::SimulatedRouter::SetUp();
        server = SshdServer::start(GetParam().serverArgs);
        ASSERT_NE(server, nullptr);
    }

    void TearDown() override
    {
        qx::lte::test::SimulatedRouter::TearDown();
        server.reset();
    }

    void useServedRouter()
    {
        QX_NETCONF_SSH_SETTINGS settings = server->settings();
        char reason[512] = "";
        ASSERT_EQ(QX_ComwareChannelUseNetconfSsh(&settings, reason, sizeof reason), 0) << reason;
    }

    struct Step {
        const char *name;
        std::function<QX_ERR_T()> run;
    };

    // From a fresh router: activation before initialization, the callback
    // that initializes, one that finds nothing to do, stop and start, and a
    // channel interface removed on the device that the callback builds again.
    std::vector<Step> flow()
    {
        return {
            {"activation on a fresh router", [this] { return activate(TRUE); }},
            {"monitor callback", [this] { return runMonitorCallback(), 0; }},
            {"monitor callback when initialized", [this] { return runMonitorCallback(), 0; }},
            {"activation with Enable FALSE", [this] { return activate(FALSE); }},
            {"activation with Enable TRUE", [this] { return activate(TRUE); }},
            {"channel interface removed on the device",
             [] {
                 std::string removal =
                     qx::lte::test::expectedRequest(qx::lte::test::kCellularDel, qx::lte::test::kGoldenCellularIndex);
                 return QX_ComwareNetconfSendRequestSyncXml(removal.c_str(), QX_NETCONF_EDIT_CONFIG,
                                                            QX_NETCONF_EDIT_REMOVE, 0);
             }},
            {"monitor callback after the removal", [this] { return runMonitorCallback(), 0; }},
        };
    }

    std::vector<Observation> runFlow(const std::function<std::string()> &stateJson)
    {
        std::vector<Observation> observations;
        (void)takeStatements();
        for (const Step &step : flow()) {
            Observation observation;
            observation.result = step.run();
            observation.statements = takeStatements();
            observation.stateJson = stateJson();
            observations.push_back(observation);
        }
        return observations;
    }

    std::unique_ptr<SshdServer> server;
};

// The service as a router in state (the state file's JSON) holds it.
qx::lte::test::ServiceState serviceIn(const std::string &state, const std::string &dir)
{
    const std::string path = dir + "/observed.json";
    std::ofstream(path) << state;
    qx::sim::Router router;
    std::string error;
    EXPECT_TRUE(router.loadState(path, error)) << error;
    return qx::lte::test::observe(router);
}

TEST_P(ModuleOverSsh, FlowGivesTheResultsStatementsAndStatesOfTheInProcessRouter)
{
    useServedRouter();
    const std::vector<Observation> overSsh = runFlow([this] { return server->servedStateJson(); });
    QX_ComwareChannelClose();

    bootRouter(qx::lte::test::kGoldenBoot);
    const std::vector<Observation> inProcess = runFlow([this] { return router->stateJson(); });

    // The module's requests reached the served router byte for byte.
    std::vector<std::string> editsOverSsh;
    for (const std::string &rpc : server->receivedRpcs()) {
        if (rpc.find("<edit-config>") != std::string::npos) {
            editsOverSsh.push_back(rpc);
        }
    }
    std::vector<std::string> editsInProcess;
    for (const qx::sim::LoggedRequest &request : router->requestLog()) {
        editsInProcess.push_back(request.xml);
    }
    ASSERT_EQ(editsOverSsh.size(), editsInProcess.size());
    for (size_t i = 0; i < editsOverSsh.size(); i++) {
        EXPECT_EQ(editsOverSsh[i], editsInProcess[i]) << "request " << i;
    }

    const std::vector<Step> steps = flow();
    ASSERT_EQ(overSsh.size(), inProcess.size());
    for (size_t i = 0; i < steps.size(); i++) {
        SCOPED_TRACE(steps[i].name);
        EXPECT_EQ(overSsh[i].result, inProcess[i].result);
        EXPECT_EQ(overSsh[i].statements, inProcess[i].statements);
        EXPECT_EQ(overSsh[i].stateJson, inProcess[i].stateJson);
    }

    // And what the flow did, read from the served router.
    ASSERT_EQ(overSsh.size(), 7U);
    EXPECT_EQ(overSsh[0].result, 0);
    EXPECT_EQ(overSsh[0].statements, std::vector<Statement>{qx::lte::test::notInitialized()});
    EXPECT_EQ(serviceIn(overSsh[0].stateJson, server->dir()), qx::lte::test::ServiceState{});
    EXPECT_EQ(serviceIn(overSsh[1].stateJson, server->dir()), qx::lte::test::fullService());
    EXPECT_TRUE(overSsh[2].statements.empty());
    EXPECT_EQ(serviceIn(overSsh[3].stateJson, server->dir()), qx::lte::test::stoppedService());
    EXPECT_EQ(serviceIn(overSsh[4].stateJson, server->dir()), qx::lte::test::fullService());
    EXPECT_FALSE(serviceIn(overSsh[5].stateJson, server->dir()).channel);
    EXPECT_EQ(serviceIn(overSsh[6].stateJson, server->dir()), qx::lte::test::fullService());
}

INSTANTIATE_TEST_SUITE_P(NetconfSsh, ModuleOverSsh,
                         testing::Values(FramingVariant{"ChunkedFraming", {}},
                                         FramingVariant{"ChunksOfSevenBytes", {"--max-chunk", "7"}},
                                         FramingVariant{"EndOfMessageFraming", {"--base10-only"}}),
                         [](const testing::TestParamInfo<FramingVariant> &Info) { return Info.param.name; });

// One refused lookup at the monitor callback's first call, on a router that
// is fully set up: the callback must not take it for a missing interface and
// rebuild the set-up (an LTE outage and a new IfIndex). The hold-off that
// the refusal starts keeps every edit from going out.
class RefusedLookupOverSsh : public qx::lte::test::SimulatedRouter {
  protected:
    void TearDown() override
    {
        qx::lte::test::SimulatedRouter::TearDown();
        server.reset();
    }

    std::unique_ptr<SshdServer> server;
};

TEST_F(RefusedLookupOverSsh, SendsNoEditAndTheInterfacesKeepTheirIndexes)
{
    server = SshdServer::start({"--misbehave", "refuse-at=1:resource-denied"});
    ASSERT_NE(server, nullptr);
    bootRouter(qx::lte::test::kGoldenBoot);
    initializeService();
    ASSERT_EQ(qx::lte::test::observe(*router), qx::lte::test::fullService());
    std::string error;
    ASSERT_TRUE(router->saveState(server->stateFile(), error)) << error;
    const std::string before = server->servedStateJson();
    QX_ComwareChannelClose();

    QX_NETCONF_SSH_SETTINGS settings = server->settings();
    char reason[512] = "";
    ASSERT_EQ(QX_ComwareChannelUseNetconfSsh(&settings, reason, sizeof reason), 0) << reason;
    QX_ComwareChannelResetCounts();
    runMonitorCallback();

    const std::vector<std::string> received = server->receivedRpcs();
    ASSERT_FALSE(received.empty());
    EXPECT_NE(received.front().find("<get>"), std::string::npos) << "the refused lookup";
    for (const std::string &rpc : received) {
        EXPECT_EQ(rpc.find("<edit-config>"), std::string::npos) << rpc;
    }
    EXPECT_EQ(server->servedStateJson(), before) << "the IfIndexes stay";
    QX_COMWARE_CHANNEL_COUNTS counts;
    QX_ComwareChannelGetCounts(&counts);
    EXPECT_GE(counts.LookupsFailed, 1U);
    EXPECT_EQ(counts.RequestsAccepted, 0U);
    EXPECT_EQ(counts.RequestsSent, counts.RequestsUnanswered) << "every request the module tried was held off";
}

} // namespace
} // namespace qx::agent::test
