// A checked edit-config body: the rows to write or drop, each with its
// effective edit operation, in document order.
#pragma once

#include <string>
#include <vector>

#include "Model.h"
#include "Schema.h"
#include "qxComwareSim/Options.h"

namespace qx::sim {

struct LeafEdit {
    const LeafSpec *def = nullptr;
    EditOp op = EditOp::Merge;
    std::string value; // canonical; empty only under delete / remove
    std::string path;
};

struct RowEdit {
    const TableSpec *table = nullptr;
    EditOp op = EditOp::Merge;
    std::string path;
    Row keys;                     // the key leaves
    std::vector<LeafEdit> leaves; // the other leaves, in document order
};

struct EditPlan {
    std::vector<RowEdit> rows;

    // True when a row of the plan is in Name: a module ("DDR"), a table
    // ("DDR/DDRDialNumber") or a table's full path.
    bool touches(const std::string &name) const;
};

} // namespace qx::sim
