// The rpc around every request: one well-formed document, one rpc element in
// the NETCONF base namespace with a message-id, one operation inside.
#pragma once

#include <string>
#include <string_view>

#include "qxNetconf/Xml.h"
#include "qxComwareSim/NetconfErrors.h"

namespace qx::sim {

// Larger requests are refused with too-big; the module's requests stay below 4096.
inline constexpr size_t kMaxRequestSize = 1 << 20;
// How much of a too-big request is read for its message-id: its opening tag
// only, which no client makes longer.
inline constexpr size_t kMaxOpeningTagScan = size_t{64} << 10;

struct RpcCall {
    netconf::XmlDocPtr doc;
    std::string messageId;              // empty when the rpc had none usable
    std::string otherAttributes;        // the rpc's other attributes, written out for the rpc-reply
    const xmlNode *operation = nullptr; // the element inside rpc
};

// Attributes of rpc besides message-id are taken and returned on the reply
// (RFC 6241 4.1). A too-big request is not parsed: its message-id is read
// from its opening tag. ServerNamespace: the namespace of a server's own
// operations, which pass besides those of the base namespace (empty: none).
Result openRpc(std::string_view text, RpcCall &call, std::string_view serverNamespace = {});

// The operation's parameter elements (target, source, config, ...) take no
// attribute: unknown-attribute at Path.
Result checkNoAttributes(const xmlNode *node, const std::string &path);

} // namespace qx::sim
