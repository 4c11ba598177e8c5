/*
 * Builds the get that asks a router for one interface's index by name, and turns the reply into an
 * index or a cause. The request and the row query describe the same place, Interface rows under
 * top/Ifmgr/Interfaces keyed by Name, so a change to one needs the same change in the other. The
 * query is applied while the reply is read; interfaceIndexFromReply() then works from the row that
 * was found.
 */
#include "qxNetconfSshLookup.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "qxPosix/Decimal.h"

namespace qx::netconfssh {
namespace {

constexpr std::string_view kTablePath[] = {"top", "Ifmgr", "Interfaces"};
constexpr std::string_view kRowName = "Interface";
constexpr size_t kMaxIfIndexDigits = 10; // a uint32_t, leading zeros counted

// An interface index is from 1: 0 is how an answer says "no such interface".
bool readIfIndex(const std::string &text, uint32_t &ifIndex)
{
    std::optional<uint64_t> value = posix::parseDecimal(text, UINT32_MAX, kMaxIfIndexDigits);
    if (!value) {
        return false;
    }
    if (*value == 0) {
        return false;
    }
    ifIndex = static_cast<uint32_t>(*value);
    return true;
}

} // namespace

std::string interfaceLookupRequest(std::string_view messageId, std::string_view dataNamespace, std::string_view ifName)
{
    std::string request;
    appendInterfaceLookupRequest(request, messageId, dataNamespace, ifName);
    return request;
}

void appendInterfaceLookupRequest(std::string &request, std::string_view messageId, std::string_view dataNamespace,
                                  std::string_view ifName)
{
    request += "<rpc message-id='";
    netconf::appendXmlEscaped(request, messageId);
    request += "' xmlns='";
    request += netconf::kBaseNamespace;
    request += "'><get><filter type='subtree'><top xmlns='";
    netconf::appendXmlEscaped(request, dataNamespace);
    // In a subtree filter the empty IfIndex asks for that leaf, while Name with text in it selects
    // the matching row.
    request += "'><Ifmgr><Interfaces><Interface><IfIndex/><Name>";
    netconf::appendXmlEscaped(request, ifName);
    request += "</Name></Interface></Interfaces></Ifmgr></top></filter></get></rpc>";
}

netconf::RowQuery interfaceLookupQuery(std::string_view dataNamespace, std::string_view ifName)
{
    netconf::RowQuery query;
    query.ns = dataNamespace;
    query.path = kTablePath;
    query.pathLength = std::size(kTablePath);
    query.row = kRowName;
    query.key = "Name";
    query.keyValue = ifName;
    query.leaf = "IfIndex";
    return query;
}

LookupAnswer interfaceIndexFromReply(const netconf::RpcReply &reply)
{
    LookupAnswer answer;
    if (reply.kind == netconf::ReplyKind::Unreadable) {
        answer.cause = QX_COMWARE_CAUSE_UNREADABLE;
        return answer;
    }
    const auto &errors = reply.errors;
    // Has to come before the data check, or a refusal that carries no data would be reported as
    // NO_DATA.
    if (std::any_of(errors.begin(), errors.end(), [](const netconf::RpcError &error) { return !error.isWarning(); })) {
        answer.cause = QX_COMWARE_CAUSE_REFUSED;
        return answer;
    }
    if (!reply.hasData) {
        answer.cause = QX_COMWARE_CAUSE_NO_DATA;
        return answer;
    }
    // Reached only when the reply had data, so a missing row is a real answer: the cause stays
    // unset.
    if (!reply.row.rowFound) {
        return answer; // an empty data element, or no row of that name: no such interface
    }
    // A missing leaf becomes empty text, which readIfIndex() is relied on to refuse; the message
    // below then tells the two apart.
    const std::string text = reply.row.leaf.value_or(std::string());
    if (!readIfIndex(text, answer.ifIndex)) {
        answer.ifIndex = 0;
        answer.cause = QX_COMWARE_CAUSE_BAD_ROW;
        answer.problem = !reply.row.leaf ? "the interface row has no IfIndex"
                                         : "IfIndex '" + text + "' is not a number from 1 to 4294967295";
    }
    return answer;
}

} // namespace qx::netconfssh
