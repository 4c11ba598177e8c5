// The LTE module's eight requests on the router, in the order and with the
// edit operations the module sends them.
#include "simTestSupport.h"

namespace qx::sim::test {
namespace {

qx::sim::BootOptions goldenBoot()
{
    qx::sim::BootOptions boot;
    boot.cellularIfIndex = 7;
    boot.channelIfIndex = 5;
    return boot;
}

// The state after a successful initialization and start.
void expectServiceRunning(Router &router, uint32_t channel)
{
    std::string index = std::to_string(channel);
    ASSERT_EQ(router.lookupIfIndex(channelName), channel);
    bool found = false;
    for (const auto &interface : router.interfaces()) {
        if (interface.name == channelName) {
            found = true;
            EXPECT_EQ(interface.adminStatus, 1) << "channel interface up";
        }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(rowsText(router, "DHCPC/DHCPAlloc/Alloc"), "AllocEnable=true IfIndex=" + index);
    EXPECT_EQ(rowsText(router, "DDR/DDRCircularEnable/CircularEnable"), "Enable=1 IfIndex=" + index);
    EXPECT_EQ(rowsText(router, "DDR/IfDiaGroup/DiaGroup"), "IfIndex=" + index + " Num=1");
    EXPECT_EQ(rowsText(router, "DDR/DiaGroupRule/GroupRule"),
              "GroupNumber=1 IpPermit=true IpProtocol=0; GroupNumber=1 IpPermit=true IpProtocol=1");
    EXPECT_EQ(rowsText(router, "DDR/DDRDialNumber/DialNumber"), "AutoDial=1 IfIndex=" + index + " Num=*99#");
    EXPECT_EQ(rowsText(router, "DDR/DDRAutodial/Autodial"), "IfIndex=" + index + " Time=10");
    EXPECT_EQ(rowsText(router, "SecurityZone/Interfaces/Interface"), "IfIndex=" + index + " ZoneName=Trust");
    EXPECT_EQ(rowsText(router, "SecurityZone/ServiceManageProtocols/ServiceManageProtocol"),
              "Direction=false HTTP=false HTTPS=false IfName=Eth-channel1/0/0:0 NETCONF-HTTP=false "
              "NETCONF-HTTPS=false NETCONF-SSH=false PING=false SNMP=false SSH=false TELNET=false; "
              "Direction=true HTTP=false HTTPS=false IfName=Eth-channel1/0/0:0 PING=false SSH=false TELNET=false");
    EXPECT_EQ(router.consistencyError(), "");
}

TEST(ModuleSequence, InitializationAndStartOnAFreshRouterLeaveTheServiceRunning)
{
    Router router(goldenBoot());
    runInitialization(router);
    expectServiceRunning(router, 5);

    auto log = router.requestLog();
    ASSERT_EQ(log.size(), initializationOrder.size());
    for (size_t i = 0; i < log.size(); i++) {
        const ModuleRequest &request = initializationOrder[i];
        EXPECT_EQ(log[i].defaultOp, request.editOp) << request.name;
        EXPECT_EQ(log[i].xml, fill(request, request.index == IndexOf::Channel ? 5 : 7)) << request.name;
        EXPECT_TRUE(succeeds(log[i].result)) << request.name;
    }
}

TEST(ModuleSequence, StopTakesTheChannelDownAndStartBringsItBack)
{
    Router router;
    runInitialization(router);
    ASSERT_TRUE(succeeds(sendModuleRequest(router, channelDown)));
    EXPECT_EQ(router.interfaces().back().adminStatus, 2);
    EXPECT_EQ(rowsText(router, "DHCPC/DHCPAlloc/Alloc"), "AllocEnable=false IfIndex=4");
    ASSERT_TRUE(succeeds(sendModuleRequest(router, channelUp)));
    ASSERT_TRUE(succeeds(sendModuleRequest(router, channelEdit)));
    expectServiceRunning(router, 4);
}

// CHANNEL_UP goes out with the default operation create, on an interface that
// exists; only the merge on its top makes it succeed.
TEST(ModuleSequence, ChannelUpSucceedsBecauseItsTopSaysMergeOverTheCreateDefault)
{
    Router router;
    runInitialization(router);
    uint32_t channel = router.lookupIfIndex(channelName);
    std::string up = fill(channelUp, channel);
    EXPECT_TRUE(succeeds(router.editConfig(up, channelUp.editOp)));
    std::string withoutTopOperation = up;
    withoutTopOperation.erase(withoutTopOperation.find(" web:operation='merge'"), 22);
    EXPECT_TRUE(failsWith(router.editConfig(withoutTopOperation, channelUp.editOp), ErrorTag::DataExists));
}

// SECURITY_INIT: create default, merge on top, create on the zone members and
// replace on the protocol switches. The inner create makes it fail on a
// channel that is already in its zone.
TEST(ModuleSequence, SecurityInitIsGovernedByItsInnerOperations)
{
    Router router;
    runInitialization(router);
    std::string before = router.stateJson();
    Result again = sendModuleRequest(router, securityInit);
    EXPECT_TRUE(failsWith(again, ErrorTag::DataExists));
    EXPECT_EQ(again.error->path, "/rpc/edit-config/config/top/SecurityZone/Interfaces/Interface");
    EXPECT_EQ(router.stateJson(), before);

    // Without the zone member, the replace of the protocol switches alone goes through again.
    std::string zoneOut = "<SecurityZone> <Interfaces> <Interface> <ZoneName>Trust</ZoneName> <IfIndex>4</IfIndex> "
                          "</Interface> </Interfaces> </SecurityZone>";
    ASSERT_TRUE(succeeds(router.editConfig(editRpc(zoneOut), EditOp::Delete)));
    EXPECT_TRUE(succeeds(sendModuleRequest(router, securityInit)));
    EXPECT_EQ(router.stateJson(), before);
}

// The creates of the initialization are not repeatable on their own; the
// module's CELLULAR_DEL at the head of the series is what makes a rerun work.
TEST(ModuleSequence, EachCreateOfTheInitializationFailsWhenRepeatedAlone)
{
    Router router;
    runInitialization(router);
    for (const ModuleRequest &request : {cellularInit, ddrInit, channelInit, securityInit}) {
        EXPECT_TRUE(failsWith(sendModuleRequest(router, request), ErrorTag::DataExists)) << request.name;
    }
}

TEST(ModuleSequence, RepeatingTheWholeSeriesOnAnInitializedRouterWorks)
{
    Router router;
    runInitialization(router);
    runInitialization(router);
    expectServiceRunning(router, 5); // CELLULAR_DEL took channel 4 away; its successor is fresh
}

TEST(ModuleSequence, TheSeriesRecoversAHalfMadeChannel)
{
    Router router;
    for (const ModuleRequest &request : {cellularDel, cellularInit, ddrInit}) {
        ASSERT_TRUE(succeeds(sendModuleRequest(router, request))) << request.name;
    }
    runInitialization(router);
    expectServiceRunning(router, 5);
}

TEST(ModuleSequence, ChannelDownOnTheCellularRouterWithoutAChannelIsRefused)
{
    // The module sends no stop without a channel; a stop with a stale index is refused whole.
    Router router;
    EXPECT_TRUE(failsWith(router.editConfig(fill(channelDown, 4), channelDown.editOp), ErrorTag::InvalidValue));
    EXPECT_EQ(rowsText(router, "DHCPC/DHCPAlloc/Alloc"), "");
}

} // namespace
} // namespace qx::sim::test
