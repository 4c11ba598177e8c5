// The answer to a get: the rows of the one table a subtree filter names
// (top/MODULE/TABLE[/ROW[/leaves]]), in the data namespace as the schema
// names the tables. A filter that names no single table of the schema but the
// interface table is answered as interfaceTableData answers it (RpcReply.h),
// which keeps the lookups' answers as they always were.
#pragma once

#include <string>
#include <string_view>

#include <libxml/tree.h>

#include "Model.h"
#include "RpcReply.h"
#include "qxComwareSim/NetconfErrors.h"

namespace qx::sim {

// Below ROW, a leaf with text matches rows by content and an empty leaf
// selects what each row shows (none: every leaf); a filter that stops at
// TABLE takes every row whole, and a ROW element that is not the table's
// selects nothing.
Result getData(const xmlNode *get, const Model &model, std::string_view dataNamespace, const LookupFilter &found,
               std::string &data);

} // namespace qx::sim
