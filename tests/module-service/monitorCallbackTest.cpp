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
    const char *Name;
    BOOL ServiceSwitch;
    bool HasChannel;
    bool HasCellular;
    std::map<std::string, QX_ERR_T> Results;
    std::function<void(RouterScript &)> Fault;
    std::vector<const char *> Sent;
    std::vector<Statement> Statements;
    size_t BufferRequests;
};

void PrintTo(const CallbackCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

const std::vector<const char *> kStopAndStart = {kChannelDown, kChannelUp, kChannelEdit};

const std::vector<Statement> kStopAndStartDone = RestartStatements();
// The callback's stop and start once the series ended before the channel
// interface existed.
const std::vector<Statement> kNoChannelStopAndStart = {StopNoChannel(), StartNoChannel()};

std::vector<Statement> FullRun()
{
    return Plus(SeriesStatements(InitSeries()), kStopAndStartDone);
}

// The series ends at Failed; the channel interface exists by then, so the
// callback's stop and start go through.
CallbackCase SeriesFailsAt(const char *Name, const char *Failed)
{
    std::vector<const char *> sent;
    for (const char *request : InitSeries()) {
        sent.push_back(request);
        if (std::string(request) == Failed) {
            break;
        }
    }
    std::vector<const char *> done(sent.begin(), sent.end() - 1);
    std::vector<Statement> statements = SeriesStatements(done);
    statements.push_back(SendError(kInit, -5));
    return {Name,
            TRUE,
            false,
            true,
            {{Failed, -5}},
            nullptr,
            Concat({sent, kStopAndStart}),
            Plus(statements, kStopAndStartDone),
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
     Concat({InitSeries(), kStopAndStart}),
     FullRun(),
     3},
    {"FirstInitializationWithServiceOff",
     FALSE,
     false,
     true,
     {},
     nullptr,
     Concat({InitSeries(), {kChannelDown}}),
     Plus(SeriesStatements(InitSeries()), {Done(kStop, kChannelDown)}),
     2},
    {"NoCellularInterface",
     TRUE,
     false,
     false,
     {},
     nullptr,
     {},
     {InitByEvent(), StopNoChannel(), InitNoCellular(), StopNoChannel(), StartNoChannel()},
     0},
    {"NoCellularInterfaceWithServiceOff",
     FALSE,
     false,
     false,
     {},
     nullptr,
     {},
     {InitByEvent(), StopNoChannel(), InitNoCellular(), StopNoChannel()},
     0},
    // The series begins with a stop, which finds the channel interface here.
    {"ChannelWithoutCellularInterface",
     TRUE,
     true,
     false,
     {},
     nullptr,
     {kChannelDown, kChannelDown, kChannelUp, kChannelEdit},
     Plus({InitByEvent(), Done(kStop, kChannelDown), InitNoCellular()}, kStopAndStartDone),
     3},
    {"FailedCellularDelDoesNotStopTheSeries",
     TRUE,
     false,
     true,
     {{kCellularDel, -5}},
     nullptr,
     Concat({InitSeries(), kStopAndStart}),
     FullRun(),
     3},
    {"FailedCellularInitEndsTheSeries",
     TRUE,
     false,
     true,
     {{kCellularInit, -5}},
     nullptr,
     {kCellularDel, kCellularInit},
     Plus(SeriesStatements({kCellularDel}), Plus({SendError(kInit, -5)}, kNoChannelStopAndStart)),
     1},
    {"ChannelMissingAfterCellularInit",
     TRUE,
     false,
     true,
     {},
     [](RouterScript &Router) { Router.CellularInitCreatesChannel = false; },
     {kCellularDel, kCellularInit},
     Plus(SeriesStatements({kCellularDel, kCellularInit}), Plus({InitNoChannel()}, kNoChannelStopAndStart)),
     1},
    SeriesFailsAt("FailedDdrInitEndsTheSeries", kDdrInit),
    SeriesFailsAt("FailedChannelInitEndsTheSeries", kChannelInit),
    SeriesFailsAt("FailedSecurityInitEndsTheSeries", kSecurityInit),
    {"SeriesWithoutBuffer",
     TRUE,
     false,
     true,
     {},
     [](RouterScript &) { FailNthAllocation(1); },
     {},
     {InitByEvent(), StopNoChannel(), AllocFailed(kInit), StopNoChannel(), StartNoChannel()},
     1},
    {"FailedStopEndsTheCallback",
     TRUE,
     false,
     true,
     {},
     [](RouterScript &) { FailNthAllocation(2); },
     InitSeries(),
     Plus(SeriesStatements(InitSeries()), {AllocFailed(kStop)}),
     2},
    {"FailedStartLogsNoDoneLine",
     TRUE,
     false,
     true,
     {{kChannelUp, -5}},
     nullptr,
     Concat({InitSeries(), {kChannelDown, kChannelUp}}),
     Plus(SeriesStatements(InitSeries()), {Done(kStop, kChannelDown), SendError(kStart, -5)}),
     3},
};

class MonitorCallback : public testing::TestWithParam<CallbackCase> {};

TEST_P(MonitorCallback, InitializesWhileAnInterfaceIsMissing)
{
    const CallbackCase &c = GetParam();
    SetServiceSwitch(c.ServiceSwitch);
    RouterScript router;
    router.HasChannel = c.HasChannel;
    router.HasCellular = c.HasCellular;
    router.Results = c.Results;
    if (c.Fault) {
        c.Fault(router);
    }
    InstallRouter(router);

    QXCtrl_LTEH3CMonitorCallBack(7, 0x02, &router);

    EXPECT_EQ(RecordedSends(router), Sends(c.Sent));
    EXPECT_EQ(RecordedStatements(), c.Statements);
    ExpectBuffersReleasedOnce(c.BufferRequests);
}

INSTANTIATE_TEST_SUITE_P(Callback, MonitorCallback, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CallbackCase> &Info) { return Info.param.Name; });

