/*
 * Keeps the configuration in ordered tables of text values and ties rows in different tables
 * together through interface indexes and names. A model starts with an empty table for each known
 * table, bootModel fills in the interfaces, and later additions take indexes from a counter that
 * moves forward. Removing an interface also sweeps out the rows that refer to it. The consistency
 * check runs from single rows to references to cellular channels, and its later stages rely on
 * what the earlier ones established.
 */
#include "Model.h"

#include <algorithm>
#include <set>

namespace qx::sim {
namespace {

bool isDigits(const std::string &text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// With canonical numbers a longer one is larger, so "2" sorts before "10" by length alone, and
// "10" before "12" by plain text comparison. Nothing is converted, so no number is too big to
// compare.
int compareKeyPart(const std::string &a, const std::string &b)
{
    if (isDigits(a) && isDigits(b) && a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1; // canonical numbers have no leading zeros
    }
    return a.compare(b);
}

// Ethernet ports every boot variant has, ahead of the cellular interface.
constexpr std::string_view kBootEthernetPorts[] = {"GigabitEthernet1/0/0", "GigabitEthernet1/0/1"};

// Searches upwards from the given index and treats 0 as 1, because 0 is what ifIndexOf returns for
// a missing interface. With 5 and 6 taken, a search from 5 gives 7.
uint32_t lowestFreeIndex(const Table &interfaces, uint32_t from)
{
    uint32_t index = from == 0 ? 1 : from;
    while (interfaces.count({std::to_string(index)}) != 0) {
        index++;
    }
    return index;
}

Row interfaceRowOf(uint32_t ifIndex, const std::string &name)
{
    return {{"IfIndex", std::to_string(ifIndex)}, {"Name", name}, {"AdminStatus", "1"}};
}

// Which leaves count as references comes from the schema, so a new table takes part in interface
// removal once its leaves carry a ref. Comparing text is enough because stored values are
// canonical.
bool refersTo(const TableSpec &def, const Row &row, const std::string &ifIndex, const std::string &name)
{
    for (const LeafSpec &leaf : def.leaves) {
        auto value = row.find(std::string(leaf.name));
        if (value == row.end()) {
            continue;
        }
        if ((leaf.ref == Ref::IfIndex && value->second == ifIndex) ||
            (leaf.ref == Ref::IfName && value->second == name)) {
            return true;
        }
    }
    return false;
}

// An empty reason means the value itself was accepted but is spelled differently from its
// canonical form.
std::string notCanonical(const std::string &leafName, const std::string &value, const std::string &reason)
{
    return leafName + " \"" + value + "\" " + (reason.empty() ? "is not canonical" : reason);
}

// What is wrong with the row, empty when nothing.
std::string rowProblem(const TableSpec &def, const RowKey &key, const Row &row)
{
    for (std::string_view keyLeaf : def.keys) {
        if (row.count(std::string(keyLeaf)) == 0) {
            return "key leaf " + std::string(keyLeaf) + " missing";
        }
    }
    // The key leaves must be known to exist by now, because keyOf puts an empty string in place of
    // a missing one. A mismatch would leave the row filed under a key that lookups by its own
    // leaves do not find.
    if (keyOf(def, row) != key) {
        return "key does not match its leaves";
    }
    for (const auto &[leafName, value] : row) {
        const LeafSpec *leaf = def.leaf(leafName);
        if (leaf == nullptr) {
            return "unknown leaf " + leafName;
        }
        std::string canonical, reason;
        if (!canonicalValue(*leaf, value, canonical, reason) || canonical != value) {
            return notCanonical(leafName, value, reason);
        }
    }
    // A leaf with a fallback has to be stored explicitly, so a row that merely omits it is
    // rejected rather than read as holding the default.
    for (const LeafSpec &leaf : def.leaves) {
        if (!leaf.fallback.empty() && row.count(std::string(leaf.name)) == 0) {
            return std::string(leaf.name) + " missing";
        }
    }
    return {};
}

std::string rowError(const TableSpec &def, const RowKey &key, const Row &row)
{
    std::string problem = rowProblem(def, key, row);
    if (problem.empty()) {
        return {};
    }
    std::string where = def.path() + " row";
    for (const std::string &part : key) {
        where += " " + part;
    }
    return where + ": " + problem;
}

} // namespace

bool RowKeyLess::operator()(const RowKey &a, const RowKey &b) const
{
    for (size_t i = 0; i < a.size() && i < b.size(); i++) {
        int order = compareKeyPart(a[i], b[i]);
        if (order != 0) {
            return order < 0;
        }
    }
    // When all shared parts are equal the shorter key comes first, and two equal keys give false,
    // as std::map needs to recognise a duplicate.
    return a.size() < b.size();
}

// Creating the tables up front matters to the const table(), which uses at() and throws for an
// absent id.
Model::Model()
{
    for (const TableSpec &def : allTables()) {
        tables[def.id];
    }
}

bool Model::operator==(const Model &other) const
{
    // The index counter is part of equality: two models with the same rows differ if their next
    // interface would start from a different index.
    return nextIfIndex == other.nextIfIndex && tables == other.tables;
}

Table &Model::table(TableId id)
{
    return tables[id];
}

const Table &Model::table(TableId id) const
{
    return tables.at(id);
}

uint32_t Model::ifIndexOf(const std::string &name) const
{
    // Names are not keys, so this is a scan of the whole table in index order, and each row must
    // have a Name or at() throws.
    for (const auto &[key, row] : table(TableId::Interfaces)) {
        if (row.at("Name") == name) {
            return static_cast<uint32_t>(storedNumber(key[0]));
        }
    }
    return 0;
}

const Row *Model::interfaceRow(uint32_t ifIndex) const
{
    const Table &interfaces = table(TableId::Interfaces);
    auto found = interfaces.find({std::to_string(ifIndex)});
    return found == interfaces.end() ? nullptr : &found->second;
}

uint32_t Model::addInterface(const std::string &name)
{
    Table &interfaces = table(TableId::Interfaces);
    uint32_t ifIndex = lowestFreeIndex(interfaces, nextIfIndex);
    interfaces[{std::to_string(ifIndex)}] = interfaceRowOf(ifIndex, name);
    // The counter moves past the index just used and removal does not set it back. After 7 is
    // added and removed, the next search starts at 8.
    nextIfIndex = ifIndex + 1;
    return ifIndex;
}

void Model::removeInterface(uint32_t ifIndex)
{
    const Row *row = interfaceRow(ifIndex);
    if (row == nullptr) {
        return;
    }
    // Both values are copied before anything is erased, because row points into the interface
    // table and the sweep below visits that table too.
    std::string index = std::to_string(ifIndex);
    std::string name = row->at("Name");
    for (const TableSpec &def : allTables()) {
        Table &rows = table(def.id);
        for (auto it = rows.begin(); it != rows.end();) {
            // Erasing invalidates the iterator, so the loop continues from the one erase returns.
            it = refersTo(def, it->second, index, name) ? rows.erase(it) : std::next(it);
        }
    }
    table(TableId::Interfaces).erase({index});
}

RowKey keyOf(const TableSpec &def, const Row &row)
{
    RowKey key;
    for (std::string_view keyLeaf : def.keys) {
        auto value = row.find(std::string(keyLeaf));
        key.push_back(value == row.end() ? std::string() : value->second);
    }
    return key;
}

Model bootModel(const BootOptions &boot)
{
    Model model;
    Table &interfaces = model.table(TableId::Interfaces);
    // The cellular interface is placed first so that its configured index is reserved, and the
    // ports fill the gaps around it. With cellularIfIndex 2 the ports get 1 and 3; without a
    // cellular interface they get 1 and 2.
    if (boot.cellularPresent) {
        interfaces[{std::to_string(boot.cellularIfIndex)}] =
            interfaceRowOf(boot.cellularIfIndex, std::string(kCellularName));
    }
    uint32_t index = 1;
    for (std::string_view port : kBootEthernetPorts) {
        index = lowestFreeIndex(interfaces, index);
        interfaces[{std::to_string(index)}] = interfaceRowOf(index, std::string(port));
    }
    // This is a starting point rather than a promise: if the index is already taken, addInterface
    // moves on to the next free one.
    model.nextIfIndex = boot.channelIfIndex;
    return model;
}

// Returns the first problem found as text. It can be given a model from any source, since tables
// are looked up with find before the throwing table() is used.
std::string consistencyError(const Model &model)
{
    if (model.nextIfIndex == 0) {
        return "nextIfIndex must not be 0";
    }
    std::set<std::string> names;
    for (const TableSpec &def : allTables()) {
        auto found = model.tables.find(def.id);
        if (found == model.tables.end()) {
            return def.path() + " missing";
        }
        for (const auto &[key, row] : found->second) {
            std::string error = rowError(def, key, row);
            if (!error.empty()) {
                return error;
            }
        }
    }
    for (const auto &[key, row] : model.table(TableId::Interfaces)) {
        if (row.count("Name") == 0) {
            return "interface " + key[0] + " without a Name";
        }
        // The set filled here is also what name references and channel interfaces are checked
        // against further down, so it must be complete before those loops start.
        if (!names.insert(row.at("Name")).second) {
            return "interface name " + row.at("Name") + " used twice";
        }
    }
    std::set<std::string> zoned;
    for (const TableSpec &def : allTables()) {
        for (const auto &[key, row] : model.table(def.id)) {
            for (const LeafSpec &leaf : def.leaves) {
                auto value = row.find(std::string(leaf.name));
                if (value == row.end()) {
                    continue;
                }
                bool resolves = true;
                switch (leaf.ref) {
                case Ref::None: break;
                case Ref::IfIndex:
                    // The conversion to a number relies on the row pass above, which has already
                    // rejected values that are not canonical.
                    resolves = model.interfaceRow(static_cast<uint32_t>(storedNumber(value->second))) != nullptr;
                    break;
                case Ref::IfName: resolves = names.count(value->second) != 0; break;
                case Ref::Zone: resolves = isKnownZone(value->second); break;
                }
                if (!resolves) {
                    return def.path() + ": " + std::string(leaf.name) + " " + value->second + " names nothing";
                }
            }
            // The insert fails on the second membership row with the same IfIndex, whichever zone
            // that row names.
            if (def.id == TableId::ZoneMember && !zoned.insert(row.at("IfIndex")).second) {
                return "interface " + row.at("IfIndex") + " is in two security zones";
            }
        }
    }
    std::set<std::string> channelsWithRow;
    for (const auto &[key, row] : model.table(TableId::CellularChannel)) {
        // The carrier is used without a null test, so this loop has to stay behind the one that
        // resolves references.
        const Row *carrier = model.interfaceRow(static_cast<uint32_t>(storedNumber(row.at("IfIndex"))));
        if (!isCellularName(carrier->at("Name"))) {
            return "cellular channel on " + carrier->at("Name") + ", which is not a cellular interface";
        }
        std::string channel =
            channelNameOf(carrier->at("Name"), static_cast<uint32_t>(storedNumber(row.at("ChannelNum"))));
        if (names.count(channel) == 0) {
            return "cellular channel row without its interface " + channel;
        }
        channelsWithRow.insert(channel);
    }
    // The loop above went from channel rows to interfaces; this one goes the other way and catches
    // a channel interface that no row accounts for.
    for (const std::string &name : names) {
        if (isChannelName(name) && channelsWithRow.count(name) == 0) {
            return "channel interface " + name + " without its cellular channel row";
        }
    }
    return {};
}

} // namespace qx::sim
