// One of the router's tables read over NETCONF: the get's subtree filter on
// a table path ("DDR/DDRCircularEnable/CircularEnable") and the rows of the
// router's reply, each row's leaves by name.
#pragma once

#include <string>
#include <string_view>

#include "Device.h"

namespace qx::cli {

// MODULE/TABLE/ROW, the steps of a table path.
struct TablePath {
    std::string module;
    std::string table;
    std::string row;
};

// False unless Text has exactly three non-empty steps.
bool parseTablePath(std::string_view text, TablePath &path);

// The content of the get's filter element: top in the data namespace, down
// to the row element, which takes every row whole.
std::string tableFilter(const TablePath &path, std::string_view dataNamespace);

// The rows of the table in an rpc-reply's data element: every ROW element
// below top/MODULE/TABLE (top in the data namespace), its element children's
// trimmed text by their names. An empty data element is a table without
// rows; a reply that does not parse or holds no data is not read.
TableRead tableFromReply(std::string_view replyText, const TablePath &path, std::string_view dataNamespace);

} // namespace qx::cli
