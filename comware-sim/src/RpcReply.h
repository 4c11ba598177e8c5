// The router's rpc-reply texts (qxNetconf/ReplyText.h), and the answer to a
// get of the interface table.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <libxml/tree.h>

#include "Model.h"
#include "qxComwareSim/NetconfErrors.h"
#include "qxNetconf/ReplyText.h"

namespace qx::sim {

// An rpc without a readable message-id is answered without one.
inline std::optional<std::string_view> replyMessageId(const std::string &messageId)
{
    return messageId.empty() ? std::nullopt : std::optional<std::string_view>(messageId);
}

inline std::string okReply(const std::string &messageId)
{
    return netconf::okReply(replyMessageId(messageId));
}

inline std::string errorReply(const std::string &messageId, const Result &result)
{
    return netconf::errorReply(replyMessageId(messageId), result);
}

inline std::string dataReply(const std::string &messageId, const std::string &data)
{
    return netconf::dataReply(replyMessageId(messageId), data);
}

// Says whether a lookup of the named interface finds it (faults may say no).
using LookupFilter = std::function<bool(const std::string &ifName)>;

// The data element answering a get: the interface table in the data
// namespace, narrowed by a subtree filter on Ifmgr/Interfaces/Interface
// (content match on IfIndex, Name, AdminStatus; empty leaves select).
Result interfaceTableData(const xmlNode *get, const Model &model, std::string_view dataNamespace,
                          const LookupFilter &found, std::string &data);

} // namespace qx::sim
