// The LTE module's eight NETCONF requests, written out here independently of
// the module's own copy, with the edit operation the module passes with each.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "qxComwareSim/Options.h"

namespace simtest {

// Builds the edit-config requests as printf formats: adjacent string literals join a shared head,
// a body and a shared tail. Each format is then paired with a default operation and the kind of
// interface its index names, and fill turns the pair into text to send. An operation can come from
// two places, the attribute on top and the editOp handed over beside the text, and the two differ
// for SECURITY_INIT and CHANNEL_UP. A change to a format must keep its conversions to %d and at
// most four of them, since fill passes four ints to every format.
#define QX_TEST_RPC_HEAD(TOP_OP)                                                                                       \
    "<rpc message-id='101' xmlns='urn:ietf:params:xml:ns:netconf:base:1.0' "                                           \
    "xmlns:web='urn:ietf:params:xml:ns:netconf:base:1.0'> <edit-config> <target> <running/> </target> <config> "       \
    "<top xmlns='" QX_COMWARE_CONFIG_NS_DEFAULT "' web:operation='" TOP_OP "'> "
// Closes in reverse order what the head opened, so a body between the two must be balanced by
// itself.
#define QX_TEST_RPC_TAIL " </top> </config> </edit-config> </rpc>"

// Two rows of group 1 that differ only in IpProtocol. They carry no IfIndex, so they do not belong
// to one channel; the merge on the table overrides the create on top of CHANNEL_INIT and lets the
// same rules be sent again while they are still there. There is no placeholder here to count.
#define QX_TEST_GROUP_RULES                                                                                            \
    "<DDR> <DiaGroupRule web:operation='merge'> <GroupRule> <GroupNumber>1</GroupNumber> "                             \
    "<IpProtocol>1</IpProtocol> <IpPermit>true</IpPermit> </GroupRule> <GroupRule> <GroupNumber>1</GroupNumber> "      \
    "<IpProtocol>0</IpProtocol> <IpPermit>true</IpPermit> </GroupRule> </DiaGroupRule> </DDR>"

// Shared by the removal and the creation, so both address the same row, channel 0 of the given
// cellular interface, and differ only in the operation on top. The %d is the cellular index, not
// the index of the channel that results.
#define QX_TEST_CELLULAR_CHANNEL                                                                                       \
    "<Ifmgr> <CellularChannel> <Interface> <IfIndex>%d</IfIndex> <CreateMode>2</CreateMode> "                          \
    "<ChannelNum>0</ChannelNum> </Interface> </CellularChannel> </Ifmgr>"

// Two placeholders, both the channel index. AdminStatus 2 is down, and address allocation is
// switched off in the same request.
inline constexpr const char *channelDownXml =
    QX_TEST_RPC_HEAD("merge") "<DHCPC> <DHCPAlloc> <Alloc> <IfIndex>%d</IfIndex> <AllocEnable>false</AllocEnable> "
                              "</Alloc> </DHCPAlloc> </DHCPC> <Ifmgr> <Interfaces> <Interface> <IfIndex>%d</IfIndex> "
                              "<AdminStatus>2</AdminStatus> </Interface> </Interfaces> </Ifmgr>" QX_TEST_RPC_TAIL;

// The operation is remove, not delete, because NETCONF lets a remove of absent data succeed. That
// allows this request to open the series on a router that has no channel yet.
inline constexpr const char *cellularDelXml = QX_TEST_RPC_HEAD("remove") QX_TEST_CELLULAR_CHANNEL QX_TEST_RPC_TAIL;

// A create is refused with data-exists if the channel is already there, so a rerun needs the
// removal first.
inline constexpr const char *cellularInitXml = QX_TEST_RPC_HEAD("create") QX_TEST_CELLULAR_CHANNEL QX_TEST_RPC_TAIL;

inline constexpr const char *ddrInitXml =
    QX_TEST_RPC_HEAD("create") "<DDR> <DDRCircularEnable> <CircularEnable> <IfIndex>%d</IfIndex> <Enable>1</Enable> "
                               "</CircularEnable> </DDRCircularEnable> </DDR>" QX_TEST_RPC_TAIL;

// Three placeholders, for the group, the dial number and the autodial row. Num 1 in DiaGroup
// refers to the GroupNumber 1 of the shared rules.
inline constexpr const char *channelInitXml =
    QX_TEST_RPC_HEAD("create") "<DDR> <IfDiaGroup> <DiaGroup> <IfIndex>%d</IfIndex> <Num>1</Num> </DiaGroup> "
                               "</IfDiaGroup> </DDR> " QX_TEST_GROUP_RULES
                               " <DDR> <DDRDialNumber> <DialNumber> <IfIndex>%d</IfIndex> <Num>*99#</Num> "
                               "<AutoDial>1</AutoDial> </DialNumber> </DDRDialNumber> </DDR> <DDR> <DDRAutodial> "
                               "<Autodial> <IfIndex>%d</IfIndex> <Time>10</Time> </Autodial> </DDRAutodial> "
                               "</DDR>" QX_TEST_RPC_TAIL;

// Only the zone member uses the index; the protocol switches name the channel by a fixed IfName.
// The two switch rows differ in Direction and also in their leaves: the false row adds the NETCONF
// and SNMP switches. Each row sits under its own replace, and both are expected to remain
// afterwards.
inline constexpr const char *securityInitXml = QX_TEST_RPC_HEAD(
    "merge") "<SecurityZone> <Interfaces web:operation='create'> <Interface> <ZoneName>Trust</ZoneName> "
             "<IfIndex>%d</IfIndex> </Interface> </Interfaces> </SecurityZone> <SecurityZone> "
             "<ServiceManageProtocols web:operation='replace'> <ServiceManageProtocol> "
             "<IfName>Eth-channel1/0/0:0</IfName> <Direction>true</Direction> <HTTP>false</HTTP> "
             "<HTTPS>false</HTTPS> <PING>false</PING> <SSH>false</SSH> <TELNET>false</TELNET> "
             "</ServiceManageProtocol> </ServiceManageProtocols> </SecurityZone> <SecurityZone> "
             "<ServiceManageProtocols web:operation='replace'> <ServiceManageProtocol> "
             "<IfName>Eth-channel1/0/0:0</IfName> <Direction>false</Direction> <HTTP>false</HTTP> "
             "<HTTPS>false</HTTPS> <NETCONF-HTTP>false</NETCONF-HTTP> <NETCONF-HTTPS>false</NETCONF-HTTPS> "
             "<NETCONF-SSH>false</NETCONF-SSH> <PING>false</PING> <SNMP>false</SNMP> <SSH>false</SSH> "
             "<TELNET>false</TELNET> </ServiceManageProtocol> </ServiceManageProtocols> "
             "</SecurityZone>" QX_TEST_RPC_TAIL;

inline constexpr const char *channelUpXml =
    QX_TEST_RPC_HEAD("merge") "<Ifmgr> <Interfaces> <Interface> <IfIndex>%d</IfIndex> <AdminStatus>1</AdminStatus> "
                              "</Interface> </Interfaces> </Ifmgr>" QX_TEST_RPC_TAIL;

// Has four placeholders, the most of these formats, which sets the number of arguments in fill. It
// repeats the group, rules, dial number and autodial of CHANNEL_INIT under merge, so it passes on
// a channel that already has them.
inline constexpr const char *channelEditXml =
    QX_TEST_RPC_HEAD("merge") "<DHCPC> <DHCPAlloc> <Alloc> <IfIndex>%d</IfIndex> <AllocEnable>true</AllocEnable> "
                              "</Alloc> </DHCPAlloc> </DHCPC> <DDR> <DDRAutodial web:operation='merge'> <Autodial> "
                              "<IfIndex>%d</IfIndex> <Time>10</Time> </Autodial> </DDRAutodial> </DDR> <DDR> "
                              "<IfDiaGroup> <DiaGroup> <IfIndex>%d</IfIndex> <Num>1</Num> </DiaGroup> </IfDiaGroup> "
                              "</DDR> " QX_TEST_GROUP_RULES
                              " <DDR> <DDRDialNumber web:operation='merge'> <DialNumber> <IfIndex>%d</IfIndex> "
                              "<Num>*99#</Num> <AutoDial>1</AutoDial> </DialNumber> </DDRDialNumber> "
                              "</DDR>" QX_TEST_RPC_TAIL;

// Which interface a request's indexes name.
enum class IndexOf { Channel, Cellular };

// Ties a format to what a sender needs besides the text. The pointers refer to string literals, so
// copies such as those in initializationOrder stay valid.
struct ModuleRequest {
    const char *name;
    const char *format;
    qx::sim::EditOp editOp; // what the module passes to the channel
    // Picks the number for fill: with cellular index 7 and channel index 5, CELLULAR_INIT is
    // filled with 7 and DDR_INIT with 5.
    IndexOf index;
};

inline const ModuleRequest channelDown{"CHANNEL_DOWN", channelDownXml, qx::sim::EditOp::Merge, IndexOf::Channel};
inline const ModuleRequest cellularDel{"CELLULAR_DEL", cellularDelXml, qx::sim::EditOp::Remove, IndexOf::Cellular};
inline const ModuleRequest cellularInit{"CELLULAR_INIT", cellularInitXml, qx::sim::EditOp::Create, IndexOf::Cellular};
inline const ModuleRequest ddrInit{"DDR_INIT", ddrInitXml, qx::sim::EditOp::Create, IndexOf::Channel};
inline const ModuleRequest channelInit{"CHANNEL_INIT", channelInitXml, qx::sim::EditOp::Create, IndexOf::Channel};
// The default is create although the top says merge; the operations inside the text take
// precedence over it.
inline const ModuleRequest securityInit{"SECURITY_INIT", securityInitXml, qx::sim::EditOp::Create, IndexOf::Channel};
inline const ModuleRequest channelUp{"CHANNEL_UP", channelUpXml, qx::sim::EditOp::Create, IndexOf::Channel};
inline const ModuleRequest channelEdit{"CHANNEL_EDIT", channelEditXml, qx::sim::EditOp::Merge, IndexOf::Channel};

// The order in which the monitor callback sends them on a router without the
// channel interface: initialization, then stop, then start.
inline const std::vector<ModuleRequest> initializationOrder = {cellularDel,  cellularInit, ddrInit,   channelInit,
                                                               securityInit, channelDown,  channelUp, channelEdit};

// Every placeholder of a request carries the same index; the formats are the
// request texts of the table above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
inline std::string fill(const char *format, unsigned index)
{
    // A filled request must stay below 4096 characters including the terminator, because snprintf
    // returns the full length even when it cuts the text, and that length is used for the string
    // below.
    char text[4096];
    // %d expects an int, so the index is converted here and must not exceed the largest int.
    int i = static_cast<int>(index);
    // printf ignores surplus arguments: CELLULAR_INIT with index 3 uses one of the four,
    // CHANNEL_EDIT uses all.
    int length = std::snprintf(text, sizeof text, format, i, i, i, i);
    return std::string(text, static_cast<size_t>(length));
}
#pragma GCC diagnostic pop

} // namespace simtest
