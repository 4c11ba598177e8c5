#include "Schema.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <limits>

namespace qx::sim {
namespace {

constexpr int64_t maxIfIndex = std::numeric_limits<uint32_t>::max();
constexpr std::string_view dialCharset = "0123456789*#+";

LeafSpec number(std::string_view name, int64_t min, int64_t max, Ref ref = Ref::None)
{
    LeafSpec spec;
    spec.name = name;
    spec.min = min;
    spec.max = max;
    spec.ref = ref;
    return spec;
}

LeafSpec ifIndexRef(std::string_view name = "IfIndex")
{
    return number(name, 1, maxIfIndex, Ref::IfIndex);
}

LeafSpec boolean(std::string_view name)
{
    LeafSpec spec;
    spec.name = name;
    spec.kind = ValueKind::Boolean;
    return spec;
}

LeafSpec text(std::string_view name, int64_t maxLength, Ref ref = Ref::None, std::string_view charset = {})
{
    LeafSpec spec;
    spec.name = name;
    spec.kind = ValueKind::Text;
    spec.min = 1;
    spec.max = maxLength;
    spec.ref = ref;
    spec.charset = charset;
    return spec;
}

std::vector<TableSpec> buildTables()
{
    LeafSpec ownIndex = number("IfIndex", 1, maxIfIndex);
    LeafSpec name = text("Name", 63);
    name.writable = false;
    LeafSpec adminStatus = number("AdminStatus", 1, 2);
    adminStatus.fallback = "1";

    std::vector<TableSpec> tables = {
        {TableId::Interfaces, "Ifmgr", "Interfaces", "Interface", {"IfIndex"}, {ownIndex, name, adminStatus}, true},
        {TableId::CellularChannel,
         "Ifmgr",
         "CellularChannel",
         "Interface",
         {"IfIndex", "ChannelNum"},
         {ifIndexRef(), number("ChannelNum", 0, 15), number("CreateMode", 2, 2)}},
        {TableId::DhcpClient, "DHCPC", "DHCPAlloc", "Alloc", {"IfIndex"}, {ifIndexRef(), boolean("AllocEnable")}},
        {TableId::DdrCircular,
         "DDR",
         "DDRCircularEnable",
         "CircularEnable",
         {"IfIndex"},
         {ifIndexRef(), number("Enable", 0, 1)}},
        {TableId::DdrDialerGroup, "DDR", "IfDiaGroup", "DiaGroup", {"IfIndex"}, {ifIndexRef(), number("Num", 1, 255)}},
        {TableId::DdrGroupRule,
         "DDR",
         "DiaGroupRule",
         "GroupRule",
         {"GroupNumber", "IpProtocol"},
         {number("GroupNumber", 1, 255), number("IpProtocol", 0, 1), boolean("IpPermit")}},
        {TableId::DdrDialNumber,
         "DDR",
         "DDRDialNumber",
         "DialNumber",
         {"IfIndex"},
         {ifIndexRef(), text("Num", 31, Ref::None, dialCharset), number("AutoDial", 0, 1)}},
        {TableId::DdrAutodial,
         "DDR",
         "DDRAutodial",
         "Autodial",
         {"IfIndex"},
         {ifIndexRef(), number("Time", 1, 604800)}},
        {TableId::ZoneMember,
         "SecurityZone",
         "Interfaces",
         "Interface",
         {"ZoneName", "IfIndex"},
         {text("ZoneName", 31, Ref::Zone), ifIndexRef()}},
        {TableId::ManageProtocols,
         "SecurityZone",
         "ServiceManageProtocols",
         "ServiceManageProtocol",
         {"IfName", "Direction"},
         {text("IfName", 63, Ref::IfName), boolean("Direction"), boolean("HTTP"), boolean("HTTPS"),
          boolean("NETCONF-HTTP"), boolean("NETCONF-HTTPS"), boolean("NETCONF-SSH"), boolean("PING"), boolean("SNMP"),
          boolean("SSH"), boolean("TELNET")}},
    };
    return tables;
}

constexpr std::array<std::string_view, 5> knownZones = {"DMZ", "Local", "Management", "Trust", "Untrust"};

bool numberValue(const LeafSpec &spec, std::string_view text, std::string &canonical, std::string &reason)
{
    std::string range = "must be a number from " + std::to_string(spec.min) + " to " + std::to_string(spec.max);
    if (spec.min == spec.max) {
        range = "must be " + std::to_string(spec.min);
    }
    if (text.empty() || text.size() > 20 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        reason = range;
        return false;
    }
    uint64_t value = 0;
    for (char c : text) {
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > static_cast<uint64_t>(spec.max)) {
            reason = range;
            return false;
        }
    }
    if (static_cast<int64_t>(value) < spec.min) {
        reason = range;
        return false;
    }
    canonical = std::to_string(value);
    return true;
}

bool textValue(const LeafSpec &spec, std::string_view text, std::string &canonical, std::string &reason)
{
    int64_t length = static_cast<int64_t>(text.size());
    if (length < spec.min || length > spec.max) {
        reason = "must be " + std::to_string(spec.min) + " to " + std::to_string(spec.max) + " characters long";
        return false;
    }
    for (char c : text) {
        bool allowed = spec.charset.empty() ? (c > ' ' && c < 0x7f) : spec.charset.find(c) != std::string_view::npos;
        if (!allowed) {
            reason = spec.charset.empty() ? "must be printable ASCII without spaces"
                                          : "may hold only the characters \"" + std::string(spec.charset) + "\"";
            return false;
        }
    }
    canonical = std::string(text);
    return true;
}

} // namespace

