/*
 * Reads the tables of a simulated router back into one ServiceState, so that tests judge the
 * outcome by the router's own rows. Observe finds the channel interface by name, and its index
 * then selects the rows of the DHCP, dialer and zone tables; the management protocols are matched
 * by interface name instead. FullService and StoppedService build the values to compare with, and
 * PrintTo words a mismatch. Nothing is kept between calls.
 */
#include "serviceState.h"

#include <algorithm>
#include <vector>

#include "requestCatalogue.h"

namespace qx::lte::test {
namespace {

using qx::sim::RowValues;

// A missing leaf reads as "", just like an empty one, so comparing it with a non-empty value fails
// without a separate check.
std::string Leaf(const RowValues &Row, const std::string &Name)
{
    auto found = Row.find(Name);
    return found == Row.end() ? "" : found->second;
}

// The row of a per-interface table that belongs to IfIndex, or an empty one.
RowValues RowOf(const qx::sim::Router &Router, const char *Table, uint32_t IfIndex)
{
    for (const RowValues &row : Router.rows(Table)) {
        // Row values are text, so the numeric index is converted before the comparison; the first
        // matching row wins.
        if (Leaf(row, "IfIndex") == std::to_string(IfIndex)) {
            return row;
        }
    }
    // An empty row makes Leaf return "" for every name, so a setting without a row reads as not
    // made.
    return {};
}

bool HasRule(const qx::sim::Router &Router, const char *IpProtocol)
{
    const auto rules = Router.rows("DDR/DiaGroupRule/GroupRule");
    return std::any_of(rules.begin(), rules.end(), [IpProtocol](const RowValues &Row) {
        // All three leaves must match in the same row: a rule of group 1 for the protocol that
        // does not permit it is not enough.
        return Leaf(Row, "GroupNumber") == "1" && Leaf(Row, "IpProtocol") == IpProtocol &&
               Leaf(Row, "IpPermit") == "true";
    });
}

bool ProtocolsOff(const qx::sim::Router &Router, const char *Direction, const std::vector<const char *> &Protocols)
{
    for (const RowValues &row : Router.rows("SecurityZone/ServiceManageProtocols/ServiceManageProtocol")) {
        if (Leaf(row, "IfName") == kChannelIfName && Leaf(row, "Direction") == Direction) {
            // The first row for this interface and direction decides. A protocol the row lacks
            // reads as "" and so counts as not off, as does a missing row below.
            return std::all_of(Protocols.begin(), Protocols.end(),
                               [&row](const char *Protocol) { return Leaf(row, Protocol) == "false"; });
        }
    }
    return false;
}

} // namespace

bool ServiceState::operator==(const ServiceState &Other) const
{
    // A field added to ServiceState has to be added here too, or tests would pass over a
    // difference in it.
    return Channel == Other.Channel && AdminStatus == Other.AdminStatus && Dhcp == Other.Dhcp &&
           CircularDial == Other.CircularDial && DialOnDemand == Other.DialOnDemand && TrustZone == Other.TrustZone &&
           ManagementClosed == Other.ManagementClosed;
}

void PrintTo(const ServiceState &Value, std::ostream *Out)
{
    if (!Value.Channel) {
        *Out << "{no channel interface}";
        return;
    }
    *Out << "{admin " << Value.AdminStatus << ", dhcp '" << Value.Dhcp << "'"
         << (Value.CircularDial ? ", circular" : "") << (Value.DialOnDemand ? ", dial-on-demand" : "")
         << (Value.TrustZone ? ", Trust" : "") << (Value.ManagementClosed ? ", management closed" : "") << "}";
}

ServiceState Observe(const qx::sim::Router &Router)
{
    ServiceState state;
    uint32_t channel = 0;
    for (const qx::sim::InterfaceInfo &info : Router.interfaces()) {
        if (info.name == kChannelIfName) {
            channel = info.ifIndex;
            state.Channel = true;
            state.AdminStatus = info.adminStatus;
        }
    }
    // Without the interface there is no index to look up, and the result stays equal to a default
    // ServiceState.
    if (!state.Channel) {
        return state;
    }
    state.Dhcp = Leaf(RowOf(Router, "DHCPC/DHCPAlloc/Alloc", channel), "AllocEnable");
    state.CircularDial = Leaf(RowOf(Router, "DDR/DDRCircularEnable/CircularEnable", channel), "Enable") == "1";

    const RowValues dialNumber = RowOf(Router, "DDR/DDRDialNumber/DialNumber", channel);
    state.DialOnDemand = Leaf(RowOf(Router, "DDR/IfDiaGroup/DiaGroup", channel), "Num") == "1" &&
                         HasRule(Router, "1") && HasRule(Router, "0") && Leaf(dialNumber, "Num") == "*99#" &&
                         Leaf(dialNumber, "AutoDial") == "1" &&
                         Leaf(RowOf(Router, "DDR/DDRAutodial/Autodial", channel), "Time") == "10";

    const auto members = Router.rows("SecurityZone/Interfaces/Interface");
    // Zone and index are matched in one row, because RowOf would stop at the first row of the
    // interface whatever its zone.
    state.TrustZone = std::any_of(members.begin(), members.end(), [channel](const RowValues &Row) {
        return Leaf(Row, "ZoneName") == "Trust" && Leaf(Row, "IfIndex") == std::to_string(channel);
    });
    state.ManagementClosed = ProtocolsOff(Router, "true", {"HTTP", "HTTPS", "PING", "SSH", "TELNET"}) &&
                             ProtocolsOff(Router, "false",
                                          {"HTTP", "HTTPS", "NETCONF-HTTP", "NETCONF-HTTPS", "NETCONF-SSH", "PING",
                                           "SNMP", "SSH", "TELNET"});
    return state;
}

ServiceState FullService()
{
    return {true, 1, "true", true, true, true, true};
}

ServiceState StoppedService()
{
    // Differs from FullService only in admin status 2 and DHCP "false": a stop leaves the dialer,
    // zone and management settings in place. Values follow the field order of ServiceState.
    return {true, 2, "false", true, true, true, true};
}

} // namespace qx::lte::test
