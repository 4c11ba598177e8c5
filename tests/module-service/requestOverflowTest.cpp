// The request buffer's limit, with a build of the module whose Comware
// namespace makes QX_NETCONF_CHANNEL_UP_XML exactly 4095 characters for
// channel index 5 and 4096 for channel index 10. Every other request is longer
// still, so it overflows for either index.
#include <gtest/gtest.h>

#include <functional>

#include "fakeSequence.h"

#ifndef QX_TEST_COMWARE_NS
#error "QX_TEST_COMWARE_NS must be the namespace the module under test was built with"
#endif

namespace qx::lte::test {
namespace {

constexpr char kLongNs[] = QX_TEST_COMWARE_NS;

struct OverflowCase { // NOLINT(clang-analyzer-optin.performance.Padding): a table row, fields in reading order
    const char *Name;
    uint32_t ChannelIndex;
    bool Initialized;
    BOOL Enable; // activation; the service switch for a callback
    bool StopFindsNoChannel;
    QX_ERR_T Result; // of an activation
    std::vector<const char *> Sent;
    std::vector<Statement> Statements;
    size_t Builds;
    size_t BufferRequests;
};

void PrintTo(const OverflowCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

// Stop returns 0 without a request when it finds no channel interface; that
// is the only way a start follows without a longer request before it. The
// activation's own lookup and the start's find the channel, the stop's not.
void HideChannelFromTheStop(uint32_t ChannelIndex)
{
    fake::Core().OnLookup = [ChannelIndex, channelLookups = 0](const std::string &IfName) mutable {
        if (IfName != kChannelIfName) {
            return;
        }
        auto &ifIndexes = fake::Core().IfIndexes;
        switch (++channelLookups) {
        case 2: ifIndexes.erase(kChannelIfName); break;
        case 3: ifIndexes[kChannelIfName] = ChannelIndex; break;
        default: break;
        }
    };
}

const OverflowCase kCases[] = {
    {"RequestOf4095CharactersIsSent",
     5,
     true,
     TRUE,
     true,
     -QX_EOVERFLOW,
     {kChannelUp},
     {StopNoChannel(), Done(kStart, kChannelUp), Overflow(kStart)},
     2,
     1},
    {"RequestOf4096CharactersFailsBeforeSending",
     10,
     true,
     TRUE,
     true,
     -QX_EOVERFLOW,
     {},
     {StopNoChannel(), Overflow(kStart)},
     1,
     1},
    {"StopRequestOverflows", 5, true, FALSE, false, -QX_EOVERFLOW, {}, {Overflow(kStop)}, 1, 1},
    {"NoStartAfterStopOverflows", 5, true, TRUE, false, -QX_EOVERFLOW, {}, {Overflow(kStop)}, 1, 1},
    {"SeriesEndsAtItsFirstRequest",
     5,
     false,
     FALSE,
     false,
     0,
     {},
     {InitByEvent(), StopNoChannel(), Overflow(kInit), StopNoChannel()},
     1,
     1},
};

class RequestBuffer : public testing::TestWithParam<OverflowCase> {
  protected:
    void SetUp() override
    {
        fake::Reset();
    }
};

TEST_P(RequestBuffer, HoldsAtMost4095Characters)
{
    const OverflowCase &c = GetParam();
    RouterScript router;
    router.ChannelIndex = c.ChannelIndex;
    router.ComwareNs = kLongNs;
    if (c.Initialized) {
        ScriptLsusb(kOtherLsusb);
        InstallRouter(router);
        if (c.StopFindsNoChannel) {
            HideChannelFromTheStop(c.ChannelIndex);
        }
        const QXCTRL_LTE_CONF conf = SinglePdnConf(c.Enable);
        EXPECT_EQ(QXCtrl_LteEnableIpv4(kChannelIfName, &conf), c.Result);
    } else {
        SetServiceSwitch(c.Enable);
        router.HasChannel = false;
        InstallRouter(router);
        QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
    }

    EXPECT_EQ(RecordedSends(router), Sends(c.Sent));
    EXPECT_EQ(RecordedStatements(), c.Statements);
    EXPECT_EQ(CountCalls("QX_SNPrintf"), c.Builds) << "nothing is built after an overflow";
    ExpectBuffersReleasedOnce(c.BufferRequests);
}

INSTANTIATE_TEST_SUITE_P(Overflow, RequestBuffer, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<OverflowCase> &Info) { return Info.param.Name; });

// The build's namespace puts the edge where the cases above expect it.
TEST(OverflowEdge, ChannelUpRequestIs4095And4096Characters)
{
    fake::Reset();
    EXPECT_EQ(ExpectedRequest(kChannelUp, 5, kLongNs).size(), 4095U);
    EXPECT_EQ(ExpectedRequest(kChannelUp, 10, kLongNs).size(), 4096U);
}

} // namespace
} // namespace qx::lte::test
