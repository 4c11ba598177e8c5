/*
 * Turns a request's text into an RpcCall by checks that run from the outside in: size, XML, root
 * element and its namespace, attributes, then the one operation and its namespace. The first check
 * that fails ends the walk with a refusal. The call is filled along the way, so a refused one
 * holds what had been read by then, which lets the reply still carry the message-id.
 */
#include "RpcEnvelope.h"

#include <vector>

#include "Refusal.h"
#include "qxNetconf/ReplyReading.h"
#include "qxNetconf/ReplyText.h"

namespace qx::sim {
namespace {

constexpr const char *kMessageId = "message-id";
constexpr std::string_view kOneOperation = "rpc must hold exactly one operation";

Result readAttributes(const xmlNode *rpc, RpcCall &call)
{
    // Both fields are stored before the check, so a refusal for a missing or empty message-id
    // still leaves the other attributes in the call.
    bool hasMessageId = netconf::attributeValue(rpc, kMessageId, call.messageId);
    call.otherAttributes = netconf::otherRpcAttributes(rpc);
    if (!hasMessageId || call.messageId.empty()) {
        return refuseAttribute(ErrorTag::MissingAttribute, kRpcLayer, "/rpc", kMessageId, "rpc needs a message-id");
    }
    return {};
}

} // namespace

Result checkNoAttributes(const xmlNode *node, const std::string &path)
{
    // libxml2 keeps namespace declarations in nsDef rather than properties, so an xmlns does not
    // count as an attribute here. With several attributes the refusal names the first.
    if (node->properties != nullptr) {
        std::string attribute = reinterpret_cast<const char *>(node->properties->name);
        return refuseAttribute(ErrorTag::UnknownAttribute, kProtocolLayer, path, attribute,
                               std::string(netconf::localName(node)) + " takes no attribute " + attribute);
    }
    return {};
}

Result openRpc(std::string_view text, RpcCall &call, std::string_view serverNamespace)
{
    // Exactly 1048576 bytes still pass; one more is refused before the parser runs.
    if (text.size() > kMaxRequestSize) {
        call.messageId = netconf::requestMessageId(text.substr(0, kMaxOpeningTagScan)).value_or("");
        return refuse(ErrorTag::TooBig, kRpcLayer, "",
                      "request of " + std::to_string(text.size()) + " bytes, the router takes at most " +
                          std::to_string(kMaxRequestSize));
    }
    std::string parseError;
    call.doc = netconf::parseXml(text, parseError);
    if (!call.doc) {
        return refuse(ErrorTag::MalformedMessage, kRpcLayer, "", parseError);
    }
    const xmlNode *rpc = xmlDocGetRootElement(call.doc.get());
    if (rpc == nullptr || netconf::localName(rpc) != "rpc") {
        return refuse(ErrorTag::MalformedMessage, kRpcLayer, "", "the document is not an rpc");
    }
    if (netconf::namespaceOf(rpc) != netconf::kBaseNamespace) {
        return refuseNamespace(kProtocolLayer, "/rpc", netconf::namespaceOf(rpc),
                               "rpc must be in the namespace " + std::string(netconf::kBaseNamespace));
    }
    // Runs before the children are looked at, so that refusals from here on can be answered with
    // the message-id.
    if (Result result = readAttributes(rpc, call); !result.ok()) {
        return result;
    }
    std::vector<const xmlNode *> children;
    if (!netconf::elementChildren(rpc, children)) {
        return refuse(ErrorTag::BadElement, kProtocolLayer, "/rpc", "rpc holds text besides its operation");
    }
    if (children.empty()) {
        // The operation that is missing has no name to give in error-info.
        return refuseWithInfo(ErrorTag::MissingElement, kProtocolLayer, "/rpc", std::string(kOneOperation), {});
    }
    if (children.size() != 1) {
        return refuse(ErrorTag::BadElement, kProtocolLayer, "/rpc", std::string(kOneOperation));
    }
    // Points into the tree that call.doc owns, so it is valid as long as that document.
    call.operation = children[0];
    std::string path = "/rpc/" + std::string(netconf::localName(call.operation));
    std::string_view operationNamespace = netconf::namespaceOf(call.operation);
    // Without the empty test, an operation with an empty namespace would equal an unset
    // serverNamespace and pass.
    if (operationNamespace != netconf::kBaseNamespace &&
        (serverNamespace.empty() || operationNamespace != serverNamespace)) {
        return refuseNamespace(kProtocolLayer, path, operationNamespace,
                               "the operation must be in the namespace " + std::string(netconf::kBaseNamespace));
    }
    return {};
}

} // namespace qx::sim
