// The rpc-reply texts a NETCONF server sends back, byte for byte the same
// from the simulated router and from its server's own answers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "qxNetconf/Result.h"

namespace qx::netconf {

// MessageId nullopt: the reply carries no message-id attribute.
std::string okReply(std::optional<std::string_view> messageId);
// One rpc-error of severity error; a Result without an error reads as operation-failed.
std::string errorReply(std::optional<std::string_view> messageId, const Result &result);
// Data is the whole data element.
std::string dataReply(std::optional<std::string_view> messageId, std::string_view data);

} // namespace qx::netconf
