// The activation entry: what it admits, the service switch it leaves for the
// monitor callback, and the TM22 module's eSIM switch.
#include <gtest/gtest.h>

#include <algorithm>

#include "fakeSequence.h"

namespace qx::lte::test {
namespace {

// Whether the next monitor callback on a router without the channel interface
// starts the service, i.e. how the activation left the service switch.
bool nextCallbackStartsTheService()
{
    // The reset drops the records and script of the activation under test, so that the sends found
    // below can only be the callback's. The service switch is kept by the module itself and
    // survives it.
    fake::reset();
    RouterScript router;
    // The missing channel is what makes the callback act. On a router with both interfaces it
    // would send nothing, and the switch could not be seen.
    router.hasChannel = false;
    installRouter(router);
    QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
    const auto sends = recordedSends(router);
    // CHANNEL_UP is the request to look for because only a start sends it. CHANNEL_DOWN also goes
    // out when the service is switched off.
    const bool started = std::find(sends.begin(), sends.end(), expectedSends({kChannelUp})[0]) != sends.end();
    const auto statements = recordedStatements();
    // The start request and the "init done" statement must come together or not at all. This is an
    // EXPECT because an ASSERT cannot be used in a function that returns a value, and the reset
    // below has to run in either case.
    EXPECT_EQ(started, std::find(statements.begin(), statements.end(), initDoneByEvent()) != statements.end());
    // The caller's records are gone after this, so a test must make its own checks on sends and
    // statements before it calls this function.
    fake::reset();
    return started;
}

struct RefusedCase {
    const char *name;
    const char *ifName;
    QXCTRL_LTE_TYPE lteType;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the bytes of
// the struct.
void PrintTo(const RefusedCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

// Each row breaks one condition only: the first has the wrong interface with the right type, the
// other two the right interface with the wrong type.
const RefusedCase kRefused[] = {
    {"CellularInterface", kCellularIfName, QXCTRL_LTE_TYPE_SINGLE_PDN},
    {"MultiPdnConfiguration", kChannelIfName, QXCTRL_LTE_TYPE_MULTI_PDN},
    {"NoType", kChannelIfName, QXCTRL_LTE_TYPE_NONE},
};

class RefusedActivation : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedActivation, ReturnsZeroAndTouchesNothing)
{
    const RefusedCase &c = GetParam();
    // Both switches start off while the activation below asks for on and a TM22 is attached, so an
    // activation wrongly let through would turn them on and be noticed.
    setSwitches(FALSE, FALSE);
    scriptLsusb(kTm22Lsusb);
    RouterScript router;
    installRouter(router);

    QXCTRL_LTE_CONF conf = singlePdnConf(TRUE);
    conf.LteType = c.lteType;
    // The result 0 is also what a successful activation gives, so it cannot show the refusal by
    // itself. The checks below do, by finding no lookup, request, statement, command or
    // allocation.
    EXPECT_EQ(QXCtrl_LteEnableIpv4(c.ifName, &conf), 0);

