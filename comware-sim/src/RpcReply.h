// rpc-reply texts a NETCONF server sends back, and the answer to a get of the
// interface table.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <libxml/tree.h>

#include "Model.h"
#include "qxComwareSim/NetconfErrors.h"

namespace qx::sim {

// MessageId empty: the reply carries none (the rpc had none readable).
std::string okReply(const std::string &messageId);
std::string errorReply(const std::string &messageId, const Result &result);
std::string dataReply(const std::string &messageId, const std::string &data);

// Says whether a lookup of the named interface finds it (faults may say no).
using LookupFilter = std::function<bool(const std::string &ifName)>;

// The data element answering a get: the interface table in the data
// namespace, narrowed by a subtree filter on Ifmgr/Interfaces/Interface
// (content match on IfIndex, Name, AdminStatus; empty leaves select).
Result interfaceTableData(const xmlNode *get, const Model &model, std::string_view dataNamespace,
                          const LookupFilter &found, std::string &data);

} // namespace qx::sim
