// The activation entry: what it admits, the service switch it leaves for the
// monitor callback, and the TM22 module's eSIM switch.
#include <gtest/gtest.h>

#include <algorithm>

#include "fakeSequence.h"

namespace qx::lte::test {
namespace {

// Whether the next monitor callback on a router without the channel interface
// starts the service, i.e. how the activation left the service switch.
bool NextCallbackStartsTheService()
{
    // Drops the caller's calls and scripted failures so that only this callback is judged. The
    // service switch is not part of the fake and survives the reset; otherwise there would be
    // nothing to measure.
    fake::Reset();
    RouterScript router;
    // The missing channel interface makes the callback initialize the router and then act on the
    // service switch.
    router.HasChannel = false;
    InstallRouter(router);
    QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
    const auto sends = RecordedSends(router);
    // CHANNEL_UP is the telling request, because the callback sends CHANNEL_DOWN whether the
    // switch is on or off.
    const bool started = std::find(sends.begin(), sends.end(), Sends({kChannelUp})[0]) != sends.end();
    const auto statements = RecordedStatements();
    // Cross-checks the requests against the log: the "init done" statement must appear exactly
    // when the service was started. A mismatch is reported, but the function still returns its
    // answer.
    EXPECT_EQ(started, std::find(statements.begin(), statements.end(), InitDoneByEvent()) != statements.end());
    // This second reset wipes the recorded calls, so callers must finish their own checks on
    // fake::Core() before calling this function.
    fake::Reset();
    return started;
}

// Each row breaks one admission condition and keeps the other valid, so a refusal can be traced to
// that condition.
struct RefusedCase {
    const char *Name;
    const char *IfName;
    QXCTRL_LTE_TYPE LteType;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const RefusedCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

const RefusedCase kRefused[] = {
    {"CellularInterface", kCellularIfName, QXCTRL_LTE_TYPE_SINGLE_PDN},
    {"MultiPdnConfiguration", kChannelIfName, QXCTRL_LTE_TYPE_MULTI_PDN},
    {"NoType", kChannelIfName, QXCTRL_LTE_TYPE_NONE},
};

class RefusedActivation : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedActivation, ReturnsZeroAndTouchesNothing)
{
    const RefusedCase &c = GetParam();
    // Both switches start off while the configuration enables the service and lsusb shows a TM22
    // module. An activation let through by mistake would therefore turn them on and be noticed.
    SetSwitches(FALSE, FALSE);
    ScriptLsusb(kTm22Lsusb);
    RouterScript router;
    InstallRouter(router);

    QXCTRL_LTE_CONF conf = SinglePdnConf(TRUE);
    conf.LteType = c.LteType;
    EXPECT_EQ(QXCtrl_LteEnableIpv4(c.IfName, &conf), 0);

