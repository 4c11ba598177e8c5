/* The module's NETCONF edit-config requests on the running configuration of
 * the router's Comware system. Each is one line: one space between tags,
 * single-quoted attributes, "%d" for an interface index (all placeholders of
 * a request carry the same index). The rpc binds the prefix web to the NETCONF
 * base namespace, so web:operation is the standard edit operation attribute. */
#ifndef QX_CTRL_LTE_NETCONF_REQUESTS_H
#define QX_CTRL_LTE_NETCONF_REQUESTS_H

#include <stdint.h>

#include "qxCtrlLte.h"
#include "quorvexComwareNetconf.h"
#include "quorvexPlatformDefs.h"

#ifndef QX_COMWARE_CONFIG_NS
#error "QX_COMWARE_CONFIG_NS (the Comware configuration namespace URI) must be set by the build"
#endif

/* Every request builds in one buffer of this size; a text of this length or
 * longer does not fit. */
#define QXCTRL_LTE_XML_REQUEST_SIZE 4096

#define QX_NETCONF_NS_BASE "urn:ietf:params:xml:ns:netconf:base:1.0"

#define QX_NETCONF_RPC(TopOperation, Body)                                                                             \
    "<rpc message-id='101' xmlns='" QX_NETCONF_NS_BASE "' xmlns:web='" QX_NETCONF_NS_BASE "'> <edit-config> "          \
    "<target> <running/> </target> <config> <top xmlns='" QX_COMWARE_CONFIG_NS "' web:operation='" TopOperation        \
    "'> " Body " </top> </config> </edit-config> </rpc>"

/* Dialer group 1 admits IP traffic (protocols 1 and 0). */
#define QX_NETCONF_DIALER_GROUP_RULES                                                                                  \
    "<GroupRule> <GroupNumber>1</GroupNumber> <IpProtocol>1</IpProtocol> <IpPermit>true</IpPermit> </GroupRule> "      \
    "<GroupRule> <GroupNumber>1</GroupNumber> <IpProtocol>0</IpProtocol> <IpPermit>true</IpPermit> </GroupRule>"

/* DHCP client off, administrative status down (2). */
#define QX_NETCONF_CHANNEL_DOWN_XML                                                                                    \
    QX_NETCONF_RPC("merge", "<DHCPC> <DHCPAlloc> <Alloc> <IfIndex>%d</IfIndex> <AllocEnable>false</AllocEnable> "      \
                            "</Alloc> </DHCPAlloc> </DHCPC> <Ifmgr> <Interfaces> <Interface> <IfIndex>%d</IfIndex> "   \
                            "<AdminStatus>2</AdminStatus> </Interface> </Interfaces> </Ifmgr>")

/* Channel 0 of the cellular interface; creating it brings the LTE channel
 * interface into existence. */
#define QX_NETCONF_CELLULAR_CHANNEL_BODY                                                                               \
    "<Ifmgr> <CellularChannel> <Interface> <IfIndex>%d</IfIndex> <CreateMode>2</CreateMode> "                          \
    "<ChannelNum>0</ChannelNum> "                                                                                      \
    "</Interface> </CellularChannel> </Ifmgr>"
#define QX_NETCONF_CELLULAR_DEL_XML QX_NETCONF_RPC("remove", QX_NETCONF_CELLULAR_CHANNEL_BODY)
#define QX_NETCONF_CELLULAR_INIT_XML QX_NETCONF_RPC("create", QX_NETCONF_CELLULAR_CHANNEL_BODY)

#define QX_NETCONF_DDR_INIT_XML                                                                                        \
    QX_NETCONF_RPC("create", "<DDR> <DDRCircularEnable> <CircularEnable> <IfIndex>%d</IfIndex> <Enable>1</Enable> "    \
                             "</CircularEnable> </DDRCircularEnable> </DDR>")

/* Dialer group, its rules, dial number with auto-dial, auto-dial timer. */
#define QX_NETCONF_CHANNEL_INIT_XML                                                                                    \
    QX_NETCONF_RPC(                                                                                                    \
        "create", "<DDR> <IfDiaGroup> <DiaGroup> <IfIndex>%d</IfIndex> <Num>1</Num> </DiaGroup> </IfDiaGroup> </DDR> " \
                  "<DDR> <DiaGroupRule web:operation='merge'> " QX_NETCONF_DIALER_GROUP_RULES                          \
                  " </DiaGroupRule> </DDR> <DDR> <DDRDialNumber> <DialNumber> <IfIndex>%d</IfIndex> <Num>*99#</Num> "  \
                  "<AutoDial>1</AutoDial> </DialNumber> </DDRDialNumber> </DDR> <DDR> <DDRAutodial> <Autodial> "       \
                  "<IfIndex>%d</IfIndex> <Time>10</Time> </Autodial> </DDRAutodial> </DDR>")

