// The single-PDN service from end to end: the module on the real agent core,
// driving a simulated Comware router as the agent would, the outcome read
// from the router's own state.
#include <gtest/gtest.h>

#include <algorithm>

#include "serviceState.h"
#include "simulatedRouterFixture.h"

namespace qx::lte::test {
namespace {

const std::vector<Statement> kFirstInitialization = plus(seriesStatements(initSeries()), restartStatements());

using ServiceEndToEnd = SimulatedRouter;

TEST_F(ServiceEndToEnd, FreshRouterIsInitializedByTheNextCallback)
{
    EXPECT_EQ(activate(TRUE), 0);
    EXPECT_EQ(takeStatements(), std::vector<Statement>{notInitialized()});
    EXPECT_EQ(requestsReceived(), 0U);
    EXPECT_EQ(observe(*router), ServiceState{});

    runMonitorCallback();
    EXPECT_EQ(takeStatements(), kFirstInitialization);
    EXPECT_EQ(observe(*router), fullService());

    // The router got the golden texts, each applied with its edit operation.
    const auto received = router->requestLog();
    const auto order = concat({initSeries(), {kChannelDown, kChannelUp, kChannelEdit}});
    ASSERT_EQ(received.size(), order.size());
    for (size_t i = 0; i < order.size(); i++) {
        SCOPED_TRACE(order[i]);
        EXPECT_EQ(received[i].xml, goldenText(order[i]));
        EXPECT_EQ(received[i].defaultOp, simEditOp(requestInfo(order[i]).editOperation));
        EXPECT_TRUE(received[i].result.ok()) << qx::sim::describe(received[i].result);
    }

    runMonitorCallback();
    EXPECT_EQ(requestsReceived(), order.size()) << "an initialized router gets nothing more";
    EXPECT_TRUE(takeStatements().empty());
}

TEST_F(ServiceEndToEnd, ActivationStopsAndRestartsAnInitializedRouter)
{
    initializeService();

    EXPECT_EQ(activate(FALSE), 0);
    EXPECT_EQ(observe(*router), stoppedService());
    EXPECT_EQ(takeStatements(), std::vector<Statement>{done(kStop, kChannelDown)});

    EXPECT_EQ(activate(TRUE), 0);
    EXPECT_EQ(observe(*router), fullService());
    EXPECT_EQ(takeStatements(), (std::vector<Statement>{done(kStop, kChannelDown), done(kStart, kChannelUp),
                                                        done(kStart, kChannelEdit)}));
}

TEST_F(ServiceEndToEnd, ChannelRemovedOnTheDeviceIsBuiltAgain)
{
    initializeService();
    const uint32_t cellular = router->lookupIfIndex(kCellularIfName);
    const auto removal =
        router->editConfig(expectedRequest(kCellularDel, cellular), simEditOp(requestInfo(kCellularDel).editOperation));
    ASSERT_TRUE(removal.ok()) << qx::sim::describe(removal);
    ASSERT_FALSE(observe(*router).channel);

    runMonitorCallback();
    EXPECT_EQ(takeStatements(), kFirstInitialization);
    EXPECT_EQ(observe(*router), fullService());
}

TEST_F(ServiceEndToEnd, RouterWithoutCellularInterfaceIsTriedAgainOnEveryCallback)
{
    bootRouter("no-cellular,cellular-index=7,channel-index=5");
    ASSERT_EQ(activate(TRUE), 0);
    (void)takeStatements();

    const std::vector<Statement> attempt = {initByEvent(), stopNoChannel(), initNoCellular(), stopNoChannel(),
                                            startNoChannel()};
    for (int call = 1; call <= 2; call++) {
        SCOPED_TRACE("callback " + std::to_string(call));
        runMonitorCallback();
        EXPECT_EQ(takeStatements(), attempt);
        EXPECT_EQ(requestsReceived(), 0U);
    }

    // The modem shows up.
    qx::sim::BootOptions boot = router->bootOptions();
    boot.cellularPresent = true;
    ASSERT_TRUE(router->reboot(boot));
    runMonitorCallback();
    EXPECT_EQ(observe(*router), fullService());
}

// A router that refuses one request of the first initialization stays as far
// as the series got. Only while an interface is missing does a later callback
// start over; a failure after the channel interface was created leaves what
// only the initialization sets (circular dial, zone and management settings)
// undone until the channel interface is removed, while an activation restates
// what the start sends.
struct FaultCase { // NOLINT(clang-analyzer-optin.performance.Padding): a table row, fields in reading order
    const char *name;
    unsigned failingRequest; // of the callback's eight
    ServiceState afterFault;
    bool laterCallbackSends;
    ServiceState afterLaterCallback;
    ServiceState afterActivation;
};

void PrintTo(const FaultCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

const ServiceState kNoChannel{};
const ServiceState kWithoutCircularOrZone{true, 1, "true", false, true, false, false};
const ServiceState kWithoutZone{true, 1, "true", true, true, false, false};
const ServiceState kDhcpOff{true, 1, "false", true, true, true, true};

const FaultCase kFaultCases[] = {
    {"CellularDelIsNotExamined", 1, fullService(), false, fullService(), fullService()},
    {"CellularInit", 2, kNoChannel, true, fullService(), fullService()},
    {"DdrInit", 3, kWithoutCircularOrZone, false, kWithoutCircularOrZone, kWithoutCircularOrZone},
    {"ChannelInit", 4, kWithoutZone, false, kWithoutZone, kWithoutZone},
    {"SecurityInit", 5, kWithoutZone, false, kWithoutZone, kWithoutZone},
    {"ChannelDownIsNotExamined", 6, fullService(), false, fullService(), fullService()},
    {"ChannelUp", 7, stoppedService(), false, stoppedService(), fullService()},
    {"ChannelEdit", 8, kDhcpOff, false, kDhcpOff, fullService()},
};

class RefusedRequest : public SimulatedRouter, public testing::WithParamInterface<FaultCase> {};

TEST_P(RefusedRequest, LeavesTheRouterAsFarAsTheSeriesGot)
{
    const FaultCase &c = GetParam();
    ASSERT_EQ(activate(TRUE), 0);
    setFaults(("fail-request=" + std::to_string(c.failingRequest) + ":-5").c_str());

    runMonitorCallback();
    EXPECT_EQ(observe(*router), c.afterFault);
    const auto statements = takeStatements();
    const bool examined = c.failingRequest != 1 && c.failingRequest != 6;
    const char *sender = c.failingRequest <= 5 ? kInit : kStart;
    EXPECT_EQ(std::count(statements.begin(), statements.end(), sendError(sender, -5)), examined ? 1 : 0);

    setFaults("");
    const size_t received = requestsReceived();
    runMonitorCallback();
    EXPECT_EQ(requestsReceived() > received, c.laterCallbackSends);
    EXPECT_EQ(observe(*router), c.afterLaterCallback);

    EXPECT_GE(activate(TRUE), 0);
    EXPECT_EQ(observe(*router), c.afterActivation);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, RefusedRequest, testing::ValuesIn(kFaultCases),
                         [](const testing::TestParamInfo<FaultCase> &Info) { return Info.param.name; });

// The eSIM switch with the real command runner and an lsusb on PATH.
TEST_F(ServiceEndToEnd, EsimSwitchFollowsActivationsOnTm22)
{
    initializeService();
    scriptLsusb("Bus 001 Device 003: ID 1782:000c Spreadtrum Communications Inc.\n");
    ASSERT_EQ(activate(TRUE), 0);
    EXPECT_EQ(QXCtrl_LteModuleGetTugeEsimSwitch(), TRUE);
    ASSERT_EQ(activate(FALSE), 0);
    EXPECT_EQ(QXCtrl_LteModuleGetTugeEsimSwitch(), FALSE);

    scriptLsusb("Bus 001 Device 003: ID 1782:000C not the TM22\n");
    ASSERT_EQ(activate(TRUE), 0);
    EXPECT_EQ(QXCtrl_LteModuleGetTugeEsimSwitch(), FALSE);
    EXPECT_EQ(observe(*router), fullService());
}

} // namespace
} // namespace qx::lte::test
