// The single-PDN service from end to end: the module on the real agent core,
// driving a simulated Comware router as the agent would, the outcome read
// from the router's own state.
#include <gtest/gtest.h>

#include <algorithm>

#include "serviceState.h"
#include "simulatedRouterFixture.h"

namespace qx::lte::test {
namespace {

const std::vector<Statement> kFirstInitialization = Plus(SeriesStatements(InitSeries()), RestartStatements());

using ServiceEndToEnd = SimulatedRouter;

TEST_F(ServiceEndToEnd, FreshRouterIsInitializedByTheNextCallback)
{
    EXPECT_EQ(Activate(TRUE), 0);
    EXPECT_EQ(TakeStatements(), std::vector<Statement>{NotInitialized()});
    EXPECT_EQ(RequestsReceived(), 0U);
    EXPECT_EQ(Observe(*Router), ServiceState{});

    RunMonitorCallback();
    EXPECT_EQ(TakeStatements(), kFirstInitialization);
    EXPECT_EQ(Observe(*Router), FullService());

    // The router got the golden texts, each applied with its edit operation.
    const auto received = Router->requestLog();
    const auto order = Concat({InitSeries(), {kChannelDown, kChannelUp, kChannelEdit}});
    ASSERT_EQ(received.size(), order.size());
    for (size_t i = 0; i < order.size(); i++) {
        SCOPED_TRACE(order[i]);
        EXPECT_EQ(received[i].xml, GoldenText(order[i]));
        EXPECT_EQ(received[i].defaultOp, SimEditOp(Request(order[i]).EditOperation));
        EXPECT_TRUE(received[i].result.ok()) << qx::sim::describe(received[i].result);
    }

    RunMonitorCallback();
    EXPECT_EQ(RequestsReceived(), order.size()) << "an initialized router gets nothing more";
    EXPECT_TRUE(TakeStatements().empty());
}

TEST_F(ServiceEndToEnd, ActivationStopsAndRestartsAnInitializedRouter)
{
    InitializeService();

    EXPECT_EQ(Activate(FALSE), 0);
    EXPECT_EQ(Observe(*Router), StoppedService());
    EXPECT_EQ(TakeStatements(), std::vector<Statement>{Done(kStop, kChannelDown)});

    EXPECT_EQ(Activate(TRUE), 0);
    EXPECT_EQ(Observe(*Router), FullService());
    EXPECT_EQ(TakeStatements(), (std::vector<Statement>{Done(kStop, kChannelDown), Done(kStart, kChannelUp),
                                                        Done(kStart, kChannelEdit)}));
}

TEST_F(ServiceEndToEnd, ChannelRemovedOnTheDeviceIsBuiltAgain)
{
    InitializeService();
    const uint32_t cellular = Router->lookupIfIndex(kCellularIfName);
    const auto removal =
        Router->editConfig(ExpectedRequest(kCellularDel, cellular), SimEditOp(Request(kCellularDel).EditOperation));
    ASSERT_TRUE(removal.ok()) << qx::sim::describe(removal);
    ASSERT_FALSE(Observe(*Router).Channel);

    RunMonitorCallback();
    EXPECT_EQ(TakeStatements(), kFirstInitialization);
    EXPECT_EQ(Observe(*Router), FullService());
}

TEST_F(ServiceEndToEnd, RouterWithoutCellularInterfaceIsTriedAgainOnEveryCallback)
{
    BootRouter("no-cellular,cellular-index=7,channel-index=5");
    ASSERT_EQ(Activate(TRUE), 0);
    (void)TakeStatements();

    const std::vector<Statement> attempt = {InitByEvent(), StopNoChannel(), InitNoCellular(), StopNoChannel(),
                                            StartNoChannel()};
    for (int call = 1; call <= 2; call++) {
        SCOPED_TRACE("callback " + std::to_string(call));
        RunMonitorCallback();
        EXPECT_EQ(TakeStatements(), attempt);
        EXPECT_EQ(RequestsReceived(), 0U);
    }

    // The modem shows up.
    qx::sim::BootOptions boot = Router->bootOptions();
    boot.cellularPresent = true;
    ASSERT_TRUE(Router->reboot(boot));
    RunMonitorCallback();
    EXPECT_EQ(Observe(*Router), FullService());
}

// A router that refuses one request of the first initialization stays as far
// as the series got. Only while an interface is missing does a later callback
// start over; a failure after the channel interface was created leaves what
// only the initialization sets (circular dial, zone and management settings)
// undone until the channel interface is removed, while an activation restates
// what the start sends.
struct FaultCase { // NOLINT(clang-analyzer-optin.performance.Padding): a table row, fields in reading order
    const char *Name;
    unsigned FailingRequest; // of the callback's eight
    ServiceState AfterFault;
    bool LaterCallbackSends;
    ServiceState AfterLaterCallback;
    ServiceState AfterActivation;
};

void PrintTo(const FaultCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

const ServiceState kNoChannel{};
const ServiceState kWithoutCircularOrZone{true, 1, "true", false, true, false, false};
const ServiceState kWithoutZone{true, 1, "true", true, true, false, false};
const ServiceState kDhcpOff{true, 1, "false", true, true, true, true};

const FaultCase kFaultCases[] = {
    {"CellularDelIsNotExamined", 1, FullService(), false, FullService(), FullService()},
    {"CellularInit", 2, kNoChannel, true, FullService(), FullService()},
    {"DdrInit", 3, kWithoutCircularOrZone, false, kWithoutCircularOrZone, kWithoutCircularOrZone},
    {"ChannelInit", 4, kWithoutZone, false, kWithoutZone, kWithoutZone},
    {"SecurityInit", 5, kWithoutZone, false, kWithoutZone, kWithoutZone},
    {"ChannelDownIsNotExamined", 6, FullService(), false, FullService(), FullService()},
    {"ChannelUp", 7, StoppedService(), false, StoppedService(), FullService()},
    {"ChannelEdit", 8, kDhcpOff, false, kDhcpOff, FullService()},
};

class RefusedRequest : public SimulatedRouter, public testing::WithParamInterface<FaultCase> {};

TEST_P(RefusedRequest, LeavesTheRouterAsFarAsTheSeriesGot)
{
    const FaultCase &c = GetParam();
    ASSERT_EQ(Activate(TRUE), 0);
    SetFaults(("fail-request=" + std::to_string(c.FailingRequest) + ":-5").c_str());

    RunMonitorCallback();
    EXPECT_EQ(Observe(*Router), c.AfterFault);
    const auto statements = TakeStatements();
    const bool examined = c.FailingRequest != 1 && c.FailingRequest != 6;
    const char *sender = c.FailingRequest <= 5 ? kInit : kStart;
    EXPECT_EQ(std::count(statements.begin(), statements.end(), SendError(sender, -5)), examined ? 1 : 0);

    SetFaults("");
    const size_t received = RequestsReceived();
    RunMonitorCallback();
    EXPECT_EQ(RequestsReceived() > received, c.LaterCallbackSends);
    EXPECT_EQ(Observe(*Router), c.AfterLaterCallback);

    EXPECT_GE(Activate(TRUE), 0);
    EXPECT_EQ(Observe(*Router), c.AfterActivation);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, RefusedRequest, testing::ValuesIn(kFaultCases),
                         [](const testing::TestParamInfo<FaultCase> &Info) { return Info.param.Name; });

// The eSIM switch with the real command runner and an lsusb on PATH.
TEST_F(ServiceEndToEnd, EsimSwitchFollowsActivationsOnTm22)
{
    InitializeService();
    ScriptLsusb("Bus 001 Device 003: ID 1782:000c Spreadtrum Communications Inc.\n");
    ASSERT_EQ(Activate(TRUE), 0);
    EXPECT_EQ(QXCtrl_LteModuleGetTugeEsimSwitch(), TRUE);
    ASSERT_EQ(Activate(FALSE), 0);
    EXPECT_EQ(QXCtrl_LteModuleGetTugeEsimSwitch(), FALSE);

    ScriptLsusb("Bus 001 Device 003: ID 1782:000C not the TM22\n");
    ASSERT_EQ(Activate(TRUE), 0);
    EXPECT_EQ(QXCtrl_LteModuleGetTugeEsimSwitch(), FALSE);
    EXPECT_EQ(Observe(*Router), FullService());
}

} // namespace
} // namespace qx::lte::test