/* The channel interface into zone Trust, every management protocol closed in
 * both directions. */
#define QX_NETCONF_SECURITY_INIT_XML                                                                                   \
    QX_NETCONF_RPC("merge",                                                                                            \
                   "<SecurityZone> <Interfaces web:operation='create'> <Interface> <ZoneName>Trust</ZoneName> "        \
                   "<IfIndex>%d</IfIndex> </Interface> </Interfaces> </SecurityZone> <SecurityZone> "                  \
                   "<ServiceManageProtocols web:operation='replace'> <ServiceManageProtocol> "                         \
                   "<IfName>" QXCTRL_LTE_CHANNEL_IF_NAME "</IfName> <Direction>true</Direction> <HTTP>false</HTTP> "   \
                   "<HTTPS>false</HTTPS> <PING>false</PING> <SSH>false</SSH> <TELNET>false</TELNET> "                  \
                   "</ServiceManageProtocol> </ServiceManageProtocols> </SecurityZone> <SecurityZone> "                \
                   "<ServiceManageProtocols web:operation='replace'> <ServiceManageProtocol> "                         \
                   "<IfName>" QXCTRL_LTE_CHANNEL_IF_NAME "</IfName> <Direction>false</Direction> <HTTP>false</HTTP> "  \
                   "<HTTPS>false</HTTPS> <NETCONF-HTTP>false</NETCONF-HTTP> <NETCONF-HTTPS>false</NETCONF-HTTPS> "     \
                   "<NETCONF-SSH>false</NETCONF-SSH> <PING>false</PING> <SNMP>false</SNMP> <SSH>false</SSH> "          \
                   "<TELNET>false</TELNET> </ServiceManageProtocol> </ServiceManageProtocols> </SecurityZone>")

/* Administrative status up (1). */
#define QX_NETCONF_CHANNEL_UP_XML                                                                                      \
    QX_NETCONF_RPC("merge", "<Ifmgr> <Interfaces> <Interface> <IfIndex>%d</IfIndex> <AdminStatus>1</AdminStatus> "     \
                            "</Interface> </Interfaces> </Ifmgr>")

/* DHCP client on; auto-dial, dialer group and dial number stated again. */
#define QX_NETCONF_CHANNEL_EDIT_XML                                                                                    \
    QX_NETCONF_RPC("merge",                                                                                            \
                   "<DHCPC> <DHCPAlloc> <Alloc> <IfIndex>%d</IfIndex> <AllocEnable>true</AllocEnable> </Alloc> "       \
                   "</DHCPAlloc> </DHCPC> <DDR> <DDRAutodial web:operation='merge'> <Autodial> <IfIndex>%d</IfIndex> " \
                   "<Time>10</Time> </Autodial> </DDRAutodial> </DDR> <DDR> <IfDiaGroup> <DiaGroup> "                  \
                   "<IfIndex>%d</IfIndex> <Num>1</Num> </DiaGroup> </IfDiaGroup> </DDR> <DDR> "                        \
                   "<DiaGroupRule web:operation='merge'> " QX_NETCONF_DIALER_GROUP_RULES " </DiaGroupRule> </DDR> "    \
                   "<DDR> <DDRDialNumber web:operation='merge'> <DialNumber> <IfIndex>%d</IfIndex> <Num>*99#</Num> "   \
                   "<AutoDial>1</AutoDial> </DialNumber> </DDRDialNumber> </DDR>")

/* One request of the catalogue: its text, the edit operation it is sent with
 * (not always its top operation: the device takes the attribute), how many
 * index placeholders it has, and whether its sender examines the result. */
typedef struct {
    const char *Format;
    QX_COMWARE_NETCONF_EDIT_OPT_E EditOperation;
    uint32_t Placeholders;
    BOOL ResultExamined;
    const char *DoneLine;    /* log prefix followed by DoneMessage */
    const char *DoneMessage; /* "Netconf API of <name> done\n" */
} QXCTRL_LTE_NETCONF_REQUEST;

QX_EXTERN_C_BEGIN

extern const QXCTRL_LTE_NETCONF_REQUEST g_QXCtrlLteChannelDown;
extern const QXCTRL_LTE_NETCONF_REQUEST g_QXCtrlLteCellularDel;
extern const QXCTRL_LTE_NETCONF_REQUEST g_QXCtrlLteCellularInit;
extern const QXCTRL_LTE_NETCONF_REQUEST g_QXCtrlLteDdrInit;
extern const QXCTRL_LTE_NETCONF_REQUEST g_QXCtrlLteChannelInit;
extern const QXCTRL_LTE_NETCONF_REQUEST g_QXCtrlLteSecurityInit;
extern const QXCTRL_LTE_NETCONF_REQUEST g_QXCtrlLteChannelUp;
extern const QXCTRL_LTE_NETCONF_REQUEST g_QXCtrlLteChannelEdit;

QX_EXTERN_C_END

#endif
