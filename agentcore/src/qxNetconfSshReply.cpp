/*
 * Parses the XML text of a NETCONF reply into a libxml2 tree and sorts it into an RpcReply, first
 * by the root element and then by the root's children. The finished reply owns the tree, because
 * its data pointer leads into it. The same parsing reads the message-id out of a request, and a
 * parsed reply to an edit is reduced to one result code.
 */
#include "qxNetconfSshReply.h"

#include <cerrno>

#include "qxNetconfSshErrors.h"

namespace qx::agent {
namespace {

using netconf::baseNamespace;

constexpr std::string_view notificationNamespace = "urn:ietf:params:xml:ns:netconf:notification:1.0";

std::string leafText(const xmlNode *parent, std::string_view name)
{
    const xmlNode *leaf = netconf::childElement(parent, name, baseNamespace);
    return leaf == nullptr ? std::string() : netconf::trimmedText(leaf);
}

RpcError readRpcError(const xmlNode *node)
{
    RpcError error;
    error.type = leafText(node, "error-type");
    error.tag = leafText(node, "error-tag");
    error.severity = leafText(node, "error-severity");
    // An rpc-error that names no severity is recorded as an error, not left blank.
    if (error.severity.empty()) {
        error.severity = "error";
    }
    error.path = leafText(node, "error-path");
    error.message = leafText(node, "error-message");
    return error;
}

RpcReply unreadable(std::string problem)
{
    RpcReply reply;
    reply.problem = std::move(problem);
    return reply;
}

} // namespace

RpcReply readRpcReply(std::string_view text)
{
    std::string error;
    netconf::XmlDocPtr doc = netconf::parseXml(text, error);
    if (!doc) {
        return unreadable("reply is not well-formed XML: " + error);
    }
    const xmlNode *root = xmlDocGetRootElement(doc.get());
    if (netconf::isElement(root, "notification", notificationNamespace)) {
        RpcReply reply;
        reply.kind = ReplyKind::Notification;
        return reply;
    }
    if (!netconf::isElement(root, "rpc-reply", baseNamespace)) {
        return unreadable("expected an rpc-reply, got <" + std::string(netconf::localName(root)) + ">");
    }
    RpcReply reply;
    std::string messageId;
    if (netconf::attributeValue(root, "message-id", messageId)) {
        reply.messageId = messageId;
    }
    bool ok = false;
    for (const xmlNode *child = root->children; child != nullptr; child = child->next) {
        if (netconf::isElement(child, "rpc-error", baseNamespace)) {
            reply.errors.push_back(readRpcError(child));
        } else if (netconf::isElement(child, "ok", baseNamespace)) {
            ok = true;
        } else if (netconf::isElement(child, "data", baseNamespace)) {
            reply.data = child;
        }
    }
    // Errors outrank ok, and ok outranks data. A reply with both an rpc-error and a data element
    // is of kind Errors, though its data pointer stays set.
    if (!reply.errors.empty()) {
        reply.kind = ReplyKind::Errors;
    } else if (ok) {
        reply.kind = ReplyKind::Ok;
    } else if (reply.data != nullptr) {
        reply.kind = ReplyKind::Data;
    } else {
        reply.kind = ReplyKind::Empty;
    }
    // The data pointer aims at a node of this tree, so the tree has to move into the reply; freed
    // on return, it would leave the pointer dangling.
    reply.doc = std::move(doc);
    return reply;
}

std::optional<std::string> requestMessageId(std::string_view request)
{
    std::string error;
    netconf::XmlDocPtr doc = netconf::parseXml(request, error);
    const xmlNode *root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    std::string messageId;
    if (!netconf::isElement(root, "rpc", baseNamespace) || !netconf::attributeValue(root, "message-id", messageId)) {
        return std::nullopt;
    }
    return messageId;
}

// The first error that is not a warning decides the code. Warnings alone give 0, the same as ok,
// while a data reply, an empty one or a notification gives -EPROTO.
QX_ERR_T editResult(const RpcReply &reply)
{
    switch (reply.kind) {
    case ReplyKind::Ok: return 0;
    case ReplyKind::Errors:
        for (const RpcError &error : reply.errors) {
            if (!error.isWarning()) {
                return rpcErrorResult(error.tag);
            }
        }
        return 0;
    default: return -EPROTO;
    }
}

} // namespace qx::agent