    EXPECT_EQ(CountCalls("QX_ComwareGetIfIndexByName"), 0U);
    EXPECT_TRUE(fake::Core().Sent.empty());
    EXPECT_TRUE(fake::Core().Lines.empty());
    EXPECT_TRUE(fake::Core().Commands.empty()) << "the TM22 module is not asked for";
    EXPECT_TRUE(fake::Core().AllocSizes.empty());
    EXPECT_EQ(QXCtrl_LteModuleGetTugeEsimSwitch(), FALSE);
    // Has to stay last, since it resets the fake that the checks above read.
    EXPECT_FALSE(NextCallbackStartsTheService());
}

INSTANTIATE_TEST_SUITE_P(Activation, RefusedActivation, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<RefusedCase> &Info) { return Info.param.Name; });

struct SwitchCase { // NOLINT(clang-analyzer-optin.performance.Padding): a table row, fields in reading order
    const char *Name;
    uint32_t Enable;
    bool Initialized;
    // Maps a request name to the result its send returns; requests not listed get the script's
    // default.
    std::map<std::string, QX_ERR_T> Results;
    // Counted from 1, unlike the zero-based occurrences in serviceFlows.cpp.
    int FailAllocation; // 0: none
    QX_ERR_T Result;
    bool CallbackStarts;
};

void PrintTo(const SwitchCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

// The switch follows Enable even when the activation itself fails: a start whose CHANNEL_UP
// returns -5 still leaves it on, and a stop whose first allocation fails still leaves it off.
// Enable 5 shows that the value is tested for nonzero, not compared with TRUE.
const SwitchCase kSwitchCases[] = {
    {"OnBeforeInterfacesExist", TRUE, false, {}, 0, 0, true},
    {"OffBeforeInterfacesExist", FALSE, false, {}, 0, 0, false},
    {"AnyNonzeroEnableIsOn", 5, false, {}, 0, 0, true},
    {"OnRecordedDespiteFailedStart", TRUE, true, {{kChannelUp, -5}}, 0, -5, true},
    {"OffRecordedDespiteFailedStop", FALSE, true, {}, 1, -QX_ENOMEM, false},
};

class ServiceSwitch : public testing::TestWithParam<SwitchCase> {};

TEST_P(ServiceSwitch, IsWhatTheNextCallbackFollows)
{
    const SwitchCase &c = GetParam();
    // Start from the opposite, so that a switch left unchanged shows.
    SetServiceSwitch(c.CallbackStarts ? FALSE : TRUE);
    ScriptLsusb(kOtherLsusb);
    RouterScript router;
    // Both interfaces appear or vanish together here; serviceFlows.cpp covers a device that has
    // only one of them.
    router.HasChannel = c.Initialized;
    router.HasCellular = c.Initialized;
    router.Results = c.Results;
    InstallRouter(router);
    if (c.FailAllocation != 0) {
        FailNthAllocation(c.FailAllocation);
    }

    const QXCTRL_LTE_CONF conf = SinglePdnConf(c.Enable);
    EXPECT_EQ(QXCtrl_LteEnableIpv4(kChannelIfName, &conf), c.Result);
    // Without the interfaces, a single log statement is the whole visible effect; the comparison
    // is exact, so an additional statement would fail it.
    if (!c.Initialized) {
        EXPECT_EQ(RecordedStatements(), std::vector<Statement>{NotInitialized()});
        EXPECT_TRUE(fake::Core().Sent.empty());
        EXPECT_TRUE(fake::Core().AllocSizes.empty());
    }
    // Must precede the callback check, whose reset discards the allocation records.
    ExpectBuffersReleasedOnce();

    EXPECT_EQ(NextCallbackStartsTheService(), c.CallbackStarts);
}

INSTANTIATE_TEST_SUITE_P(Activation, ServiceSwitch, testing::ValuesIn(kSwitchCases),
                         [](const testing::TestParamInfo<SwitchCase> &Info) { return Info.param.Name; });

// The possible answers of lsusb: the module is listed, only another one is, or the command fails.
enum class Lsusb { Tm22, OtherModule, Fails };

struct EsimCase {
    const char *Name;
    BOOL Before;
    Lsusb Modem;
    bool Initialized;
    BOOL Enable;
    std::map<std::string, QX_ERR_T> Results;
    int FailAllocation;
    QX_ERR_T Result;
    BOOL After;
    // False just for the rows whose activation returns a negative result, as lsusb is asked only
    // after the activation has succeeded.
    bool AsksForTheModule;
};

void PrintTo(const EsimCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

// Success means not negative: CHANNEL_EDIT returning 3 makes the activation return 3 and still
// sets the switch, while -5 leaves it. With another module the switch keeps its old value in both
// directions, so disabling does not clear a switch that was on.
const EsimCase kEsimCases[] = {
    {"Tm22StartSetsOn", FALSE, Lsusb::Tm22, true, TRUE, {}, 0, 0, TRUE, true},
    {"Tm22StopSetsOff", TRUE, Lsusb::Tm22, true, FALSE, {}, 0, 0, FALSE, true},
    {"Tm22PositiveStartCountsAsSuccess", FALSE, Lsusb::Tm22, true, TRUE, {{kChannelEdit, 3}}, 0, 3, TRUE, true},
    {"Tm22BeforeInterfacesExistSetsOn", FALSE, Lsusb::Tm22, false, TRUE, {}, 0, 0, TRUE, true},
    {"Tm22BeforeInterfacesExistSetsOff", TRUE, Lsusb::Tm22, false, FALSE, {}, 0, 0, FALSE, true},
    {"Tm22FailedStartLeavesIt", FALSE, Lsusb::Tm22, true, TRUE, {{kChannelUp, -5}}, 0, -5, FALSE, false},
    {"Tm22FailedStopLeavesIt", TRUE, Lsusb::Tm22, true, FALSE, {}, 1, -QX_ENOMEM, TRUE, false},
    {"OtherModuleLeavesItOff", FALSE, Lsusb::OtherModule, true, TRUE, {}, 0, 0, FALSE, true},
    {"OtherModuleLeavesItOn", TRUE, Lsusb::OtherModule, true, FALSE, {}, 0, 0, TRUE, true},
    {"FailedLsusbLeavesIt", FALSE, Lsusb::Fails, true, TRUE, {}, 0, 0, FALSE, true},
};

class EsimSwitch : public testing::TestWithParam<EsimCase> {};

TEST_P(EsimSwitch, FollowsSuccessfulActivationsOnTm22Only)
{
    const EsimCase &c = GetParam();
    SetSwitches(FALSE, c.Before);
    switch (c.Modem) {
    case Lsusb::Tm22: ScriptLsusb(kTm22Lsusb); break;
    // The ID differs from the TM22's only in its capital C, and the text names TM22. The row
    // passes only if the check matches the ID with its case and ignores the description.
    case Lsusb::OtherModule: ScriptLsusb("Bus 001 Device 003: ID 1782:000C TM22 with capitals\n"); break;
    case Lsusb::Fails: ScriptLsusbFailure("", 5); break;
    }
    RouterScript router;
    router.HasChannel = c.Initialized;
    router.HasCellular = c.Initialized;
    router.Results = c.Results;
    InstallRouter(router);
    if (c.FailAllocation != 0) {
        FailNthAllocation(c.FailAllocation);
    }

    const QXCTRL_LTE_CONF conf = SinglePdnConf(c.Enable);
    EXPECT_EQ(QXCtrl_LteEnableIpv4(kChannelIfName, &conf), c.Result);
    EXPECT_EQ(QXCtrl_LteModuleGetTugeEsimSwitch(), c.After);
    ExpectBuffersReleasedOnce();
    // Compares the whole command list, so asking lsusb twice in one activation would fail too.
    EXPECT_EQ(fake::Core().Commands,
              c.AsksForTheModule ? std::vector<std::string>{"lsusb"} : std::vector<std::string>{});
    if (c.Modem == Lsusb::Fails) {
        const auto statements = RecordedStatements();
        // Stops the test here if nothing was logged, because back() on an empty vector is
        // undefined. Only the last statement is compared, as lsusb is asked after the activation's
        // own steps.
        ASSERT_FALSE(statements.empty());
        EXPECT_EQ(statements.back(), LsusbFailed("", 5));
    }
}

INSTANTIATE_TEST_SUITE_P(Activation, EsimSwitch, testing::ValuesIn(kEsimCases),
                         [](const testing::TestParamInfo<EsimCase> &Info) { return Info.param.Name; });

} // namespace
} // namespace qx::lte::test
