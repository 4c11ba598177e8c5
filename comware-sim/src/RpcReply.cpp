/*
 * Writes the rpc-reply texts for a call by handing its message-id and other attributes to the
 * netconf writers of the same names.
 */
#include "RpcReply.h"

#include <optional>
#include <string_view>

#include "qxNetconf/ReplyText.h"

namespace qx::sim {
namespace {

std::optional<std::string_view> replyMessageId(const RpcCall &call)
{
    // An empty id means none was usable, so it is passed as nullopt and not as an empty string.
    return call.messageId.empty() ? std::nullopt : std::optional<std::string_view>(call.messageId);
}

} // namespace

std::string okReply(const RpcCall &call)
{
    return netconf::okReply(replyMessageId(call), call.otherAttributes);
}

std::string errorReply(const RpcCall &call, const Result &result)
{
    return netconf::errorReply(replyMessageId(call), result, call.otherAttributes);
}

std::string dataReply(const RpcCall &call, const std::string &data)
{
    return netconf::dataReply(replyMessageId(call), data, call.otherAttributes);
}

} // namespace qx::sim
