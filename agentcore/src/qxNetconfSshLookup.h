// The interface-index lookup as NETCONF has it: a get with a subtree filter
// on the interface table by name, in the Comware data namespace.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qxNetconf/ReplyReading.h"
#include "qxNetconf/Xml.h"

namespace qx::agent {

std::string interfaceLookupRequest(std::string_view messageId, std::string_view dataNamespace, std::string_view ifName);
// The same appended to Request, whose memory the client keeps.
void appendInterfaceLookupRequest(std::string &request, std::string_view messageId, std::string_view dataNamespace,
                                  std::string_view ifName);

struct LookupAnswer {
    uint32_t ifIndex = 0; // 0: no such interface
    std::string problem;  // set when the data could not be read
};

// What a reply to the lookup is asked: the IfIndex of the row named IfName
// (the texts viewed must outlive the query).
netconf::RowQuery interfaceLookupQuery(std::string_view dataNamespace, std::string_view ifName);

// The IfIndex a reply read with that query gives.
LookupAnswer interfaceIndexFromReply(const netconf::RpcReply &reply);

} // namespace qx::agent
