// What a NETCONF server of the router answers itself, from its module
// catalogue (ietf-netconf-monitoring, RFC 6022): get-schema, and the
// netconf-state schema list of a get; every other rpc goes to the router.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "qxComwareSim/ModuleCatalog.h"

namespace qx::sim {

// The router's reply text to a whole rpc (Router::handleRpc).
using RouterAnswer = std::function<std::string(std::string_view rpcXml)>;

// The reply to one rpc:
// - get-schema: the module's text (identifier; version optional, the one
//   there is when absent; format yang), invalid-value for a module the
//   catalogue does not hold;
// - get filtered on netconf-state alone: its schemas list, narrowed by the
//   filter, without asking the router;
// - get without a filter, or one that names netconf-state beside the
//   router's tables: the router's data with netconf-state added;
// - anything else: the router's reply.
std::string answerServedRpc(std::string_view rpcXml, const ModuleCatalog &catalog, const RouterAnswer &router);

} // namespace qx::sim
