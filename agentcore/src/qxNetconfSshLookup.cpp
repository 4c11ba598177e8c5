/*
 * Builds the request for one interface's index and reads that index out of the parsed reply. The
 * reader walks from data through top, Ifmgr and Interfaces, then takes the first row that fits the
 * name. A problem text tells an unreadable index from an interface that was not found, as both
 * give 0.
 */
#include "qxNetconfSshLookup.h"

#include <algorithm>
#include <cstdlib>

namespace qx::agent {
namespace {

using netconf::xmlEscape;

constexpr std::string_view tablePath[] = {"Ifmgr", "Interfaces"};
constexpr std::string_view rowName = "Interface";

bool readIfIndex(const std::string &text, uint32_t &ifIndex)
{
    // Ten digits are enough for UINT32_MAX (4294967295) and cannot overflow strtoull, which would
    // also accept signs and leading spaces. 9999999999 passes here and is refused by the range
    // test below.
    if (text.empty() || text.size() > 10 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (value > UINT32_MAX) {
        return false;
    }
    ifIndex = static_cast<uint32_t>(value);
    return true;
}

} // namespace

std::string interfaceLookupRequest(std::string_view messageId, std::string_view dataNamespace, std::string_view ifName)
{
    // In a subtree filter the empty IfIndex selects what to return, while Name with text limits
    // the rows to that name.
    return "<rpc message-id='" + xmlEscape(messageId) + "' xmlns='" + std::string(netconf::baseNamespace) +
           "'><get><filter type='subtree'><top xmlns='" + xmlEscape(dataNamespace) +
           "'><Ifmgr><Interfaces><Interface><IfIndex/><Name>" + xmlEscape(ifName) +
           "</Name></Interface></Interfaces></Ifmgr></top></filter></get></rpc>";
}

LookupAnswer interfaceIndexFromReply(const netconf::RpcReply &reply, std::string_view dataNamespace,
                                     std::string_view ifName)
{
    LookupAnswer answer;
    const xmlNode *node = netconf::childElement(reply.data, "top", dataNamespace);
    for (std::string_view step : tablePath) {
        node = netconf::childElement(node, step, dataNamespace);
    }
    if (node == nullptr) {
        return answer; // an empty data element: no such interface
    }
    for (const xmlNode *row = node->children; row != nullptr; row = row->next) {
        if (!netconf::isElement(row, rowName, dataNamespace)) {
            continue;
        }
        const xmlNode *name = netconf::childElement(row, "Name", dataNamespace);
        // A row without a Name is accepted, as the request asked for this one name.
        if (name != nullptr && netconf::trimmedText(name) != ifName) {
            continue;
        }
        const xmlNode *index = netconf::childElement(row, "IfIndex", dataNamespace);
        std::string text = index == nullptr ? std::string() : netconf::trimmedText(index);
        if (!readIfIndex(text, answer.ifIndex)) {
            answer.ifIndex = 0;
            answer.problem =
                index == nullptr ? "the interface row has no IfIndex" : "IfIndex '" + text + "' is not a number";
        }
        // The first fitting row decides, even when its index is unreadable.
        return answer;
    }
    return answer;
}

} // namespace qx::agent
