// Stopping and starting the service on a router whose interfaces exist, as an
// activation drives it: Enable FALSE stops, Enable TRUE stops and starts.
#include <gtest/gtest.h>

#include <functional>

#include "fakeSequence.h"

namespace qx::lte::test {
namespace {

struct StartStopCase { // NOLINT(clang-analyzer-optin.performance.Padding): a table row, fields in reading order
    const char *name;
    BOOL enable;
    std::map<std::string, QX_ERR_T> results;
    std::function<void()> fault; // scripted after the router
    QX_ERR_T result;
    std::vector<const char *> sent;
    std::vector<Statement> statements;
    size_t bufferRequests;
    uint32_t channelIndex = kGoldenChannelIndex;
};

void PrintTo(const StartStopCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

// The device loses the channel interface once request was applied.
std::function<void()> channelGoneAfter(const char *request)
{
    return [request] {
        fake::core().onSend = [request](const fake::SentRequest &sent) {
            if (sent.xml == goldenText(request)) {
                fake::core().ifIndexes.erase(kChannelIfName);
            }
        };
    };
}

// Both lists must stand above kCases: the table copies them while it is initialized, and objects
// of one file are initialized from top to bottom.
const std::vector<const char *> kStopOnly = {kChannelDown};
const std::vector<const char *> kStopAndStart = {kChannelDown, kChannelUp, kChannelEdit};

const StartStopCase kCases[] = {
    {"StopOnly", FALSE, {}, nullptr, 0, kStopOnly, {done(kStop, kChannelDown)}, 1},
    {"StopSendFailureIsNotNoticed", FALSE, {{kChannelDown, -5}}, nullptr, 0, kStopOnly, {done(kStop, kChannelDown)}, 1},
    {"StopWithoutBuffer", FALSE, {}, [] { failNthAllocation(1); }, -QX_ENOMEM, {}, {allocFailed(kStop)}, 1},
    {"StopThenStart",
     TRUE,
     {},
     nullptr,
     0,
     kStopAndStart,
     {done(kStop, kChannelDown), done(kStart, kChannelUp), done(kStart, kChannelEdit)},
     2},
    {"StartAfterFailedStopSend",
     TRUE,
     {{kChannelDown, -5}},
     nullptr,
     0,
     kStopAndStart,
     {done(kStop, kChannelDown), done(kStart, kChannelUp), done(kStart, kChannelEdit)},
     2},
    {"StartEndsAtFailedFirstSend",
     TRUE,
     {{kChannelUp, -5}},
     nullptr,
     -5,
     {kChannelDown, kChannelUp},
     {done(kStop, kChannelDown), sendError(kStart, -5)},
     2},
    {"StartPassesOnFailedSecondSend",
     TRUE,
     {{kChannelEdit, -7}},
     nullptr,
     -7,
     kStopAndStart,
     {done(kStop, kChannelDown), done(kStart, kChannelUp), sendError(kStart, -7)},
     2},
    {"StartPassesOnPositiveSecondSend",
     TRUE,
     {{kChannelEdit, 3}},
     nullptr,
     3,
     kStopAndStart,
     {done(kStop, kChannelDown), done(kStart, kChannelUp), done(kStart, kChannelEdit)},
     2},
    {"StartReturnsTheSecondSendNotTheFirst",
     TRUE,
     {{kChannelUp, 4}},
     nullptr,
     0,
     kStopAndStart,
     {done(kStop, kChannelDown), done(kStart, kChannelUp), done(kStart, kChannelEdit)},
     2},
    {"StartWithoutBuffer",
     TRUE,
     {},
     [] { failNthAllocation(2); },
     -QX_ENOMEM,
     kStopOnly,
     {done(kStop, kChannelDown), allocFailed(kStart)},
     2},
    {"NoStartAfterStopWithoutBuffer", TRUE, {}, [] { failNthAllocation(1); }, -QX_ENOMEM, {}, {allocFailed(kStop)}, 1},
    {"StartFindsNoChannel",
     TRUE,
     {},
     channelGoneAfter(kChannelDown),
     -QX_EINVAL,
     kStopOnly,
     {done(kStop, kChannelDown), startNoChannel()},
     1},
    // The longest index text "%d" can print still fits with the default namespace.
    {"LongestIndexFits",
     TRUE,
     {},
     nullptr,
     0,
     kStopAndStart,
     {done(kStop, kChannelDown), done(kStart, kChannelUp), done(kStart, kChannelEdit)},
     2,
     0x80000000U},
};

class ActivationOnInitializedRouter : public testing::TestWithParam<StartStopCase> {
  protected:
    void SetUp() override
    {
        fake::reset();
        scriptLsusb(kOtherLsusb);
    }
};

TEST_P(ActivationOnInitializedRouter, StopsThenStartsWhenEnabled)
{
    const StartStopCase &c = GetParam();
    RouterScript router;
    router.channelIndex = c.channelIndex;
    router.results = c.results;
    installRouter(router);
    if (c.fault) {
        c.fault();
    }

    const QXCTRL_LTE_CONF conf = singlePdnConf(c.enable);
    EXPECT_EQ(QXCtrl_LteEnableIpv4(kChannelIfName, &conf), c.result);

    EXPECT_EQ(recordedSends(router), expectedSends(c.sent));
    EXPECT_EQ(recordedStatements(), c.statements);
    EXPECT_EQ(countCalls("QX_SNPrintf"), c.sent.size()) << "a request is built only when it is sent";
    expectBuffersReleasedOnce(c.bufferRequests);
}

INSTANTIATE_TEST_SUITE_P(StartStop, ActivationOnInitializedRouter, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StartStopCase> &Info) { return Info.param.name; });

} // namespace
} // namespace qx::lte::test
