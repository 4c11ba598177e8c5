/*
 * Reduces the interfaces and table rows of a simulated router to one ServiceState, so that a test
 * checks an outcome with a single comparison. observe finds the channel interface by name first,
 * because its index is the key to the per-interface tables; dialer rules are matched by group
 * number and management protocols by interface name. An absent row or leaf reads as an empty
 * string and so fails the comparison with the wanted value. fullService and stoppedService build
 * the two states that tests expect.
 */
#include "serviceState.h"

#include <algorithm>
#include <vector>

#include "requestCatalogue.h"

namespace qx::lte::test {
namespace {

using qx::sim::RowValues;

std::string leaf(const RowValues &row, const std::string &name)
{
    auto found = row.find(name);
    return found == row.end() ? "" : found->second;
}

// The row of a per-interface table that belongs to ifIndex, or an empty one.
RowValues rowOf(const qx::sim::Router &router, const char *table, uint32_t ifIndex)
{
    for (const RowValues &row : router.rows(table)) {
        // Leaves are text, so the index is compared in its decimal form: 5 matches "5" but not
        // "05".
        if (leaf(row, "IfIndex") == std::to_string(ifIndex)) {
            return row;
        }
    }
    return {};
}

// Group, protocol and permit must all match in one row. Two calls for different protocols may be
// satisfied by two different rows.
bool hasRule(const qx::sim::Router &router, const char *ipProtocol)
{
    const auto rules = router.rows("DDR/DiaGroupRule/GroupRule");
    return std::any_of(rules.begin(), rules.end(), [ipProtocol](const RowValues &row) {
        return leaf(row, "GroupNumber") == "1" && leaf(row, "IpProtocol") == ipProtocol &&
               leaf(row, "IpPermit") == "true";
    });
}

// Judges the first row for the channel interface and this direction. No such row, or a protocol
// leaf missing from it, counts as not off.
bool protocolsOff(const qx::sim::Router &router, const char *direction, const std::vector<const char *> &protocols)
{
    for (const RowValues &row : router.rows("SecurityZone/ServiceManageProtocols/ServiceManageProtocol")) {
        if (leaf(row, "IfName") == kChannelIfName && leaf(row, "Direction") == direction) {
            return std::all_of(protocols.begin(), protocols.end(),
                               [&row](const char *protocol) { return leaf(row, protocol) == "false"; });
        }
    }
    return false;
}

} // namespace

// A field added to ServiceState has to be added here too, or tests would pass in spite of a
// difference in it.
bool ServiceState::operator==(const ServiceState &other) const
{
    return channel == other.channel && adminStatus == other.adminStatus && dhcp == other.dhcp &&
           circularDial == other.circularDial && dialOnDemand == other.dialOnDemand && trustZone == other.trustZone &&
           managementClosed == other.managementClosed;
}

// GoogleTest finds this through the argument's namespace and uses it to print both sides of a
// failed comparison.
void PrintTo(const ServiceState &value, std::ostream *out)
{
    if (!value.channel) {
        *out << "{no channel interface}";
        return;
    }
    *out << "{admin " << value.adminStatus << ", dhcp '" << value.dhcp << "'"
         << (value.circularDial ? ", circular" : "") << (value.dialOnDemand ? ", dial-on-demand" : "")
         << (value.trustZone ? ", Trust" : "") << (value.managementClosed ? ", management closed" : "") << "}";
}

ServiceState observe(const qx::sim::Router &router)
{
    ServiceState state;
    uint32_t channel = 0;
    for (const qx::sim::InterfaceInfo &info : router.interfaces()) {
        if (info.name == kChannelIfName) {
            channel = info.ifIndex;
            state.channel = true;
            state.adminStatus = info.adminStatus;
        }
    }
    // The other fields keep their defaults here, so the result equals ServiceState{} even if
    // tables still hold rows.
    if (!state.channel) {
        return state;
    }
    state.dhcp = leaf(rowOf(router, "DHCPC/DHCPAlloc/Alloc", channel), "AllocEnable");
    state.circularDial = leaf(rowOf(router, "DDR/DDRCircularEnable/CircularEnable", channel), "Enable") == "1";

    const RowValues dialNumber = rowOf(router, "DDR/DDRDialNumber/DialNumber", channel);
    // One flag for several settings: a timer of "20" with all else right already makes it false,
    // and the printed state does not tell which part was wrong.
    state.dialOnDemand = leaf(rowOf(router, "DDR/IfDiaGroup/DiaGroup", channel), "Num") == "1" &&
                         hasRule(router, "1") && hasRule(router, "0") && leaf(dialNumber, "Num") == "*99#" &&
                         leaf(dialNumber, "AutoDial") == "1" &&
                         leaf(rowOf(router, "DDR/DDRAutodial/Autodial", channel), "Time") == "10";

    const auto members = router.rows("SecurityZone/Interfaces/Interface");
    state.trustZone = std::any_of(members.begin(), members.end(), [channel](const RowValues &row) {
        return leaf(row, "ZoneName") == "Trust" && leaf(row, "IfIndex") == std::to_string(channel);
    });
    state.managementClosed = protocolsOff(router, "true", {"HTTP", "HTTPS", "PING", "SSH", "TELNET"}) &&
                             protocolsOff(router, "false",
                                          {"HTTP", "HTTPS", "NETCONF-HTTP", "NETCONF-HTTPS", "NETCONF-SSH", "PING",
                                           "SNMP", "SSH", "TELNET"});
    return state;
}

ServiceState fullService()
{
    return {true, 1, "true", true, true, true, true};
}

ServiceState stoppedService()
{
    // Differs from fullService in admin status and DHCP alone; the dial, zone and management
    // settings survive a stop.
    return {true, 2, "false", true, true, true, true};
}

} // namespace qx::lte::test
