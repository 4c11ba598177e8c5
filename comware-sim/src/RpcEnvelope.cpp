#include "RpcEnvelope.h"

#include <vector>

#include "Refusal.h"

namespace qx::sim {

Result openRpc(std::string_view text, RpcCall &call, std::string_view serverNamespace)
{
    if (text.size() > kMaxRequestSize) {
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
        return refuse(ErrorTag::UnknownNamespace, kProtocolLayer, "/rpc",
                      "rpc must be in the namespace " + std::string(netconf::kBaseNamespace));
    }
    bool hasMessageId = false;
    for (const xmlAttr *attr = rpc->properties; attr != nullptr; attr = attr->next) {
        std::string_view name = reinterpret_cast<const char *>(attr->name);
        if (name != "message-id" || attr->ns != nullptr) {
            return refuse(ErrorTag::UnknownAttribute, kProtocolLayer, "/rpc",
                          "rpc takes no attribute " + std::string(name));
        }
        call.messageId = netconf::attributeValue(attr);
        hasMessageId = true;
    }
    if (!hasMessageId || call.messageId.empty()) {
        return refuse(ErrorTag::MissingAttribute, kRpcLayer, "/rpc", "rpc needs a message-id");
    }
    std::vector<const xmlNode *> children;
    if (!netconf::elementChildren(rpc, children)) {
        return refuse(ErrorTag::BadElement, kProtocolLayer, "/rpc", "rpc holds text besides its operation");
    }
    if (children.size() != 1) {
        return refuse(children.empty() ? ErrorTag::MissingElement : ErrorTag::BadElement, kProtocolLayer, "/rpc",
                      "rpc must hold exactly one operation");
    }
    call.operation = children[0];
    std::string path = "/rpc/" + std::string(netconf::localName(call.operation));
    std::string_view operationNamespace = netconf::namespaceOf(call.operation);
    if (operationNamespace != netconf::kBaseNamespace &&
        (serverNamespace.empty() || operationNamespace != serverNamespace)) {
        return refuse(ErrorTag::UnknownNamespace, kProtocolLayer, path,
                      "the operation must be in the namespace " + std::string(netconf::kBaseNamespace));
    }
    return {};
}

} // namespace qx::sim
