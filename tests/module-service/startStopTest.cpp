// Stopping and starting the service on a router whose interfaces exist, as an
// activation drives it: Enable FALSE stops, Enable TRUE stops and starts.
#include <gtest/gtest.h>

#include <functional>

#include "fakeSequence.h"

namespace qx::lte::test {
namespace {

// One row of the activation table. Results holds scripted answers by request name, and a request
// without an entry answers 0. The length of Sent is also the number of request builds the test
// expects. BufferRequests counts the buffers asked for, a refused one included: StopWithoutBuffer
// sends nothing and still expects 1.
struct StartStopCase { // NOLINT(clang-analyzer-optin.performance.Padding): a table row, fields in reading order
    const char *Name;
    BOOL Enable;
    std::map<std::string, QX_ERR_T> Results;
    std::function<void()> Fault; // scripted after the router
    QX_ERR_T Result;
    std::vector<const char *> Sent;
    std::vector<Statement> Statements;
    size_t BufferRequests;
    // Last and defaulted, so only a row that needs another index names it. LongestIndexFits uses
    // 0x80000000, which "%d" prints as -2147483648, 11 characters.
    uint32_t ChannelIndex = kGoldenChannelIndex;
};

void PrintTo(const StartStopCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

// The device loses the channel interface once Request was applied.
std::function<void()> ChannelGoneAfter(const char *Request)
{
    // Two steps: the outer function runs as a row's Fault and only installs the hook, the inner
    // one runs at each send. The hook compares the whole text with the golden request, so other
    // sends leave the interface in place.
    return [Request] {
        fake::Core().OnSend = [Request](const fake::SentRequest &Sent) {
            if (Sent.Xml == GoldenText(Request)) {
                fake::Core().IfIndexes.erase(kChannelIfName);
            }
        };
    };
}

// Both lists must stand above kCases: the table copies them while it is initialized, and objects
// of one file are initialized from top to bottom.
const std::vector<const char *> kStopOnly = {kChannelDown};
const std::vector<const char *> kStopAndStart = {kChannelDown, kChannelUp, kChannelEdit};

// The stop's send result is dropped: -5 for kChannelDown still expects the done line and lets the
// start run. In the start, a negative first result ends it, while a positive one is forgotten: 4
// for kChannelUp ends in 0. The second result is returned as it is, so 3 gives 3 with a done line
// and -7 gives -7 with an error line.
const StartStopCase kCases[] = {
    {"StopOnly", FALSE, {}, nullptr, 0, kStopOnly, {Done(kStop, kChannelDown)}, 1},
    {"StopSendFailureIsNotNoticed", FALSE, {{kChannelDown, -5}}, nullptr, 0, kStopOnly, {Done(kStop, kChannelDown)}, 1},
    {"StopWithoutBuffer", FALSE, {}, [] { FailNthAllocation(1); }, -QX_ENOMEM, {}, {AllocFailed(kStop)}, 1},
    {"StopThenStart",
     TRUE,
     {},
     nullptr,
     0,
     kStopAndStart,
     {Done(kStop, kChannelDown), Done(kStart, kChannelUp), Done(kStart, kChannelEdit)},
     2},
    {"StartAfterFailedStopSend",
     TRUE,
     {{kChannelDown, -5}},
     nullptr,
     0,
     kStopAndStart,
     {Done(kStop, kChannelDown), Done(kStart, kChannelUp), Done(kStart, kChannelEdit)},
     2},
    {"StartEndsAtFailedFirstSend",
     TRUE,
     {{kChannelUp, -5}},
     nullptr,
     -5,
     {kChannelDown, kChannelUp},
     {Done(kStop, kChannelDown), SendError(kStart, -5)},
     2},
    {"StartPassesOnFailedSecondSend",
     TRUE,
     {{kChannelEdit, -7}},
     nullptr,
     -7,
     kStopAndStart,
     {Done(kStop, kChannelDown), Done(kStart, kChannelUp), SendError(kStart, -7)},
     2},
    {"StartPassesOnPositiveSecondSend",
     TRUE,
     {{kChannelEdit, 3}},
     nullptr,
     3,
     kStopAndStart,
     {Done(kStop, kChannelDown), Done(kStart, kChannelUp), Done(kStart, kChannelEdit)},
     2},
    {"StartReturnsTheSecondSendNotTheFirst",
     TRUE,
     {{kChannelUp, 4}},
     nullptr,
     0,
     kStopAndStart,
     {Done(kStop, kChannelDown), Done(kStart, kChannelUp), Done(kStart, kChannelEdit)},
     2},
    {"StartWithoutBuffer",
     TRUE,
     {},
     [] { FailNthAllocation(2); },
     -QX_ENOMEM,
     kStopOnly,
     {Done(kStop, kChannelDown), AllocFailed(kStart)},
     2},
    {"NoStartAfterStopWithoutBuffer", TRUE, {}, [] { FailNthAllocation(1); }, -QX_ENOMEM, {}, {AllocFailed(kStop)}, 1},
    {"StartFindsNoChannel",
     TRUE,
     {},
     ChannelGoneAfter(kChannelDown),
     -QX_EINVAL,
     kStopOnly,
     {Done(kStop, kChannelDown), StartNoChannel()},
     1},
    // The longest index text "%d" can print still fits with the default namespace.
    {"LongestIndexFits",
     TRUE,
     {},
     nullptr,
     0,
     kStopAndStart,
     {Done(kStop, kChannelDown), Done(kStart, kChannelUp), Done(kStart, kChannelEdit)},
     2,
     0x80000000U},
};

class ActivationOnInitializedRouter : public testing::TestWithParam<StartStopCase> {
  protected:
    void SetUp() override
    {
        fake::Reset();
        ScriptLsusb(kOtherLsusb);
    }
};

TEST_P(ActivationOnInitializedRouter, StopsThenStartsWhenEnabled)
{
    const StartStopCase &c = GetParam();
    RouterScript router;
    router.ChannelIndex = c.ChannelIndex;
    router.Results = c.Results;
    InstallRouter(router);
    // Runs after InstallRouter because that call rewrites the interfaces and the send answers.
    // Rows without a fault hold an empty function, which must not be called.
    if (c.Fault) {
        c.Fault();
    }

    const QXCTRL_LTE_CONF conf = SinglePdnConf(c.Enable);
    EXPECT_EQ(QXCtrl_LteEnableIpv4(kChannelIfName, &conf), c.Result);

    EXPECT_EQ(RecordedSends(router), Sends(c.Sent));
    EXPECT_EQ(RecordedStatements(), c.Statements);
    EXPECT_EQ(CountCalls("QX_SNPrintf"), c.Sent.size()) << "a request is built only when it is sent";
    // Buffers are fewer than requests: StopThenStart sends three requests from two buffers, one
    // for the stop and one that serves both requests of the start.
    ExpectBuffersReleasedOnce(c.BufferRequests);
}

// The row's Name becomes part of the test name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(StartStop, ActivationOnInitializedRouter, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StartStopCase> &Info) { return Info.param.Name; });

} // namespace
} // namespace qx::lte::test
