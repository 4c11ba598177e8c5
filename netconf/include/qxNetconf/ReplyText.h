// The rpc-reply texts a NETCONF server sends back, byte for byte the same
// from the simulated router and from its server's own answers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <libxml/tree.h>

#include "qxNetconf/Result.h"

namespace qx::netconf {

// MessageId nullopt: the reply carries no message-id attribute. RpcAttributes
// is the rpc's other attributes as the reply returns them (RFC 6241 4.1),
// written out whole: " a='1' xmlns:ex='urn:ex' ex:b='2'".
std::string okReply(std::optional<std::string_view> messageId, std::string_view rpcAttributes = {});
// One rpc-error of severity error; a Result without an error reads as operation-failed.
std::string errorReply(std::optional<std::string_view> messageId, const Result &result,
                       std::string_view rpcAttributes = {});
// Data is the whole data element.
std::string dataReply(std::optional<std::string_view> messageId, std::string_view data,
                      std::string_view rpcAttributes = {});

// The RpcAttributes above for the rpc element Rpc: its attributes but the
// message-id (no namespace), each namespaced one with the declaration of its
// prefix (once per prefix).
std::string otherRpcAttributes(const xmlNode *rpc);

} // namespace qx::netconf
