// The interface-index lookup as NETCONF has it: a get with a subtree filter
// on the interface table by name, in the Comware data namespace.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qxNetconf/ReplyReading.h"
#include "qxNetconf/Xml.h"
#include "quorvexComwareChannel.h"

namespace qx::netconfssh {

std::string interfaceLookupRequest(std::string_view messageId, std::string_view dataNamespace, std::string_view ifName);
// The same appended to Request, whose memory the client keeps.
void appendInterfaceLookupRequest(std::string &request, std::string_view messageId, std::string_view dataNamespace,
                                  std::string_view ifName);

// What a reply says of the lookup: an index, no such interface (ifIndex 0,
// cause NONE), or nothing (cause says why: refused, no data, a bad row).
struct LookupAnswer {
    uint32_t ifIndex = 0; // 0: no such interface, when answered
    QX_COMWARE_CALL_CAUSE_E cause = QX_COMWARE_CAUSE_NONE;
    std::string problem; // a bad row: what is wrong with it
    bool answered() const
    {
        return cause == QX_COMWARE_CAUSE_NONE;
    }
};

// What a reply to the lookup is asked: the IfIndex of the row named IfName
// (the texts viewed must outlive the query).
netconf::RowQuery interfaceLookupQuery(std::string_view dataNamespace, std::string_view ifName);

// What a reply read with that query answers. Only a data element without the
// row says the router has none; a reply without data (an ok, warnings alone)
// answers nothing, and an rpc-error refuses.
LookupAnswer interfaceIndexFromReply(const netconf::RpcReply &reply);

} // namespace qx::netconfssh
