/*
 * Draws the simulated router's state as a series of text tables, reading rows by their
 * module/table/row path. renderRouterState calls one function per table and joins the results in a
 * fixed order. The interfaces table comes first because it also fills the map from index to name
 * that the LTE table uses for its first column. The LTE table joins six router tables on the
 * interface index, which is handled as text throughout. The router is only read.
 */
#include "RouterView.h"

#include <cstdint>
#include <map>
#include <set>

#include "qxComwareSim/Router.h"

namespace qx::cli {
namespace {

using qx::sim::RowValues;

// The router's tables that the view reads (module/table/row).
constexpr char kCellularChannels[] = "Ifmgr/CellularChannel/Interface";
constexpr char kDhcpClients[] = "DHCPC/DHCPAlloc/Alloc";
constexpr char kDdrCircular[] = "DDR/DDRCircularEnable/CircularEnable";
constexpr char kDialerGroups[] = "DDR/IfDiaGroup/DiaGroup";
constexpr char kGroupRules[] = "DDR/DiaGroupRule/GroupRule";
constexpr char kDialNumbers[] = "DDR/DDRDialNumber/DialNumber";
constexpr char kAutodials[] = "DDR/DDRAutodial/Autodial";
constexpr char kZoneMembers[] = "SecurityZone/Interfaces/Interface";
constexpr char kManageProtocols[] = "SecurityZone/ServiceManageProtocols/ServiceManageProtocol";

// Leaves of a management-protocol row that are keys, not services.
const std::set<std::string> kManageProtocolKeys = {"IfName", "Direction"};

constexpr char kNone[] = "-";

// A leaf the row does not have reads as an empty string, which onOff and orNone then show as a
// dash. Callers so need no check of their own for optional leaves.
std::string leaf(const RowValues &row, const std::string &name)
{
    auto found = row.find(name);
    return found == row.end() ? "" : found->second;
}

// Rows of a table by the interface index they name.
std::map<std::string, RowValues> byIfIndex(const qx::sim::Router &router, const char *table)
{
    std::map<std::string, RowValues> rows;
    // A later row with the same index replaces the earlier one, and rows without an IfIndex leaf
    // meet under the empty key.
    for (const RowValues &row : router.rows(table)) {
        rows[leaf(row, "IfIndex")] = row;
    }
    return rows;
}

// Both spellings of a boolean are accepted, "true" or "1" and "false" or "0". Anything else, a
// missing leaf included, shows as a dash, so that "off" appears only where the router holds that
// value.
Cell onOff(const std::string &value)
{
    if (value == "true" || value == "1") {
        return Cell("on", Color::Green);
    }
    if (value == "false" || value == "0") {
        return Cell("off", Color::Yellow);
    }
    return Cell(kNone);
}

// The unit is added only to a value that is there: "60" with "s" gives "60s", while an empty value
// gives a plain dash and not "-s".
Cell orNone(const std::string &value, const std::string &unit = "")
{
    return value.empty() ? Cell(kNone) : Cell(value + unit);
}

std::string interfacesTable(const qx::sim::Router &router, const Style &style,
                            std::map<std::string, std::string> &namesByIndex)
{
    // An interface may have several channel rows, which are gathered into one cell: rows with
    // ChannelNum 0 and 1 for the same index give "channel 0, 1". The word is written only while
    // the text is still empty.
    std::map<std::string, std::string> channels;
    for (const RowValues &row : router.rows(kCellularChannels)) {
        std::string &text = channels[leaf(row, "IfIndex")];
        text += (text.empty() ? "channel " : ", ") + leaf(row, "ChannelNum");
    }
    Table table({"IfIndex", "Name", "Admin", "Cellular"});
    for (const qx::sim::InterfaceInfo &info : router.interfaces()) {
        std::string index = std::to_string(info.ifIndex);
        // Filled for the caller, under the same decimal text that the IfIndex leaves use, so that
        // lteSettingsTable can find the name.
        namesByIndex[index] = info.name;
        // An adminStatus of 1 is up, and every other value is shown as down. The count test keeps
        // an interface without channels at an empty cell.
        table.addRow({index, info.name, info.adminStatus == 1 ? Cell("up", Color::Green) : Cell("down", Color::Red),
                      channels.count(index) != 0 ? Cell(channels[index]) : Cell()});
    }
    return "Interfaces\n" + table.render(style);
}

std::string lteSettingsTable(const qx::sim::Router &router, const Style &style,
                             const std::map<std::string, std::string> &namesByIndex)
{
    auto dhcp = byIfIndex(router, kDhcpClients);
    auto dial = byIfIndex(router, kDialNumbers);
    auto autodial = byIfIndex(router, kAutodials);
    auto group = byIfIndex(router, kDialerGroups);
    auto ddr = byIfIndex(router, kDdrCircular);
    auto zone = byIfIndex(router, kZoneMembers);
    // The union of the indexes decides the rows, so an interface set in one table only still
    // appears: with nothing but a zone it gets dashes in the other columns. The set sorts the
    // indexes as text, so "10" comes before "2".
    std::set<std::string> indexes;
    for (const auto *rows : {&dhcp, &dial, &autodial, &group, &ddr, &zone}) {
        for (const auto &entry : *rows) {
            indexes.insert(entry.first);
        }
    }
    if (indexes.empty()) {
        return "LTE channel: no settings yet\n";
    }
    Table table({"Interface", "DHCP", "Dial", "AutoDial", "Timer", "Group", "DDR", "Zone"});
    for (const std::string &index : indexes) {
        auto name = namesByIndex.find(index);
        // Settings may name an index that the interface list lacks; its number is shown then, as
        // in "ifIndex 7". Indexing a map that has no such row adds an empty one, which leaf reads
        // as blank. That is harmless here because the indexes were collected beforehand and the
        // maps are local.
        table.addRow({name != namesByIndex.end() ? name->second : "ifIndex " + index,
                      onOff(leaf(dhcp[index], "AllocEnable")), orNone(leaf(dial[index], "Num")),
                      onOff(leaf(dial[index], "AutoDial")), orNone(leaf(autodial[index], "Time"), "s"),
                      orNone(leaf(group[index], "Num")), onOff(leaf(ddr[index], "Enable")),
                      orNone(leaf(zone[index], "ZoneName"))});
    }
    return "LTE channel: DHCP client, dial-on-demand routing (DDR), security zone\n" + table.render(style);
}

std::string groupRulesTable(const qx::sim::Router &router, const Style &style)
{
    auto rows = router.rows(kGroupRules);
    // Without rules the section is left out altogether, title included.
    if (rows.empty()) {
        return "";
    }
    Table table({"Group", "IpProtocol", "Permit"});
    for (const RowValues &row : rows) {
        table.addRow({leaf(row, "GroupNumber"), leaf(row, "IpProtocol"), leaf(row, "IpPermit")});
    }
    return "Dialer group rules\n" + table.render(style);
}

// Names the open services and only counts the others. A row with Ssh "true" and Telnet and Http
// "false" gives "open: Ssh; 2 closed". The keys are skipped first, or IfName and Direction would
// be counted as closed services.
Cell servicesCell(const RowValues &row)
{
    std::string open;
    int closed = 0;
    for (const auto &[name, value] : row) {
        if (kManageProtocolKeys.count(name) != 0) {
            continue;
        }
        if (value == "true") {
            open += (open.empty() ? "" : " ") + name;
        } else {
            ++closed;
        }
    }
    if (open.empty()) {
        return Cell("all " + std::to_string(closed) + " listed closed", Color::Green);
    }
    return Cell("open: " + open + "; " + std::to_string(closed) + " closed", Color::Yellow);
}

std::string manageProtocolsTable(const qx::sim::Router &router, const Style &style)
{
    auto rows = router.rows(kManageProtocols);
    if (rows.empty()) {
        return "";
    }
    Table table({"Interface", "Direction", "Services"});
    for (const RowValues &row : rows) {
        table.addRow({leaf(row, "IfName"), leaf(row, "Direction"), servicesCell(row)});
    }
    return "Management services\n" + table.render(style);
}

} // namespace

// The order matters for more than looks: interfacesTable has to run before lteSettingsTable, which
// would otherwise find namesByIndex empty and show bare index numbers.
std::string renderRouterState(const qx::sim::Router &router, const Style &style)
{
    std::map<std::string, std::string> namesByIndex;
    std::string text = interfacesTable(router, style, namesByIndex);
    text += lteSettingsTable(router, style, namesByIndex);
    text += groupRulesTable(router, style);
    text += manageProtocolsTable(router, style);
    return text;
}

} // namespace qx::cli
