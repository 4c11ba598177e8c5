// The router's rpc-reply texts (qxNetconf/ReplyText.h): each returns the rpc's
// message-id and its other attributes unchanged.
#pragma once

#include <string>

#include "RpcEnvelope.h"
#include "qxComwareSim/NetconfErrors.h"

namespace qx::sim {

// An rpc without a readable message-id is answered without one.
std::string okReply(const RpcCall &call);
std::string errorReply(const RpcCall &call, const Result &result);
// Data is the whole data element.
std::string dataReply(const RpcCall &call, const std::string &data);

} // namespace qx::sim
