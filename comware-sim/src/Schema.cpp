/*
 * Holds the router's configuration tables as constants and answers questions about them.
 * buildTables assembles the list from small leaf builders, allTables builds it once on first use,
 * and the lookups hand out pointers and references into that one list, by id, by module and table,
 * or by path. canonicalValue checks a leaf's text against its spec and gives the form to store,
 * which storedNumber turns back into a number. The functions at the end recognise and form
 * interface names.
 */
#include "Schema.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <limits>
#include <optional>

#include "qxPosix/Decimal.h"

namespace qx::sim {
namespace {

constexpr int64_t kMaxIfIndex = std::numeric_limits<uint32_t>::max();
constexpr std::string_view kDialCharset = "0123456789*#+";
// A number as the router takes it: leading zeros allowed, counted.
constexpr size_t kMaxNumberDigits = 20;

LeafSpec number(std::string_view name, int64_t min, int64_t max, Ref ref = Ref::None)
{
    LeafSpec def;
    def.name = name;
    def.min = min;
    def.max = max;
    def.ref = ref;
    return def;
}

LeafSpec ifIndexRef(std::string_view name = "IfIndex")
{
    return number(name, 1, kMaxIfIndex, Ref::IfIndex);
}

LeafSpec boolean(std::string_view name)
{
    LeafSpec def;
    def.name = name;
    def.kind = ValueKind::Boolean;
    return def;
}

// The minimum of 1 makes an empty value fail the length check in textValue.
LeafSpec text(std::string_view name, int64_t maxLength, Ref ref = Ref::None, std::string_view charset = {})
{
    LeafSpec def;
    def.name = name;
    def.kind = ValueKind::Text;
    def.min = 1;
    def.max = maxLength;
    def.ref = ref;
    def.charset = charset;
    return def;
}

// The order must follow TableId, as tableSpec uses the id as an index. The views in the specs
// point at string literals, so they outlive the list.
std::vector<TableSpec> buildTables()
{
    // The interface's own index refers to nothing, unlike the IfIndex leaves of the other tables,
    // which carry Ref::IfIndex.
    LeafSpec ownIndex = number("IfIndex", 1, kMaxIfIndex);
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
         {ifIndexRef(), text("Num", 31, Ref::None, kDialCharset), number("AutoDial", 0, 1)}},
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

constexpr std::array<std::string_view, 5> kNownZones = {"DMZ", "Local", "Management", "Trust", "Untrust"};

// On success canonical is written, on failure reason. Going through a number drops leading zeros,
// so "007" and "7" end up as the same stored text.
bool numberValue(const LeafSpec &def, std::string_view text, std::string &canonical, std::string &reason)
{
    std::string range = "must be a number from " + std::to_string(def.min) + " to " + std::to_string(def.max);
    // A range of one value is worded as that value: CreateMode, from 2 to 2, gives "must be 2".
    if (def.min == def.max) {
        range = "must be " + std::to_string(def.min);
    }
    // The upper limit goes to parseDecimal and the lower one is checked after it. For Time, 1 to
    // 604800, "0" parses but is then refused as below the minimum.
    std::optional<uint64_t> value = qx::posix::parseDecimal(text, static_cast<uint64_t>(def.max), kMaxNumberDigits);
    if (!value || static_cast<int64_t>(*value) < def.min) {
        reason = range;
        return false;
    }
    canonical = std::to_string(*value);
    return true;
}

// The length is checked first and counts bytes: a ZoneName of 31 passes that test, one of 32 does
// not.
bool textValue(const LeafSpec &def, std::string_view text, std::string &canonical, std::string &reason)
{
    int64_t length = static_cast<int64_t>(text.size());
    if (length < def.min || length > def.max) {
        reason = "must be " + std::to_string(def.min) + " to " + std::to_string(def.max) + " characters long";
        return false;
    }
    for (char c : text) {
        // Bytes from 0x80 up fail whether char is signed or not: they are either negative, so not
        // above the space, or larger than 0x7e.
        bool allowed = def.charset.empty() ? (c > ' ' && c < 0x7f) : def.charset.find(c) != std::string_view::npos;
        if (!allowed) {
            reason = def.charset.empty() ? "must be printable ASCII without spaces"
                                         : "may hold only the characters \"" + std::string(def.charset) + "\"";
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
    for (const LeafSpec &def : leaves) {
        if (def.name == name) {
            return &def;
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
    // Built by the first caller, once even with several threads, and not changed afterwards, so
    // pointers from the lookups below stay valid.
    static const std::vector<TableSpec> tables = buildTables();
    return tables;
}

const TableSpec &tableSpec(TableId id)
{
    // A new TableId needs its table at the same position in buildTables. The assert catches a
    // mismatch, but not in builds with NDEBUG.
    const TableSpec &def = allTables()[static_cast<size_t>(id)];
    assert(def.id == id && "buildTables lists the tables in the order of TableId");
    return def;
}

// Both names are needed, as Ifmgr and SecurityZone each have a table called Interfaces.
const TableSpec *findTable(std::string_view module, std::string_view table)
{
    for (const TableSpec &def : allTables()) {
        if (def.module == module && def.table == table) {
            return &def;
        }
    }
    return nullptr;
}

// The path must be complete with its row: "DDR/DDRAutodial/Autodial" is found, "DDR/DDRAutodial"
// gives null.
const TableSpec *findTableByPath(std::string_view path)
{
    for (const TableSpec &def : allTables()) {
        if (def.path() == path) {
            return &def;
        }
    }
    return nullptr;
}

bool isKnownModule(std::string_view module)
{
    const auto &tables = allTables();
    return std::any_of(tables.begin(), tables.end(), [&](const TableSpec &def) { return def.module == module; });
}

bool isKnownZone(std::string_view zone)
{
    return std::find(kNownZones.begin(), kNownZones.end(), zone) != kNownZones.end();
}

bool canonicalValue(const LeafSpec &def, std::string_view text, std::string &canonical, std::string &reason)
{
    switch (def.kind) {
    case ValueKind::Number: return numberValue(def, text, canonical, reason);
    case ValueKind::Boolean:
        // Matched exactly, so "1" or "TRUE" is refused.
        if (text != "true" && text != "false") {
            reason = "must be \"true\" or \"false\"";
            return false;
        }
        canonical = std::string(text);
        return true;
    case ValueKind::Text: return textValue(def, text, canonical, reason);
    }
    return false;
}

bool isCellularName(std::string_view name)
{
    // substr shortens to what there is, so a name under 8 characters compares unequal instead of
    // throwing.
    return name.substr(0, 8) == "Cellular";
}

bool isChannelName(std::string_view name)
{
    return name.substr(0, 11) == "Eth-channel";
}

uint64_t storedNumber(std::string_view canonical)
{
    return qx::posix::parseDecimal(canonical, std::numeric_limits<int64_t>::max()).value_or(0);
}

std::string channelNameOf(std::string_view cellularIfName, uint32_t channelNum)
{
    // Cuts the 8 letters of "Cellular" and keeps the rest: "Cellular1/0/0" with channel 3 gives
    // "Eth-channel1/0/0:3". The name must have at least 8 characters, as substr throws when it
    // starts beyond the end.
    return "Eth-channel" + std::string(cellularIfName.substr(8)) + ":" + std::to_string(channelNum);
}

} // namespace qx::sim
