// The device's own rules: references must resolve, interfaces come from the
// device, the cellular channel brings its interface and takes it away with
// everything that refers to it.
#include "simTestSupport.h"

namespace qx::sim::test {
namespace {

// Element paths from the top of the configuration down to the row, in the form rowsText takes.
constexpr const char *tableAllocs = "DHCPC/DHCPAlloc/Alloc";
constexpr const char *tableZones = "SecurityZone/Interfaces/Interface";
constexpr const char *tableProtocols = "SecurityZone/ServiceManageProtocols/ServiceManageProtocol";
constexpr const char *tableRules = "DDR/DiaGroupRule/GroupRule";

// The leaves come from the caller as XML, so a test can leave out a required one or give it a
// wrong value.
std::string cellularChannel(const std::string &leaves)
{
    return "<Ifmgr> <CellularChannel> <Interface> " + leaves + " </Interface> </CellularChannel> </Ifmgr>";
}

std::string zoneMember(const char *zone, uint32_t ifIndex)
{
    return std::string("<SecurityZone> <Interfaces> <Interface> <ZoneName>") + zone + "</ZoneName> <IfIndex>" +
           std::to_string(ifIndex) + "</IfIndex> </Interface> </Interfaces> </SecurityZone>";
}

std::string interfaceRow(const std::string &leaves)
{
    return "<Ifmgr> <Interfaces> <Interface> " + leaves + " </Interface> </Interfaces> </Ifmgr>";
}

struct DanglingCase {
    // Becomes part of the GoogleTest name through the generator below, so it must be unique in the
    // suite and free of spaces and punctuation.
    const char *name;
    const char *body;
};

class DanglingReference : public ::testing::TestWithParam<DanglingCase> {};

TEST_P(DanglingReference, IsRefusedWithInvalidValue)
{
    Router router;
    std::string before = router.stateJson();
    // A merge creates a missing row, so the refusal comes from the reference and not from the
    // row's absence.
    EXPECT_TRUE(failsWith(router.editConfig(editRpc(GetParam().body), EditOp::Merge), ErrorTag::InvalidValue));
    // The whole state is compared, so a row or interface left behind in any table would show.
    EXPECT_EQ(router.stateJson(), before);
}

// One case for each way a row refers to something. Most name ifIndex 99, which a fresh router does
// not have. UnknownZone uses the existing ifIndex 1, so that only the zone is wrong, and
// ManageProtocolsByName refers to its interface by name instead of index.
INSTANTIATE_TEST_SUITE_P(
    DeviceRules, DanglingReference,
    ::testing::Values(
        DanglingCase{"DhcpClient", "<DHCPC> <DHCPAlloc> <Alloc> <IfIndex>99</IfIndex> <AllocEnable>true</AllocEnable> "
                                   "</Alloc> </DHCPAlloc> </DHCPC>"},
        DanglingCase{"CircularEnable", "<DDR> <DDRCircularEnable> <CircularEnable> <IfIndex>99</IfIndex> "
                                       "<Enable>1</Enable> </CircularEnable> </DDRCircularEnable> </DDR>"},
        DanglingCase{
            "DialerGroup",
            "<DDR> <IfDiaGroup> <DiaGroup> <IfIndex>99</IfIndex> <Num>1</Num> </DiaGroup> </IfDiaGroup> </DDR>"},
        DanglingCase{"DialNumber", "<DDR> <DDRDialNumber> <DialNumber> <IfIndex>99</IfIndex> <Num>*99#</Num> "
                                   "</DialNumber> </DDRDialNumber> </DDR>"},
        DanglingCase{"Autodial", "<DDR> <DDRAutodial> <Autodial> <IfIndex>99</IfIndex> <Time>10</Time> </Autodial> "
                                 "</DDRAutodial> </DDR>"},
        DanglingCase{"ZoneMember", "<SecurityZone> <Interfaces> <Interface> <ZoneName>Trust</ZoneName> "
                                   "<IfIndex>99</IfIndex> </Interface> </Interfaces> </SecurityZone>"},
        DanglingCase{"UnknownZone", "<SecurityZone> <Interfaces> <Interface> <ZoneName>Lobby</ZoneName> "
                                    "<IfIndex>1</IfIndex> </Interface> </Interfaces> </SecurityZone>"},
        DanglingCase{"ManageProtocolsByName",
                     "<SecurityZone> <ServiceManageProtocols> <ServiceManageProtocol> "
                     "<IfName>Eth-channel1/0/0:0</IfName> <Direction>true</Direction> <SSH>false</SSH> "
                     "</ServiceManageProtocol> </ServiceManageProtocols> </SecurityZone>"},
        DanglingCase{"CellularChannel", "<Ifmgr> <CellularChannel> <Interface> <IfIndex>99</IfIndex> "
                                        "<CreateMode>2</CreateMode> <ChannelNum>0</ChannelNum> </Interface> "
                                        "</CellularChannel> </Ifmgr>"},
        DanglingCase{"InterfaceTable", "<Ifmgr> <Interfaces> <Interface> <IfIndex>99</IfIndex> "
                                       "<AdminStatus>1</AdminStatus> </Interface> </Interfaces> </Ifmgr>"}),
    [](const ::testing::TestParamInfo<DanglingCase> &testInfo) { return std::string(testInfo.param.name); });

TEST(DeviceRules, CreatingTheCellularChannelBringsTheChannelInterfaceUp)
{
    Router router;
    ASSERT_EQ(router.lookupIfIndex(channelName), 0u);
    ASSERT_TRUE(succeeds(sendModuleRequest(router, cellularInit)));
    EXPECT_EQ(router.lookupIfIndex(channelName), 4u);
    // The row belongs to the cellular interface, 3, not to the new interface, 4. The leaves come
    // out sorted by name, whatever their order in the request.
    EXPECT_EQ(rowsText(router, "Ifmgr/CellularChannel/Interface"), "ChannelNum=0 CreateMode=2 IfIndex=3");
    auto interfaces = router.interfaces();
    // Three interfaces from boot and the new one, which is listed last. The assertion also keeps
    // back() off an empty list.
    ASSERT_EQ(interfaces.size(), 4u);
    EXPECT_EQ(interfaces.back().name, channelName);
    EXPECT_EQ(interfaces.back().adminStatus, 1);
}

TEST(DeviceRules, OnlyACellularInterfaceCarriesChannels)
{
    Router router;
    // Each of the three requests has one thing wrong: ifIndex 1 is an Ethernet interface, then
    // CreateMode is missing, then its value is 1 instead of 2. A missing leaf and a bad value give
    // different error tags.
    std::string onEthernet =
        cellularChannel("<IfIndex>1</IfIndex> <CreateMode>2</CreateMode> <ChannelNum>0</ChannelNum>");
    EXPECT_TRUE(failsWith(router.editConfig(editRpc(onEthernet), EditOp::Create), ErrorTag::InvalidValue));
    std::string noMode = cellularChannel("<IfIndex>3</IfIndex> <ChannelNum>0</ChannelNum>");
    EXPECT_TRUE(failsWith(router.editConfig(editRpc(noMode), EditOp::Create), ErrorTag::MissingElement));
    std::string otherMode =
        cellularChannel("<IfIndex>3</IfIndex> <CreateMode>1</CreateMode> <ChannelNum>0</ChannelNum>");
    EXPECT_TRUE(failsWith(router.editConfig(editRpc(otherMode), EditOp::Create), ErrorTag::InvalidValue));
    // None of the refused requests may leave a channel interface behind.
    EXPECT_EQ(router.lookupIfIndex(channelName), 0u);
}

TEST(DeviceRules, RemovingTheChannelRemovesEverythingThatRefersToIt)
{
    Router router;
    // Fills the tables with rows that refer to the channel, so the cascade has something to remove
    // in them.
    runInitialization(router);
    // Rows of another interface, which must survive the cascade.
    ASSERT_TRUE(succeeds(router.editConfig(editRpc(zoneMember("Untrust", 1)), EditOp::Create)));
    ASSERT_TRUE(succeeds(router.editConfig(
        editRpc("<DHCPC> <DHCPAlloc> <Alloc> <IfIndex>1</IfIndex> <AllocEnable>true</AllocEnable> </Alloc> "
                "</DHCPAlloc> </DHCPC>"),
        EditOp::Merge)));
    std::string rulesBefore = rowsText(router, tableRules);

    ASSERT_TRUE(succeeds(sendModuleRequest(router, cellularDel)));

    EXPECT_EQ(router.lookupIfIndex(channelName), 0u);
    EXPECT_EQ(rowsText(router, "Ifmgr/CellularChannel/Interface"), "");
    // Only the row of ifIndex 1 is left: the cascade picks rows by their interface and does not
    // empty the table.
    EXPECT_EQ(rowsText(router, tableAllocs), "AllocEnable=true IfIndex=1");
    EXPECT_EQ(rowsText(router, tableZones), "IfIndex=1 ZoneName=Untrust");
    // These rows name their interface by IfName, so the cascade has to follow names as well as
    // indexes.
    EXPECT_EQ(rowsText(router, tableProtocols), "");
    // Only the initialization wrote to these four tables, so nothing at all may be left in them.
    for (const char *table : {"DDR/DDRCircularEnable/CircularEnable", "DDR/IfDiaGroup/DiaGroup",
                              "DDR/DDRDialNumber/DialNumber", "DDR/DDRAutodial/Autodial"}) {
        EXPECT_EQ(rowsText(router, table), "") << table;
    }
    EXPECT_EQ(rowsText(router, tableRules), rulesBefore) << "dialer rules belong to no interface";
    EXPECT_EQ(router.consistencyError(), "");
}

TEST(DeviceRules, ARecreatedChannelGetsAFreshIfIndex)
{
    Router router;
    ASSERT_TRUE(succeeds(sendModuleRequest(router, cellularInit)));
    ASSERT_TRUE(succeeds(sendModuleRequest(router, cellularDel)));
    ASSERT_TRUE(succeeds(sendModuleRequest(router, cellularInit)));
    // The first channel had 4, and that number is not given out again. A request filled with the
    // old index therefore cannot reach the new interface.
    EXPECT_EQ(router.lookupIfIndex(channelName), 5u);
}

TEST(DeviceRules, InterfacesBelongToTheDevice)
{
    Router router;
    EXPECT_TRUE(failsWith(router.editConfig(editRpc(interfaceRow("<IfIndex>1</IfIndex>")), EditOp::Delete),
                          ErrorTag::OperationFailed));
    // Remove forgives only a missing row. This one exists and belongs to the device, so it is
    // refused just as delete is.
    EXPECT_TRUE(failsWith(router.editConfig(editRpc(interfaceRow("<IfIndex>1</IfIndex>")), EditOp::Remove),
                          ErrorTag::OperationFailed));
    // The interface exists and may be merged into, but its name is the device's own and cannot be
    // written.
    EXPECT_TRUE(
        failsWith(router.editConfig(editRpc(interfaceRow("<IfIndex>1</IfIndex> <Name>x</Name>")), EditOp::Merge),
                  ErrorTag::BadElement));
    // Takes the interface down first, so that the replace below has a value to reset.
    ASSERT_TRUE(succeeds(
        router.editConfig(editRpc(interfaceRow("<IfIndex>1</IfIndex> <AdminStatus>2</AdminStatus>")), EditOp::Merge)));
    EXPECT_EQ(router.interfaces().front().adminStatus, 2);
    // Replace without AdminStatus: the interface goes back to its default, up.
    ASSERT_TRUE(succeeds(router.editConfig(editRpc(interfaceRow("<IfIndex>1</IfIndex>")), EditOp::Replace)));
    EXPECT_EQ(router.interfaces().front().adminStatus, 1);
    // The replace did not give the name either, yet it stays: only what a request may set goes
    // back to its default.
    EXPECT_EQ(router.interfaces().front().name, "GigabitEthernet1/0/0");
}

TEST(DeviceRules, AnInterfaceSitsInOneSecurityZone)
{
    Router router;
    ASSERT_TRUE(succeeds(router.editConfig(editRpc(zoneMember("Untrust", 1)), EditOp::Create)));
    // Another zone makes this a different row, so the error is the rule of one zone per interface
    // and not DataExists.
    EXPECT_TRUE(
        failsWith(router.editConfig(editRpc(zoneMember("Trust", 1)), EditOp::Create), ErrorTag::OperationFailed));
    // Moving it takes a remove and a create, which one request may carry.
    std::string move = "<SecurityZone> <Interfaces> <Interface web:operation='remove'> <ZoneName>Untrust</ZoneName> "
                       "<IfIndex>1</IfIndex> </Interface> <Interface web:operation='create'> "
                       "<ZoneName>Trust</ZoneName> <IfIndex>1</IfIndex> </Interface> </Interfaces> </SecurityZone>";
    // Both rows carry their own operation, so the merge given here applies to neither. The
    // interface leaves Untrust and enters Trust within one request, without breaking the rule of
    // one zone.
    EXPECT_TRUE(succeeds(router.editConfig(editRpc(move), EditOp::Merge)));
    EXPECT_EQ(rowsText(router, tableZones), "IfIndex=1 ZoneName=Trust");
}

} // namespace
} // namespace qx::sim::test
