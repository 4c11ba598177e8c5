/*
 * Renders the router's tables as one text with sections for interfaces, LTE settings, dialer group
 * rules and management services. One Tables reader serves the whole run: the section functions
 * fetch their rows through it, and it gathers the failed reads that are reported at the end. The
 * interfaces section has to come first, because it fills the index-to-name map from which the LTE
 * section labels its rows. Values that are missing do not stop the view; they turn into dashes,
 * blank cells or left-out sections.
 */
#include "RouterView.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

#include "Device.h"

namespace qx::cli {
namespace {

using RowValues = TableRow;

// The router's tables that the view reads (module/table/row).
constexpr char kInterfaces[] = "Ifmgr/Interfaces/Interface";
constexpr char kCellularChannels[] = "Ifmgr/CellularChannel/Interface";
constexpr char kDhcpClients[] = "DHCPC/DHCPAlloc/Alloc";
constexpr char kDdrCircular[] = "DDR/DDRCircularEnable/CircularEnable";
constexpr char kDialerGroups[] = "DDR/IfDiaGroup/DiaGroup";
constexpr char kGroupRules[] = "DDR/DiaGroupRule/GroupRule";
constexpr char kDialNumbers[] = "DDR/DDRDialNumber/DialNumber";
constexpr char kAutodials[] = "DDR/DDRAutodial/Autodial";
constexpr char kZoneMembers[] = "SecurityZone/Interfaces/Interface";
constexpr char kManageProtocols[] = "SecurityZone/ServiceManageProtocols/ServiceManageProtocol";

} // namespace

// The unnamed namespace is closed around this definition because the header declares the array
// extern; inside it, this would be a separate file-local array. The length 10 is repeated in the
// header, so adding a table means changing both places.
const char *const kShownTables[10] = {kInterfaces, kCellularChannels, kDhcpClients, kDdrCircular, kDialerGroups,
                                      kGroupRules, kDialNumbers,      kAutodials,   kZoneMembers, kManageProtocols};

namespace {

// Leaves of a management-protocol row that are keys, not services.
const std::set<std::string> kManageProtocolKeys = {"IfName", "Direction"};

constexpr char kNone[] = "-";

std::string leaf(const RowValues &row, const std::string &name)
{
    // A leaf that is absent and one that is present but empty both give "", so callers cannot tell
    // them apart and treat both as no value.
    auto found = row.find(name);
    return found == row.end() ? "" : found->second;
}

// The tables as the device gave them; those it could not give are named.
class Tables {
  public:
    explicit Tables(const Device &device) : device_(device) {}
    std::vector<RowValues> rows(const char *table)
    {
        // A failed read does not stop the view: the rows that came with it are still handed on,
        // and the table is noted with its problem. Two failures read as "A (problem), B
        // (problem)".
        TableRead read = device_.readTable(table);
        if (!read.read) {
            unread_ += std::string(unread_.empty() ? "" : ", ") + table + " (" + read.problem + ")";
        }
        return read.rows;
    }
    const std::string &unread() const
    {
        return unread_;
    }

