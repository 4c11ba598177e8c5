// The configuration tables the router knows: their paths, key leaves, leaf
// types and what each leaf refers to. One table of constants; the parser, the
// edit engine and the state file all read it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qx::sim {

enum class TableId {
    Interfaces,      // Ifmgr/Interfaces/Interface: rows made by the device
    CellularChannel, // Ifmgr/CellularChannel/Interface: channels of cellular interfaces
    DhcpClient,      // DHCPC/DHCPAlloc/Alloc
    DdrCircular,     // DDR/DDRCircularEnable/CircularEnable
    DdrDialerGroup,  // DDR/IfDiaGroup/DiaGroup
    DdrGroupRule,    // DDR/DiaGroupRule/GroupRule
    DdrDialNumber,   // DDR/DDRDialNumber/DialNumber
    DdrAutodial,     // DDR/DDRAutodial/Autodial
    ZoneMember,      // SecurityZone/Interfaces/Interface
    ManageProtocols, // SecurityZone/ServiceManageProtocols/ServiceManageProtocol
};

enum class ValueKind { Number, Boolean, Text };

// What a leaf's value names; the edit engine checks it resolves, and removing
// an interface removes every row that refers to it.
enum class Ref { None, IfIndex, IfName, Zone };

struct LeafSpec {
    std::string_view name;
    ValueKind kind = ValueKind::Number;
    int64_t min = 0;          // number: smallest value; text: shortest length
    int64_t max = 0;          // number: largest value; text: longest length
    std::string_view charset; // text: the characters allowed (empty: printable ASCII but space)
    Ref ref = Ref::None;
    bool writable = true;      // false: state the device reports, refused in edit-config
    std::string_view fallback; // value a row always has when the request leaves it out
};

struct TableSpec {
    TableId id;
    std::string_view module; // "DDR"
    std::string_view table;  // "DDRDialNumber"
    std::string_view row;    // "DialNumber"
    std::vector<std::string_view> keys;
    std::vector<LeafSpec> leaves; // keys first, in key order
    bool deviceOwnsRows = false;  // rows appear and vanish with the device's interfaces

    std::string path() const; // "DDR/DDRDialNumber/DialNumber"
    const LeafSpec *leaf(std::string_view name) const;
    bool isKey(std::string_view name) const;
};

const std::vector<TableSpec> &allTables();
const TableSpec &tableSpec(TableId id);
const TableSpec *findTable(std::string_view module, std::string_view table);
const TableSpec *findTableByPath(std::string_view path);
bool isKnownModule(std::string_view module);

// Security zones the device has from boot.
bool isKnownZone(std::string_view zone);

// Checks Text against Def and gives its canonical form ("007" -> "7").
// On failure returns false with the reason ("must be a number from 1 to 2").
bool canonicalValue(const LeafSpec &def, std::string_view text, std::string &canonical, std::string &reason);

// A Number leaf's stored value (canonical, checked by canonicalValue on its
// way in: digits, at most the leaf's max) as a number; 0 for any other text.
uint64_t storedNumber(std::string_view canonical);

// Interface names and kinds.
inline constexpr std::string_view kCellularName = "Cellular1/0/0";
bool isCellularName(std::string_view name);
bool isChannelName(std::string_view name);
// "Cellular1/0/0" + 0 -> "Eth-channel1/0/0:0".
std::string channelNameOf(std::string_view cellularIfName, uint32_t channelNum);

} // namespace qx::sim
