// The monitor callback: nothing while both interfaces exist; otherwise the
// initialization series, then stop and, when the service is switched on,
// start, whatever the series achieved.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "fakeSequence.h"

namespace qx::lte::test {
namespace {

struct CallbackCase {
    const char *name;
    BOOL serviceSwitch;
    bool hasChannel;
    bool hasCellular;
    std::map<std::string, QX_ERR_T> results;
    std::function<void(RouterScript &)> fault;
    std::vector<const char *> sent;
    std::vector<Statement> statements;
    size_t bufferRequests;
};

void PrintTo(const CallbackCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

const std::vector<const char *> kStopAndStart = {kChannelDown, kChannelUp, kChannelEdit};

const std::vector<Statement> kStopAndStartDone = restartStatements();
// The callback's stop and start once the series ended before the channel
// interface existed.
const std::vector<Statement> kNoChannelStopAndStart = {stopNoChannel(), startNoChannel()};

std::vector<Statement> fullRun()
{
    return plus(seriesStatements(initSeries()), kStopAndStartDone);
}

// The series ends at failed; the channel interface exists by then, so the
// callback's stop and start go through.
CallbackCase seriesFailsAt(const char *name, const char *failed)
{
    std::vector<const char *> sent;
    for (const char *request : initSeries()) {
        sent.push_back(request);
        if (std::string(request) == failed) {
            break;
        }
    }
    std::vector<const char *> done(sent.begin(), sent.end() - 1);
    std::vector<Statement> statements = seriesStatements(done);
    statements.push_back(sendError(kInit, -5));
    return {name,
            TRUE,
            false,
            true,
            {{failed, -5}},
            nullptr,
            concat({sent, kStopAndStart}),
            plus(statements, kStopAndStartDone),
            3};
}

const CallbackCase kCases[] = {
    {"BothInterfacesPresent", TRUE, true, true, {}, nullptr, {}, {}, 0},
    {"FirstInitializationStartsTheService",
     TRUE,
     false,
     true,
     {},
     nullptr,
     concat({initSeries(), kStopAndStart}),
     fullRun(),
     3},
    {"FirstInitializationWithServiceOff",
     FALSE,
     false,
     true,
     {},
     nullptr,
     concat({initSeries(), {kChannelDown}}),
     plus(seriesStatements(initSeries()), {done(kStop, kChannelDown)}),
     2},
    {"NoCellularInterface",
     TRUE,
     false,
     false,
     {},
     nullptr,
     {},
     {initByEvent(), stopNoChannel(), initNoCellular(), stopNoChannel(), startNoChannel()},
     0},
    {"NoCellularInterfaceWithServiceOff",
     FALSE,
     false,
     false,
     {},
     nullptr,
     {},
     {initByEvent(), stopNoChannel(), initNoCellular(), stopNoChannel()},
     0},
    // The series begins with a stop, which finds the channel interface here.
    {"ChannelWithoutCellularInterface",
     TRUE,
     true,
     false,
     {},
     nullptr,
     {kChannelDown, kChannelDown, kChannelUp, kChannelEdit},
     plus({initByEvent(), done(kStop, kChannelDown), initNoCellular()}, kStopAndStartDone),
     3},
    {"FailedCellularDelDoesNotStopTheSeries",
     TRUE,
     false,
     true,
     {{kCellularDel, -5}},
     nullptr,
     concat({initSeries(), kStopAndStart}),
     fullRun(),
     3},
    {"FailedCellularInitEndsTheSeries",
     TRUE,
     false,
     true,
     {{kCellularInit, -5}},
     nullptr,
     {kCellularDel, kCellularInit},
     plus(seriesStatements({kCellularDel}), plus({sendError(kInit, -5)}, kNoChannelStopAndStart)),
     1},
    {"ChannelMissingAfterCellularInit",
     TRUE,
     false,
     true,
     {},
     [](RouterScript &router) { router.cellularInitCreatesChannel = false; },
     {kCellularDel, kCellularInit},
     plus(seriesStatements({kCellularDel, kCellularInit}), plus({initNoChannel()}, kNoChannelStopAndStart)),
     1},
    seriesFailsAt("FailedDdrInitEndsTheSeries", kDdrInit),
    seriesFailsAt("FailedChannelInitEndsTheSeries", kChannelInit),
    seriesFailsAt("FailedSecurityInitEndsTheSeries", kSecurityInit),
    {"SeriesWithoutBuffer",
     TRUE,
     false,
     true,
     {},
     [](RouterScript &) { failNthAllocation(1); },
     {},
     {initByEvent(), stopNoChannel(), allocFailed(kInit), stopNoChannel(), startNoChannel()},
     1},
    {"FailedStopEndsTheCallback",
     TRUE,
     false,
     true,
     {},
     [](RouterScript &) { failNthAllocation(2); },
     initSeries(),
     plus(seriesStatements(initSeries()), {allocFailed(kStop)}),
     2},
    {"FailedStartLogsNoDoneLine",
     TRUE,
     false,
     true,
     {{kChannelUp, -5}},
     nullptr,
     concat({initSeries(), {kChannelDown, kChannelUp}}),
     plus(seriesStatements(initSeries()), {done(kStop, kChannelDown), sendError(kStart, -5)}),
     3},
};

class MonitorCallback : public testing::TestWithParam<CallbackCase> {};

TEST_P(MonitorCallback, InitializesWhileAnInterfaceIsMissing)
{
    const CallbackCase &c = GetParam();
    setServiceSwitch(c.serviceSwitch);
    RouterScript router;
    router.hasChannel = c.hasChannel;
    router.hasCellular = c.hasCellular;
    router.results = c.results;
    if (c.fault) {
        c.fault(router);
    }
    installRouter(router);

    QXCtrl_LTEH3CMonitorCallBack(7, 0x02, &router);

    EXPECT_EQ(recordedSends(router), expectedSends(c.sent));
    EXPECT_EQ(recordedStatements(), c.statements);
    expectBuffersReleasedOnce(c.bufferRequests);
}

INSTANTIATE_TEST_SUITE_P(Callback, MonitorCallback, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CallbackCase> &Info) { return Info.param.name; });

// The cellular interface is asked for only when the channel interface exists.
TEST(MonitorCallbackLookups, AskForTheCellularInterfaceOnlyBehindTheChannel)
{
    setServiceSwitch(FALSE);
    RouterScript router;
    installRouter(router);
    QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
    EXPECT_EQ(fake::core().lookups, (std::vector<std::string>{kChannelIfName, kCellularIfName}));

    router.hasChannel = false;
    router.hasCellular = false;
    fake::reset();
    installRouter(router);
    QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
    // callback, the series' stop, the series, the callback's stop
    EXPECT_EQ(fake::core().lookups,
              (std::vector<std::string>{kChannelIfName, kChannelIfName, kCellularIfName, kChannelIfName}));
}

// Nothing remembers a run: a device that keeps lacking an interface gets the
// whole series again on every call, and one that got both interfaces is left
// alone.
TEST(MonitorCallbackRepeats, EveryCallChecksTheDeviceAfresh)
{
    setServiceSwitch(TRUE);
    RouterScript router;
    router.hasChannel = false;
    router.hasCellular = false;
    installRouter(router);
    QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
    QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
    const auto statements = recordedStatements();
    EXPECT_EQ(std::count(statements.begin(), statements.end(), initByEvent()), 2);
    EXPECT_TRUE(fake::core().sent.empty());

    // The cellular interface shows up: the next call initializes, the one after does nothing.
    fake::core().ifIndexes[kCellularIfName] = kGoldenCellularIndex;
    QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
    EXPECT_EQ(recordedSends(router), expectedSends(concat({initSeries(), kStopAndStart})));
    const size_t sent = fake::core().sent.size();
    const size_t lines = fake::core().lines.size();
    QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
    EXPECT_EQ(fake::core().sent.size(), sent);
    EXPECT_EQ(fake::core().lines.size(), lines);
    expectBuffersReleasedOnce(3);
}

} // namespace
} // namespace qx::lte::test
