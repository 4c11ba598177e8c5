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
    QX_ERR_T Result = 0;
    std::vector<Statement> Statements;
    std::string StateJson;
};

struct FramingVariant {
    const char *Name;
    std::vector<std::string> ServerArgs;
};

void PrintTo(const FramingVariant &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

class ModuleOverSsh : public qx::lte::test::SimulatedRouter, public testing::WithParamInterface<FramingVariant> {
  protected:
    void SetUp() override
    {
        qx::lte::test::SimulatedRouter::SetUp();
        Server = SshdServer::Start(GetParam().ServerArgs);
        ASSERT_NE(Server, nullptr);
    }

    void TearDown() override
    {
        qx::lte::test::SimulatedRouter::TearDown();
        Server.reset();
    }

    void UseServedRouter()
    {
        QX_NETCONF_SSH_SETTINGS settings = Server->Settings();
        char reason[512] = "";
        ASSERT_EQ(QX_ComwareChannelUseNetconfSsh(&settings, reason, sizeof reason), 0) << reason;
    }

    struct Step {
        const char *Name;
        std::function<QX_ERR_T()> Run;
    };

    // From a fresh router: activation before initialization, the callback
    // that initializes, one that finds nothing to do, stop and start, and a
    // channel interface removed on the device that the callback builds again.
    std::vector<Step> Flow()
    {
        return {
            {"activation on a fresh router", [this] { return Activate(TRUE); }},
            {"monitor callback", [this] { return RunMonitorCallback(), 0; }},
            {"monitor callback when initialized", [this] { return RunMonitorCallback(), 0; }},
            {"activation with Enable FALSE", [this] { return Activate(FALSE); }},
            {"activation with Enable TRUE", [this] { return Activate(TRUE); }},
            {"channel interface removed on the device",
             [] {
                 std::string removal =
                     qx::lte::test::ExpectedRequest(qx::lte::test::kCellularDel, qx::lte::test::kGoldenCellularIndex);
                 return QX_ComwareNetconfSendRequestSyncXml(removal.c_str(), QX_NETCONF_EDIT_CONFIG,
                                                            QX_NETCONF_EDIT_REMOVE, 0);
             }},
            {"monitor callback after the removal", [this] { return RunMonitorCallback(), 0; }},
        };
    }

    std::vector<Observation> RunFlow(const std::function<std::string()> &StateJson)
    {
        std::vector<Observation> observations;
        (void)TakeStatements();
        for (const Step &step : Flow()) {
            Observation observation;
            observation.Result = step.Run();
            observation.Statements = TakeStatements();
            observation.StateJson = StateJson();
            observations.push_back(observation);
        }
        return observations;
    }

    std::unique_ptr<SshdServer> Server;
};

// The service as a router in State (the state file's JSON) holds it.
qx::lte::test::ServiceState ServiceIn(const std::string &State, const std::string &Dir)
{
    const std::string path = Dir + "/observed.json";
    std::ofstream(path) << State;
    qx::sim::Router router;
    std::string error;
    EXPECT_TRUE(router.loadState(path, error)) << error;
    return qx::lte::test::Observe(router);
}

TEST_P(ModuleOverSsh, FlowGivesTheResultsStatementsAndStatesOfTheInProcessRouter)
{
    UseServedRouter();
    const std::vector<Observation> overSsh = RunFlow([this] { return Server->ServedStateJson(); });
    QX_ComwareChannelClose();

    BootRouter(qx::lte::test::kGoldenBoot);
    const std::vector<Observation> inProcess = RunFlow([this] { return Router->stateJson(); });

    // The module's requests reached the served router byte for byte.
    std::vector<std::string> editsOverSsh;
    for (const std::string &rpc : Server->ReceivedRpcs()) {
        if (rpc.find("<edit-config>") != std::string::npos) {
            editsOverSsh.push_back(rpc);
        }
    }
    std::vector<std::string> editsInProcess;
    for (const qx::sim::LoggedRequest &request : Router->requestLog()) {
        editsInProcess.push_back(request.xml);
    }
    ASSERT_EQ(editsOverSsh.size(), editsInProcess.size());
    for (size_t i = 0; i < editsOverSsh.size(); i++) {
        EXPECT_EQ(editsOverSsh[i], editsInProcess[i]) << "request " << i;
    }

    const std::vector<Step> steps = Flow();
    ASSERT_EQ(overSsh.size(), inProcess.size());
    for (size_t i = 0; i < steps.size(); i++) {
        SCOPED_TRACE(steps[i].Name);
        EXPECT_EQ(overSsh[i].Result, inProcess[i].Result);
        EXPECT_EQ(overSsh[i].Statements, inProcess[i].Statements);
        EXPECT_EQ(overSsh[i].StateJson, inProcess[i].StateJson);
    }

    // And what the flow did, read from the served router.
    ASSERT_EQ(overSsh.size(), 7U);
    EXPECT_EQ(overSsh[0].Result, 0);
    EXPECT_EQ(overSsh[0].Statements, std::vector<Statement>{qx::lte::test::NotInitialized()});
    EXPECT_EQ(ServiceIn(overSsh[0].StateJson, Server->Dir()), qx::lte::test::ServiceState{});
    EXPECT_EQ(ServiceIn(overSsh[1].StateJson, Server->Dir()), qx::lte::test::FullService());
    EXPECT_TRUE(overSsh[2].Statements.empty());
    EXPECT_EQ(ServiceIn(overSsh[3].StateJson, Server->Dir()), qx::lte::test::StoppedService());
    EXPECT_EQ(ServiceIn(overSsh[4].StateJson, Server->Dir()), qx::lte::test::FullService());
    EXPECT_FALSE(ServiceIn(overSsh[5].StateJson, Server->Dir()).Channel);
    EXPECT_EQ(ServiceIn(overSsh[6].StateJson, Server->Dir()), qx::lte::test::FullService());
}

INSTANTIATE_TEST_SUITE_P(NetconfSsh, ModuleOverSsh,
                         testing::Values(FramingVariant{"ChunkedFraming", {}},
                                         FramingVariant{"ChunksOfSevenBytes", {"--max-chunk", "7"}},
                                         FramingVariant{"EndOfMessageFraming", {"--base10-only"}}),
                         [](const testing::TestParamInfo<FramingVariant> &Info) { return Info.param.Name; });

// One refused lookup at the monitor callback's first call, on a router that
// is fully set up: the callback must not take it for a missing interface and
// rebuild the set-up (an LTE outage and a new IfIndex). The hold-off that
// the refusal starts keeps every edit from going out.
class RefusedLookupOverSsh : public qx::lte::test::SimulatedRouter {
  protected:
    void TearDown() override
    {
        qx::lte::test::SimulatedRouter::TearDown();
        Server.reset();
    }

    std::unique_ptr<SshdServer> Server;
};

TEST_F(RefusedLookupOverSsh, SendsNoEditAndTheInterfacesKeepTheirIndexes)
{
    Server = SshdServer::Start({"--misbehave", "refuse-at=1:resource-denied"});
    ASSERT_NE(Server, nullptr);
    BootRouter(qx::lte::test::kGoldenBoot);
    InitializeService();
    ASSERT_EQ(qx::lte::test::Observe(*Router), qx::lte::test::FullService());
    std::string error;
    ASSERT_TRUE(Router->saveState(Server->StateFile(), error)) << error;
    const std::string before = Server->ServedStateJson();
    QX_ComwareChannelClose();

    QX_NETCONF_SSH_SETTINGS settings = Server->Settings();
    char reason[512] = "";
    ASSERT_EQ(QX_ComwareChannelUseNetconfSsh(&settings, reason, sizeof reason), 0) << reason;
    QX_ComwareChannelResetCounts();
    RunMonitorCallback();

    const std::vector<std::string> received = Server->ReceivedRpcs();
    ASSERT_FALSE(received.empty());
    EXPECT_NE(received.front().find("<get>"), std::string::npos) << "the refused lookup";
    for (const std::string &rpc : received) {
        EXPECT_EQ(rpc.find("<edit-config>"), std::string::npos) << rpc;
    }
    EXPECT_EQ(Server->ServedStateJson(), before) << "the IfIndexes stay";
    QX_COMWARE_CHANNEL_COUNTS counts;
    QX_ComwareChannelGetCounts(&counts);
    EXPECT_GE(counts.LookupsFailed, 1U);
    EXPECT_EQ(counts.RequestsAccepted, 0U);
    EXPECT_EQ(counts.RequestsSent, counts.RequestsUnanswered) << "every request the module tried was held off";
}

} // namespace
} // namespace qx::agent::test