  private:
    // Held by reference, so the device must outlive this reader.
    const Device &device_;
    std::string unread_;
};

// Rows of a table by the interface index they name.
std::map<std::string, RowValues> byIfIndex(Tables &router, const char *table)
{
    std::map<std::string, RowValues> rows;
    for (const RowValues &row : router.rows(table)) {
        // When two rows name the same interface the later one replaces the earlier. Rows without
        // an IfIndex leaf end up together under the key "".
        rows[leaf(row, "IfIndex")] = row;
    }
    return rows;
}

Cell onOff(const std::string &value)
{
    // Both spellings of a boolean are accepted. Any other text, a missing leaf included, shows as
    // a dash, so "unknown" is not mistaken for "off".
    if (value == "true" || value == "1") {
        return Cell("on", Color::Green);
    }
    if (value == "false" || value == "0") {
        return Cell("off", Color::Yellow);
    }
    return Cell(kNone);
}

Cell orNone(const std::string &value, const std::string &unit = "")
{
    // The unit is added only to a real value: "120" with "s" gives "120s", while an empty value
    // stays "-" rather than becoming "-s".
    return value.empty() ? Cell(kNone) : Cell(value + unit);
}

std::string interfacesTable(Tables &router, const Style &style, std::map<std::string, std::string> &namesByIndex)
{
    std::map<std::string, std::string> channels;
    for (const RowValues &row : router.rows(kCellularChannels)) {
        // The reference points into the map, so several rows of one interface extend the same
        // text: channel numbers 0 and 1 become "channel 0, 1".
        std::string &text = channels[leaf(row, "IfIndex")];
        text += (text.empty() ? "channel " : ", ") + leaf(row, "ChannelNum");
    }
    Table table({"IfIndex", "Name", "Admin", "Cellular"});
    std::vector<RowValues> interfaces = router.rows(kInterfaces);
    // By index as a number: a shorter run of digits is the smaller one.
    std::stable_sort(interfaces.begin(), interfaces.end(), [](const RowValues &left, const RowValues &right) {
        std::string a = leaf(left, "IfIndex");
        std::string b = leaf(right, "IfIndex");
        // "9" goes before "10" because it has fewer digits; comparing the text alone would put
        // "10" first. This relies on indexes without leading zeros. A row with no index has length
        // 0 and sorts to the top.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (const RowValues &row : interfaces) {
        std::string index = leaf(row, "IfIndex");
        std::string name = leaf(row, "Name");
        // Kept for lteSettingsTable, whose tables give an interface by index alone.
        namesByIndex[index] = name;
        table.addRow({index, name,
                      leaf(row, "AdminStatus") == "1" ? Cell("up", Color::Green) : Cell("down", Color::Red),
                      channels.count(index) != 0 ? Cell(channels[index]) : Cell()});
    }
    return "Interfaces\n" + table.render(style);
}

std::string lteSettingsTable(Tables &router, const Style &style, const std::map<std::string, std::string> &namesByIndex)
{
    auto dhcp = byIfIndex(router, kDhcpClients);
    auto dial = byIfIndex(router, kDialNumbers);
    auto autodial = byIfIndex(router, kAutodials);
    auto group = byIfIndex(router, kDialerGroups);
    auto ddr = byIfIndex(router, kDdrCircular);
    auto zone = byIfIndex(router, kZoneMembers);
    std::set<std::string> indexes;
    // An interface gets a row as soon as one of the six tables mentions it. The set orders indexes
    // as text, so unlike in the interfaces table "10" comes before "9" here.
    for (const auto *rows : {&dhcp, &dial, &autodial, &group, &ddr, &zone}) {
        for (const auto &entry : *rows) {
            indexes.insert(entry.first);
        }
    }
    // This is also the result when none of the six tables could be read; the note at the end of
    // the view then tells the two cases apart.
    if (indexes.empty()) {
        return "LTE channel: no settings yet\n";
    }
    Table table({"Interface", "DHCP", "Dial", "AutoDial", "Timer", "Group", "DDR", "Zone"});
    for (const std::string &index : indexes) {
        auto name = namesByIndex.find(index);
        // An index the interfaces table did not list is still shown, as "ifIndex 23" for index 23.
        // In the cells below, operator[] adds an empty row to a map that lacks the index, which
        // leaf() then reads as "" and the cell shows as a dash.
        table.addRow({name != namesByIndex.end() ? name->second : "ifIndex " + index,
                      onOff(leaf(dhcp[index], "AllocEnable")), orNone(leaf(dial[index], "Num")),
                      onOff(leaf(dial[index], "AutoDial")), orNone(leaf(autodial[index], "Time"), "s"),
                      orNone(leaf(group[index], "Num")), onOff(leaf(ddr[index], "Enable")),
                      orNone(leaf(zone[index], "ZoneName"))});
    }
    return "LTE channel: DHCP client, dial-on-demand routing (DDR), security zone\n" + table.render(style);
}

std::string groupRulesTable(Tables &router, const Style &style)
{
    auto rows = router.rows(kGroupRules);
    // Without rows the whole section is left out, heading included. A failed read can end up here
    // too, but its table is still named at the end.
    if (rows.empty()) {
        return "";
    }
    Table table({"Group", "IpProtocol", "Permit"});
    for (const RowValues &row : rows) {
        table.addRow({leaf(row, "GroupNumber"), leaf(row, "IpProtocol"), leaf(row, "IpPermit")});
    }
    return "Dialer group rules\n" + table.render(style);
}

Cell servicesCell(const RowValues &row)
{
    // Example: a row with IfName, Direction, A=true, B=false and C=false gives "open: A; 2
    // closed". A service is open just at the exact text "true"; other values count as closed.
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

std::string manageProtocolsTable(Tables &router, const Style &style)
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

std::string renderRouterState(const Device &device, const Style &style, bool &allRead)
{
    Tables router(device);
    std::map<std::string, std::string> namesByIndex;
    std::string text = interfacesTable(router, style, namesByIndex);
    text += lteSettingsTable(router, style, namesByIndex);
    text += groupRulesTable(router, style);
    text += manageProtocolsTable(router, style);
    // Asked after the last section, since each of them may add to the unread list while it fetches
    // rows. Taken earlier, it would miss later failures.
    allRead = router.unread().empty();
    if (!allRead) {
        text += style.paint("could not be read: " + router.unread(), Color::Red) + "\n";
    }
    return text;
}

} // namespace qx::cli
