// How the router boots, and the faults tests and tools inject, in their C++
// form and their text form.
#include "simTestSupport.h"

namespace qx::sim::test {
namespace {

using qx::sim::BootOptions;
using qx::sim::FaultPlan;

// A text that does not parse is recorded as a failure but does not stop the test: fatal assertions
// need a void function, and this one has a value to return. The caller then goes on with whatever
// the parser left in the options.
BootOptions bootFrom(const std::string &text)
{
    BootOptions boot;
    std::string error;
    EXPECT_TRUE(qx::sim::parseBootText(text, boot, error)) << error;
    return boot;
}

FaultPlan faultsFrom(const std::string &text)
{
    FaultPlan plan;
    std::string error;
    EXPECT_TRUE(qx::sim::parseFaultText(text, plan, error)) << error;
    return plan;
}

// Keeps the order in which the router lists its interfaces, so a comparison with this text checks
// order, names and indexes at once.
std::string interfaceList(const Router &router)
{
    std::string text;
    for (const auto &interface : router.interfaces()) {
        text += (text.empty() ? "" : " ") + interface.name + "=" + std::to_string(interface.ifIndex);
    }
    return text;
}

struct BootCase {
    const char *text;
    const char *interfaces;
    uint32_t channelAfterInit; // 0: the router cannot make one
};

class BootVariant : public ::testing::TestWithParam<BootCase> {};

TEST_P(BootVariant, StartsWithItsInterfacesAndIndexes)
{
    Router router(bootFrom(GetParam().text));
    EXPECT_EQ(interfaceList(router), GetParam().interfaces);
    EXPECT_EQ(router.lookupIfIndex(channelName), 0u);
    uint32_t cellular = router.lookupIfIndex(cellularName);
    // Without a cellular interface there is nothing to make a channel on, so the request is left
    // out and the channel lookup below has to stay 0.
    if (cellular != 0) {
        ASSERT_TRUE(succeeds(sendModuleRequest(router, cellularInit)));
    }
    EXPECT_EQ(router.lookupIfIndex(channelName), GetParam().channelAfterInit);
}

// With nothing asked for, the channel takes 4, the next index after 1 to 3. A cellular index of 1
// pushes the two Ethernet interfaces to 2 and 3, so the asked channel index 2 is already in use
// and the channel gets 4 instead.
INSTANTIATE_TEST_SUITE_P(
    BootAndFaults, BootVariant,
    ::testing::Values(BootCase{"", "GigabitEthernet1/0/0=1 GigabitEthernet1/0/1=2 Cellular1/0/0=3", 4},
                      BootCase{"no-cellular", "GigabitEthernet1/0/0=1 GigabitEthernet1/0/1=2", 0},
                      BootCase{"cellular-index=7, channel-index=5",
                               "GigabitEthernet1/0/0=1 GigabitEthernet1/0/1=2 Cellular1/0/0=7", 5},
                      BootCase{"cellular-index=1,channel-index=2",
                               "Cellular1/0/0=1 GigabitEthernet1/0/0=2 GigabitEthernet1/0/1=3", 4}));

TEST(BootAndFaults, TextFormsReadBackToTheSameOptions)
{
    BootOptions boot = bootFrom("no-cellular,cellular-index=9,channel-index=12");
    EXPECT_EQ(bootFrom(qx::sim::formatBootText(boot)), boot);
    // Written exactly as the formatter writes it, with a code on each failure item and no blanks,
    // so the round trip can be compared as text.
    std::string faults = "fail-request=3:-5,fail-request=4:-16,fail-table=DDR:-5,fail-table=DDR/DDRDialNumber:-1,"
                         "miss-lookup=Cellular1/0/0,miss-lookup=Eth-channel1/0/0:0@2";
    EXPECT_EQ(qx::sim::formatFaultText(faultsFrom(faults)), faults);
    // A failure item without a code gets -5, and the blank after a comma is accepted but not
    // written back.
    EXPECT_EQ(qx::sim::formatFaultText(faultsFrom("fail-request=3, fail-table=DHCPC")),
              "fail-request=3:-5,fail-table=DHCPC:-5");
    // A table by its whole path, as the edit plan also matches it.
    EXPECT_EQ(qx::sim::formatFaultText(faultsFrom("fail-table=SecurityZone/Interfaces/Interface:-1")),
              "fail-table=SecurityZone/Interfaces/Interface:-1");
}

TEST(BootAndFaults, BadTextIsRefusedWithTheItemNamed)
{
    for (const char *text :
         {"cellular", "cellular-index=0", "cellular-index=x", "channel-index=4294967296", "no-cellular=1", ",,,",
          "no-cellular,", ",no-cellular", "no-cellular,,cellular-index=2", " "}) {
        // Fresh options for each text show that a refusal leaves the defaults alone, even where a
        // good item comes first, as in "no-cellular,". The value 4294967296 is one more than a
        // uint32_t can hold.
        BootOptions boot;
        std::string error;
        EXPECT_FALSE(qx::sim::parseBootText(text, boot, error)) << text;
        EXPECT_EQ(boot, BootOptions{}) << text;
        EXPECT_NE(error.find(text), std::string::npos) << error;
    }
    // Request and lookup counts start at 1, so 0 is refused in both. Codes must be negative, which
    // rules out 5 and 0. Table paths are checked against the tables the simulator knows, down to
    // the leaf and with case: "ddr" is not "DDR".
    for (const char *text :
         {"fail-request=0", "fail-request=3:5", "fail-request=3:-x", "fail-table=", "fail-table=DDR:0",
          "miss-lookup=", "miss-lookup=Cellular1/0/0@0", "break-all", "fail-table=NOPE", "fail-table=NOPE:-5",
          "fail-table=DDR/NOPE", "fail-table=DDR/DDRDialNumber/Nope", "fail-table=ddr", ",,,", "fail-request=1,",
          ",fail-request=1", "fail-request=1,,fail-table=DDR"}) {
        FaultPlan plan;
        std::string error;
        EXPECT_FALSE(qx::sim::parseFaultText(text, plan, error)) << text;
        EXPECT_TRUE(plan.empty()) << text;
        EXPECT_NE(error.find(text), std::string::npos) << error;
    }
}

TEST(BootAndFaults, TheNthRequestFailsWithItsCodeAndAppliesNothing)
{
    Router router;
    router.setFaults(faultsFrom("fail-request=2:-16"));
    ASSERT_TRUE(succeeds(sendModuleRequest(router, cellularDel)));
    // Taken after the first request, so the comparison below covers the failing one alone.
    std::string before = router.stateJson();
    Result failed = sendModuleRequest(router, cellularInit);
    EXPECT_EQ(failed.code, -16);
    ASSERT_TRUE(failed.error.has_value());
    EXPECT_EQ(failed.error->tag, ErrorTag::OperationFailed);
    EXPECT_EQ(router.stateJson(), before);
    EXPECT_TRUE(succeeds(sendModuleRequest(router, cellularInit)));
    // A failed request is logged and counted like the others: it sits at position 1, and the same
    // request sent again is the third and passes.
    EXPECT_EQ(router.requestLog()[1].result.code, -16);

    // Setting even the same plan restarts the count, so ddrInit is request 1 and channelInit is
    // request 2, which fails.
    router.setFaults(router.faults()); // counting starts again
    EXPECT_TRUE(succeeds(sendModuleRequest(router, ddrInit)));
    EXPECT_EQ(sendModuleRequest(router, channelInit).code, -16);
}

TEST(BootAndFaults, RequestsTouchingAFailingTableFail)
{
    Router router;
    // The path names one table below DDR, so ddrInit passes while channelInit, which writes a dial
    // number among other rows, fails as a whole.
    router.setFaults(faultsFrom("fail-table=DDR/DDRDialNumber:-5"));
    ASSERT_TRUE(succeeds(sendModuleRequest(router, cellularInit)));
    EXPECT_TRUE(succeeds(sendModuleRequest(router, ddrInit))) << "another DDR table";
    EXPECT_EQ(sendModuleRequest(router, channelInit).code, -5);
    EXPECT_EQ(rowsText(router, "DDR/IfDiaGroup/DiaGroup"), "") << "nothing of the failed request applied";

    // The new plan takes the place of the old one, so the code is now -110. A path of just DDR
    // covers the tables below it, and the security zone request is not touched.
    router.setFaults(faultsFrom("fail-table=DDR:-110"));
    EXPECT_EQ(sendModuleRequest(router, channelInit).code, -110);
    EXPECT_TRUE(succeeds(sendModuleRequest(router, securityInit)));
}

TEST(BootAndFaults, LookupsMissEveryTimeOrOnlyTheNthTime)
{
    Router router;
    router.setFaults(faultsFrom("miss-lookup=Cellular1/0/0"));
    EXPECT_EQ(router.lookupIfIndex(cellularName), 0u);
    EXPECT_EQ(router.lookupIfIndex(cellularName), 0u);
    EXPECT_EQ(router.lookupIfIndex("GigabitEthernet1/0/0"), 1u);

    // The two lookups made above do not count towards "@2", because setting faults starts the
    // count again. Without that, none of the next three would miss.
    router.setFaults(faultsFrom("miss-lookup=Cellular1/0/0@2"));
    EXPECT_EQ(router.lookupIfIndex(cellularName), 3u);
    EXPECT_EQ(router.lookupIfIndex(cellularName), 0u);
    EXPECT_EQ(router.lookupIfIndex(cellularName), 3u);
}

// The 9 is tied to the length of the initialization: one run has to send fewer than nine requests
// and two runs together at least nine, or the test either fails early or proves nothing about the
// restart.
TEST(BootAndFaults, RebootRestoresTheBootStateAndRestartsFaultCounting)
{
    Router router(bootFrom("cellular-index=7,channel-index=5"));
    router.setFaults(faultsFrom("fail-request=9"));
    std::string boot = router.stateJson();
    runInitialization(router);
    // Makes sure the initialization changed something, since otherwise the state would equal the
    // boot state without any reboot.
    ASSERT_NE(router.stateJson(), boot);
    ASSERT_TRUE(router.reboot());
    EXPECT_EQ(router.stateJson(), boot);
    runInitialization(router); // would hit request 9 without the restart
    // The boot options and the fault plan both outlive the reboot; just the state and the fault
    // count go back.
    EXPECT_EQ(router.lookupIfIndex(channelName), 5u);
    EXPECT_EQ(qx::sim::formatFaultText(router.faults()), "fail-request=9:-5");
}

} // namespace
} // namespace qx::sim::test