    EXPECT_EQ(countCalls("QX_ComwareGetIfIndexByName"), 0U);
    EXPECT_TRUE(fake::core().sent.empty());
    EXPECT_TRUE(fake::core().lines.empty());
    EXPECT_TRUE(fake::core().commands.empty()) << "the TM22 module is not asked for";
    EXPECT_TRUE(fake::core().allocSizes.empty());
    EXPECT_EQ(QXCtrl_LteModuleGetTugeEsimSwitch(), FALSE);
    EXPECT_FALSE(nextCallbackStartsTheService());
}

INSTANTIATE_TEST_SUITE_P(Activation, RefusedActivation, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<RefusedCase> &Info) { return Info.param.name; });

// Activates (Enable) or stops the service on the channel interface of a
// router with or without its interfaces, whose requests answer Results, with
// the FailAllocation-th allocation failing (0: none).
QX_ERR_T activate(bool initialized, const std::map<std::string, QX_ERR_T> &results, int failAllocation, uint32_t enable)
{
    RouterScript router;
    // Both interfaces come and go together here, so "not initialized" means that neither exists.
    router.hasChannel = initialized;
    router.hasCellular = initialized;
    router.results = results;
    installRouter(router);
    // Allocations are counted from 1, which leaves 0 free to mean that none fails. Since an
    // activation stops the service first, 1 hits the buffer of the stop.
    if (failAllocation != 0) {
        failNthAllocation(failAllocation);
    }
    const QXCTRL_LTE_CONF conf = singlePdnConf(enable);
    return QXCtrl_LteEnableIpv4(kChannelIfName, &conf);
}

struct SwitchCase { // NOLINT(clang-analyzer-optin.performance.Padding): a table row, fields in reading order
    const char *name;
    uint32_t enable;
    bool initialized;
    std::map<std::string, QX_ERR_T> results;
    int failAllocation; // 0: none
    QX_ERR_T result;
    // This is the expected state of the service switch, read through what the next callback does.
    bool callbackStarts;
};

void PrintTo(const SwitchCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

// The switch follows the request and not its outcome: a start that fails with -5 still leaves it
// on, and a stop that fails for lack of memory still leaves it off. An enable value of 5 counts as
// on, as does any value other than zero.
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
    setServiceSwitch(c.callbackStarts ? FALSE : TRUE);
    // Without a TM22 the lsusb check logs nothing, so the statement list compared below holds the
    // "not initialized" line alone.
    scriptLsusb(kOtherLsusb);
    EXPECT_EQ(activate(c.initialized, c.results, c.failAllocation, c.enable), c.result);
    if (!c.initialized) {
        EXPECT_EQ(recordedStatements(), std::vector<Statement>{notInitialized()});
        EXPECT_TRUE(fake::core().sent.empty());
        EXPECT_TRUE(fake::core().allocSizes.empty());
    }
    expectBuffersReleasedOnce();

    // This has to come last, because it resets the fake core and with it the records checked
    // above.
    EXPECT_EQ(nextCallbackStartsTheService(), c.callbackStarts);
}

INSTANTIATE_TEST_SUITE_P(Activation, ServiceSwitch, testing::ValuesIn(kSwitchCases),
                         [](const testing::TestParamInfo<SwitchCase> &Info) { return Info.param.name; });

// What the lsusb run gives: a TM22 in the list, only some other module, or a command that fails.
enum class Lsusb { Tm22, OtherModule, Fails };

struct EsimCase {
    const char *name;
    BOOL before;
    Lsusb modem;
    bool initialized;
    BOOL enable;
    std::map<std::string, QX_ERR_T> results;
    int failAllocation;
    QX_ERR_T result;
    BOOL after;
    // It is false in the rows with a negative result, as a failed activation returns before it
    // runs lsusb.
    bool asksForTheModule;
};

void PrintTo(const EsimCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

// In each row the switch starts as the opposite of what the activation asks for, so a kept switch
// can be told from one that was set. Only a negative result counts as failure: CHANNEL_EDIT
// answering 3 gives the result 3 and still turns the switch on, while CHANNEL_UP answering -5
// leaves it off.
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
    setSwitches(FALSE, c.before);
    switch (c.modem) {
    case Lsusb::Tm22: scriptLsusb(kTm22Lsusb); break;
    // Neither the name TM22 nor the ID with a capital C counts as a match; the module is known by
    // its lowercase ID alone.
    case Lsusb::OtherModule: scriptLsusb("Bus 001 Device 003: ID 1782:000C TM22 with capitals\n"); break;
    case Lsusb::Fails: scriptLsusbFailure("", 5); break;
    }
    EXPECT_EQ(activate(c.initialized, c.results, c.failAllocation, c.enable), c.result);
    EXPECT_EQ(QXCtrl_LteModuleGetTugeEsimSwitch(), c.after);
    expectBuffersReleasedOnce();
    // The whole list is compared, so a second lsusb run in the same activation would fail the test
    // as well.
    EXPECT_EQ(fake::core().commands,
              c.asksForTheModule ? std::vector<std::string>{"lsusb"} : std::vector<std::string>{});
    if (c.modem == Lsusb::Fails) {
        const auto statements = recordedStatements();
        // An ASSERT is needed here, since calling back() on an empty vector is undefined
        // behaviour.
        ASSERT_FALSE(statements.empty());
        EXPECT_EQ(statements.back(), lsusbFailed("", 5));
    }
}

INSTANTIATE_TEST_SUITE_P(Activation, EsimSwitch, testing::ValuesIn(kEsimCases),
                         [](const testing::TestParamInfo<EsimCase> &Info) { return Info.param.name; });

} // namespace
} // namespace qx::lte::test
