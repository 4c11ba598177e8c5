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

struct RpcCall {
    netconf::XmlDocPtr doc;
    std::string messageId;              // empty when the rpc had none usable
    const xmlNode *operation = nullptr; // the element inside rpc
};

// ServerNamespace: the namespace of a server's own operations, which pass
// besides those of the base namespace (empty: none).
Result openRpc(std::string_view text, RpcCall &call, std::string_view serverNamespace = {});

} // namespace qx::sim
