// A subtree filter (RFC 6241 section 6) read against the router's tables:
// which tables it selects, and of each which rows and leaves.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <libxml/tree.h>

#include "Schema.h"
#include "qxComwareSim/NetconfErrors.h"

namespace qx::sim {

// What one row element of a filter asks of a table's rows.
struct RowFilter {
    bool matchesNothing = false;
    std::map<std::string, std::string> match; // content-match leaves, canonical values
    bool wholeRow = true;                     // no selection leaf: every leaf of a matching row
    std::set<std::string> select;             // selection leaves
};

// For each table selected, its row filters: a row is answered when one of
// them matches it, with what each matching one selects.
using Selection = std::map<TableId, std::vector<RowFilter>>;

// Every table, every row whole: the answer to an operation without a filter.
Selection everything();

// The filter parameter Filter (at Path, "/rpc/get/filter") into Selection,
// its top element in the namespace Ns. The filter follows the tree
// top/MODULE/TABLE/ROW/leaf: an element that stops early selects all below
// it; one that names nothing of the router (or sits in another namespace)
// selects nothing. Below ROW a leaf with text is a content match (values
// compared in canonical form), an empty leaf a selection; a leaf the table
// does not have is unknown-element. Only subtree filters are taken.
Result readSubtreeFilter(const xmlNode *filter, const std::string &path, std::string_view ns, Selection &selection);

} // namespace qx::sim