// The cellular interface is asked for only when the channel interface exists.
TEST(MonitorCallbackLookups, AskForTheCellularInterfaceOnlyBehindTheChannel)
{
    SetServiceSwitch(FALSE);
    RouterScript router;
    InstallRouter(router);
    QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
    EXPECT_EQ(fake::Core().Lookups, (std::vector<std::string>{kChannelIfName, kCellularIfName}));

    router.HasChannel = false;
    router.HasCellular = false;
    fake::Reset();
    InstallRouter(router);
    QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
    // callback, the series' stop, the series, the callback's stop
    EXPECT_EQ(fake::Core().Lookups,
              (std::vector<std::string>{kChannelIfName, kChannelIfName, kCellularIfName, kChannelIfName}));
}

// Nothing remembers a run: a device that keeps lacking an interface gets the
// whole series again on every call, and one that got both interfaces is left
// alone.
TEST(MonitorCallbackRepeats, EveryCallChecksTheDeviceAfresh)
{
    SetServiceSwitch(TRUE);
    RouterScript router;
    router.HasChannel = false;
    router.HasCellular = false;
    InstallRouter(router);
    QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
    QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
    const auto statements = RecordedStatements();
    EXPECT_EQ(std::count(statements.begin(), statements.end(), InitByEvent()), 2);
    EXPECT_TRUE(fake::Core().Sent.empty());

    // The cellular interface shows up: the next call initializes, the one after does nothing.
    fake::Core().IfIndexes[kCellularIfName] = kGoldenCellularIndex;
    QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
    EXPECT_EQ(RecordedSends(router), Sends(Concat({InitSeries(), kStopAndStart})));
    const size_t sent = fake::Core().Sent.size();
    const size_t lines = fake::Core().Lines.size();
    QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
    EXPECT_EQ(fake::Core().Sent.size(), sent);
    EXPECT_EQ(fake::Core().Lines.size(), lines);
    ExpectBuffersReleasedOnce(3);
}

} // namespace
} // namespace qx::lte::test