std::string TableSpec::path() const
{
    return std::string(module) + "/" + std::string(table) + "/" + std::string(row);
}

const LeafSpec *TableSpec::leaf(std::string_view name) const
{
    for (const LeafSpec &spec : leaves) {
        if (spec.name == name) {
            return &spec;
        }
    }
    return nullptr;
}

bool TableSpec::isKey(std::string_view name) const
{
    return std::find(keys.begin(), keys.end(), name) != keys.end();
}

const std::vector<TableSpec> &allTables()
{
    static const std::vector<TableSpec> tables = buildTables();
    return tables;
}

const TableSpec &tableSpec(TableId id)
{
    const TableSpec &spec = allTables()[static_cast<size_t>(id)];
    assert(spec.id == id && "buildTables lists the tables in the order of TableId");
    return spec;
}

const TableSpec *findTable(std::string_view module, std::string_view table)
{
    for (const TableSpec &spec : allTables()) {
        if (spec.module == module && spec.table == table) {
            return &spec;
        }
    }
    return nullptr;
}

const TableSpec *findTableByPath(std::string_view path)
{
    for (const TableSpec &spec : allTables()) {
        if (spec.path() == path) {
            return &spec;
        }
    }
    return nullptr;
}

bool isKnownModule(std::string_view module)
{
    const auto &tables = allTables();
    return std::any_of(tables.begin(), tables.end(), [&](const TableSpec &spec) { return spec.module == module; });
}

bool isKnownZone(std::string_view zone)
{
    return std::find(knownZones.begin(), knownZones.end(), zone) != knownZones.end();
}

bool canonicalValue(const LeafSpec &spec, std::string_view text, std::string &canonical, std::string &reason)
{
    switch (spec.kind) {
    case ValueKind::Number: return numberValue(spec, text, canonical, reason);
    case ValueKind::Boolean:
        if (text != "true" && text != "false") {
            reason = "must be \"true\" or \"false\"";
            return false;
        }
        canonical = std::string(text);
        return true;
    case ValueKind::Text: return textValue(spec, text, canonical, reason);
    }
    return false;
}

bool isCellularName(std::string_view name)
{
    return name.substr(0, 8) == "Cellular";
}

bool isChannelName(std::string_view name)
{
    return name.substr(0, 11) == "Eth-channel";
}

std::string channelNameOf(std::string_view cellularIfName, uint32_t channelNum)
{
    return "Eth-channel" + std::string(cellularIfName.substr(8)) + ":" + std::to_string(channelNum);
}

} // namespace qx::sim
