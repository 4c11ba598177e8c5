/*
 * Answers the monitoring part of an rpc from the module catalogue and leaves the rest to the
 * router callback it is given. answerServedRpc opens the rpc, handles operations of the monitoring
 * namespace itself and sends a get through answerGet. There the subtree filter decides who
 * answers: the router alone, the catalogue alone, or the router with the netconf-state element
 * spliced into its reply. The splice works on text, so it depends on how dataReply ends a reply.
 */
#include "qxComwareSim/Monitoring.h"

#include <vector>

#include "MonitoringReplies.h"
#include "Refusal.h"
#include "RpcEnvelope.h"
#include "RpcReply.h"

namespace qx::sim {
namespace {

// Compared byte for byte with the tail of a reply. If dataReply spelled these endings differently,
// withState would return the reply without the state.
constexpr std::string_view kEmptyData = "<data/>";
constexpr std::string_view kDataEnd = "</data>";
constexpr std::string_view kReplyEnd = "</rpc-reply>";

// The get's subtree filter (a filter without type is one); null for none or
// another kind.
xmlNode *subtreeFilter(xmlNode *get)
{
    for (xmlNode *child = get->children; child != nullptr; child = child->next) {
        if (netconf::isElement(child, "filter", netconf::kBaseNamespace)) {
            std::string type;
            bool typed = netconf::attributeValue(child, "type", type);
            // Only the first filter element is judged. Another type, such as xpath, gives null
            // just as a missing filter does, and answerGet has to tell the two apart.
            return !typed || type == "subtree" ? child : nullptr;
        }
    }
    return nullptr;
}

// Collects every match, not just the first, because answerGet has to remove all of them before the
// router sees the filter.
std::vector<xmlNode *> netconfStateFilters(xmlNode *filter)
{
    std::vector<xmlNode *> found;
    for (xmlNode *child = filter->children; child != nullptr; child = child->next) {
        if (netconf::isElement(child, "netconf-state", kMonitoringNamespace)) {
            found.push_back(child);
        }
    }
    return found;
}

bool hasOtherElements(const xmlNode *filter)
{
    for (const xmlNode *child = filter->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && !netconf::isElement(child, "netconf-state", kMonitoringNamespace)) {
            return true;
        }
    }
    return false;
}

// The router's data reply with State added inside its data element; any
// other reply (an rpc-error) as it is. The reply is dataReply's text.
std::string withState(std::string reply, const std::string &state)
{
    // Wraps around for a reply shorter than the closing tag. The size test below stands before the
    // first use of end, so the order of its conditions matters.
    size_t end = reply.size() - kReplyEnd.size();
    if (state.empty() || reply.size() < kReplyEnd.size() + kEmptyData.size() ||
        reply.compare(end, kReplyEnd.size(), kReplyEnd) != 0) {
        return reply;
    }
    // An empty data element has no inside, so it is replaced by an open and close pair around the
    // state. A filled one takes the state after its tables.
    if (reply.compare(end - kEmptyData.size(), kEmptyData.size(), kEmptyData) == 0) {
        reply.replace(end - kEmptyData.size(), kEmptyData.size(), "<data>" + state + std::string(kDataEnd));
    } else if (reply.compare(end - kDataEnd.size(), kDataEnd.size(), kDataEnd) == 0) {
        reply.insert(end - kDataEnd.size(), state);
    }
    return reply;
}

// The rpc as a document again, for the router.
std::string serialized(xmlDoc *doc)
{
    xmlChar *text = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &text, &size, "UTF-8");
    std::string rpc = text == nullptr ? std::string() : std::string(reinterpret_cast<const char *>(text), size);
    xmlFree(text);
    return rpc;
}

std::string answerGet(std::string_view rpcXml, RpcCall &call, const ModuleCatalog &catalog, const RouterAnswer &router)
{
    xmlNode *get = xmlDocGetRootElement(call.doc.get())->children;
    while (get->type != XML_ELEMENT_NODE) {
        get = get->next;
    }
    xmlNode *filter = subtreeFilter(get);
    if (filter == nullptr) {
        // Only a get without any filter asks for the whole state; with a filter of another type
        // the router's reply stays as it is.
        bool filtered = netconf::childElement(get, "filter", netconf::kBaseNamespace) != nullptr;
        std::string reply = router(rpcXml);
        return filtered ? reply : withState(std::move(reply), netconfState(catalog, nullptr));
    }
    std::vector<xmlNode *> stateFilters = netconfStateFilters(filter);
    if (stateFilters.empty()) {
        return router(rpcXml);
    }
    // One container in the reply: a second netconf-state filter element adds nothing.
    std::string state = netconfState(catalog, stateFilters.front());
    if (!hasOtherElements(filter)) {
        return dataReply(call, state.empty() ? std::string(kEmptyData) : "<data>" + state + "</data>");
    }
    // The router gets the rest of the filter, which names its own tables.
    for (xmlNode *stateFilter : stateFilters) {
        // A node has to leave the tree before it is freed, or the document would free it again.
        // The pointers in stateFilters dangle afterwards, so state must be computed before this
        // loop.
        xmlUnlinkNode(stateFilter);
        xmlFreeNode(stateFilter);
    }
    return withState(router(serialized(call.doc.get())), state);
}

} // namespace

std::string answerServedRpc(std::string_view rpcXml, const ModuleCatalog &catalog, const RouterAnswer &router)
{
    RpcCall call;
    if (!openRpc(rpcXml, call, kMonitoringNamespace).ok()) {
        return router(rpcXml); // refused as the router refuses it
    }
    std::string_view operation = netconf::localName(call.operation);
    if (netconf::namespaceOf(call.operation) == kMonitoringNamespace) {
        if (operation != "get-schema") {
            return errorReply(call,
                              refuse(ErrorTag::OperationNotSupported, kProtocolLayer, "/rpc/" + std::string(operation),
                                     "of ietf-netconf-monitoring the server serves get-schema only"));
        }
        std::string data;
        Result result = schemaData(call.operation, catalog, data);
        return result.ok() ? dataReply(call, data) : errorReply(call, result);
    }
    if (operation == "get") {
        return answerGet(rpcXml, call, catalog, router);
    }
    return router(rpcXml);
}

} // namespace qx::sim
