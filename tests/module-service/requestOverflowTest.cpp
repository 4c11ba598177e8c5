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
    const char *name;
    uint32_t channelIndex;
    bool initialized;
    BOOL enable; // activation; the service switch for a callback
    bool stopFindsNoChannel;
    QX_ERR_T result; // of an activation
    std::vector<const char *> sent;
    std::vector<Statement> statements;
    size_t builds;
    size_t bufferRequests;
};

void PrintTo(const OverflowCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

// Stop returns 0 without a request when it finds no channel interface; that
// is the only way a start follows without a longer request before it. The
// activation's own lookup and the start's find the channel, the stop's not.
void hideChannelFromTheStop(uint32_t channelIndex)
{
    fake::core().onLookup = [channelIndex, channelLookups = 0](const std::string &ifName) mutable {
        if (ifName != kChannelIfName) {
            return;
        }
        auto &ifIndexes = fake::core().ifIndexes;
        switch (++channelLookups) {
        case 2: ifIndexes.erase(kChannelIfName); break;
        case 3: ifIndexes[kChannelIfName] = channelIndex; break;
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
     {stopNoChannel(), done(kStart, kChannelUp), overflow(kStart)},
     2,
     1},
    {"RequestOf4096CharactersFailsBeforeSending",
     10,
     true,
     TRUE,
     true,
     -QX_EOVERFLOW,
     {},
     {stopNoChannel(), overflow(kStart)},
     1,
     1},
    {"StopRequestOverflows", 5, true, FALSE, false, -QX_EOVERFLOW, {}, {overflow(kStop)}, 1, 1},
    {"NoStartAfterStopOverflows", 5, true, TRUE, false, -QX_EOVERFLOW, {}, {overflow(kStop)}, 1, 1},
    {"SeriesEndsAtItsFirstRequest",
     5,
     false,
     FALSE,
     false,
     0,
     {},
     {initByEvent(), stopNoChannel(), overflow(kInit), stopNoChannel()},
     1,
     1},
};

class RequestBuffer : public testing::TestWithParam<OverflowCase> {
  protected:
    void SetUp() override
    {
        fake::reset();
    }
};

TEST_P(RequestBuffer, HoldsAtMost4095Characters)
{
    const OverflowCase &c = GetParam();
    RouterScript router;
    router.channelIndex = c.channelIndex;
    router.comwareNs = kLongNs;
    if (c.initialized) {
        scriptLsusb(kOtherLsusb);
        installRouter(router);
        if (c.stopFindsNoChannel) {
            hideChannelFromTheStop(c.channelIndex);
        }
        const QXCTRL_LTE_CONF conf = singlePdnConf(c.enable);
        EXPECT_EQ(QXCtrl_LteEnableIpv4(kChannelIfName, &conf), c.result);
    } else {
        setServiceSwitch(c.enable);
        router.hasChannel = false;
        installRouter(router);
        QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
    }

    EXPECT_EQ(recordedSends(router), expectedSends(c.sent));
    EXPECT_EQ(recordedStatements(), c.statements);
    EXPECT_EQ(countCalls("QX_SNPrintf"), c.builds) << "nothing is built after an overflow";
    expectBuffersReleasedOnce(c.bufferRequests);
}

INSTANTIATE_TEST_SUITE_P(Overflow, RequestBuffer, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<OverflowCase> &Info) { return Info.param.name; });

// The build's namespace puts the edge where the cases above expect it.
TEST(OverflowEdge, ChannelUpRequestIs4095And4096Characters)
{
    fake::reset();
    EXPECT_EQ(expectedRequest(kChannelUp, 5, kLongNs).size(), 4095U);
    EXPECT_EQ(expectedRequest(kChannelUp, 10, kLongNs).size(), 4096U);
}

} // namespace
} // namespace qx::lte::test
