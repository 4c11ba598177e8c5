// Which of the module's eight NETCONF requests a request text is, told by its
// shape: the top operation and each table written with its leaves' names,
// whatever the indexes and values. The module keeps its catalogue private;
// this table is qxlte's one copy of what the requests look like.
#include "RequestShapes.h"

#include "RequestView.h"

namespace qx::cli {
namespace {

struct RequestShape {
    const char *name;
    const char *shape; // requestShape's lines, each ended by a newline but the last
};

constexpr RequestShape kShapes[] = {
    {"QX_NETCONF_CELLULAR_DEL_XML", "top: remove\n"
                                    "Ifmgr/CellularChannel/Interface: IfIndex, CreateMode, ChannelNum"},
    {"QX_NETCONF_CELLULAR_INIT_XML", "top: create\n"
                                     "Ifmgr/CellularChannel/Interface: IfIndex, CreateMode, ChannelNum"},
    {"QX_NETCONF_DDR_INIT_XML", "top: create\n"
                                "DDR/DDRCircularEnable/CircularEnable: IfIndex, Enable"},
    {"QX_NETCONF_CHANNEL_INIT_XML", "top: create\n"
                                    "DDR/IfDiaGroup/DiaGroup: IfIndex, Num\n"
                                    "DDR/DiaGroupRule[merge]/GroupRule: GroupNumber, IpProtocol, IpPermit\n"
                                    "DDR/DiaGroupRule[merge]/GroupRule: GroupNumber, IpProtocol, IpPermit\n"
                                    "DDR/DDRDialNumber/DialNumber: IfIndex, Num, AutoDial\n"
                                    "DDR/DDRAutodial/Autodial: IfIndex, Time"},
    {"QX_NETCONF_SECURITY_INIT_XML",
     "top: merge\n"
     "SecurityZone/Interfaces[create]/Interface: ZoneName, IfIndex\n"
     "SecurityZone/ServiceManageProtocols[replace]/ServiceManageProtocol: IfName, Direction, HTTP, HTTPS, PING, SSH, "
     "TELNET\n"
     "SecurityZone/ServiceManageProtocols[replace]/ServiceManageProtocol: IfName, Direction, HTTP, HTTPS, "
     "NETCONF-HTTP, NETCONF-HTTPS, NETCONF-SSH, PING, SNMP, SSH, TELNET"},
    {"QX_NETCONF_CHANNEL_DOWN_XML", "top: merge\n"
                                    "DHCPC/DHCPAlloc/Alloc: IfIndex, AllocEnable\n"
                                    "Ifmgr/Interfaces/Interface: IfIndex, AdminStatus"},
    {"QX_NETCONF_CHANNEL_UP_XML", "top: merge\n"
                                  "Ifmgr/Interfaces/Interface: IfIndex, AdminStatus"},
    {"QX_NETCONF_CHANNEL_EDIT_XML", "top: merge\n"
                                    "DHCPC/DHCPAlloc/Alloc: IfIndex, AllocEnable\n"
                                    "DDR/DDRAutodial[merge]/Autodial: IfIndex, Time\n"
                                    "DDR/IfDiaGroup/DiaGroup: IfIndex, Num\n"
                                    "DDR/DiaGroupRule[merge]/GroupRule: GroupNumber, IpProtocol, IpPermit\n"
                                    "DDR/DiaGroupRule[merge]/GroupRule: GroupNumber, IpProtocol, IpPermit\n"
                                    "DDR/DDRDialNumber[merge]/DialNumber: IfIndex, Num, AutoDial"},
};

std::string joinedShape(const std::string &xml)
{
    std::string joined;
    for (const std::string &line : requestShape(xml)) {
        joined += (joined.empty() ? "" : "\n") + line;
    }
    return joined;
}

} // namespace

std::string moduleRequestName(const std::string &xml)
{
    std::string shape = joinedShape(xml);
    for (const RequestShape &entry : kShapes) {
        if (shape == entry.shape) {
            return entry.name;
        }
    }
    return "";
}

} // namespace qx::cli
