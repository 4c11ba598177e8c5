// The router's configuration as tables of rows, keyed as each table's key
// leaves say, plus the device rules that tie tables to interfaces.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Schema.h"
#include "qxComwareSim/Options.h"

namespace qx::sim {

// Key leaf values in key order. Numbers compare as numbers, so rows list as
// 2, 10 rather than 10, 2.
using RowKey = std::vector<std::string>;
struct RowKeyLess {
    bool operator()(const RowKey &a, const RowKey &b) const;
};
using Row = std::map<std::string, std::string>; // leaf -> canonical value, key leaves included
using Table = std::map<RowKey, Row, RowKeyLess>;

struct Model {
    std::map<TableId, Table> tables; // every TableId present, empty or not
    uint32_t nextIfIndex = 1;        // where the search for a fresh ifIndex starts

    Model();
    bool operator==(const Model &other) const;

    Table &table(TableId id);
    const Table &table(TableId id) const;

    uint32_t ifIndexOf(const std::string &name) const; // 0 when missing
    const Row *interfaceRow(uint32_t ifIndex) const;

    // A new interface with the next free ifIndex, administratively up.
    uint32_t addInterface(const std::string &name);
    // Removes the interface and every row that names it, by index or by name.
    void removeInterface(uint32_t ifIndex);
};

RowKey keyOf(const TableSpec &def, const Row &row);

Model bootModel(const BootOptions &boot);

// Empty when Model holds together: valid values, keys, resolved references,
// a channel interface for each cellular channel row and none without one, at
// most one zone per interface.
std::string consistencyError(const Model &model);

} // namespace qx::sim
