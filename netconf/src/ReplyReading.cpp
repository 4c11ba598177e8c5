#include "qxNetconf/ReplyReading.h"

#include <cerrno>

#include "qxNetconf/ErrorTags.h"

namespace qx::netconf {
namespace {

constexpr std::string_view notificationNamespace = "urn:ietf:params:xml:ns:netconf:notification:1.0";

std::string childText(const xmlNode *parent, std::string_view name)
{
    const xmlNode *leaf = childElement(parent, name, baseNamespace);
    return leaf == nullptr ? std::string() : trimmedText(leaf);
}

std::string errorInfo(const xmlNode *parent)
{
    const xmlNode *info = childElement(parent, "error-info", baseNamespace);
    if (info == nullptr) {
        return {};
    }
    std::string text;
    for (const xmlNode *child = firstElementChild(info); child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) {
            continue;
        }
        text += (text.empty() ? "" : ", ") + std::string(localName(child)) + "=" + trimmedText(child);
    }
    return text.empty() ? trimmedText(info) : text;
}

RpcError readRpcError(const xmlNode *node)
{
    RpcError error;
    error.type = childText(node, "error-type");
    error.tag = childText(node, "error-tag");
    error.severity = childText(node, "error-severity");
    if (error.severity.empty()) {
        error.severity = "error";
    }
    error.path = childText(node, "error-path");
    error.message = childText(node, "error-message");
    error.info = errorInfo(node);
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
    XmlDocPtr doc = parseXml(text, error);
    if (!doc) {
        return unreadable("reply is not well-formed XML: " + error);
    }
    const xmlNode *root = xmlDocGetRootElement(doc.get());
    if (isElement(root, "notification", notificationNamespace)) {
        RpcReply reply;
        reply.kind = ReplyKind::Notification;
        return reply;
    }
    if (!isElement(root, "rpc-reply", baseNamespace)) {
        return unreadable("expected an rpc-reply, got <" + std::string(localName(root)) + ">");
    }
    RpcReply reply;
    std::string messageId;
    if (attributeValue(root, "message-id", messageId)) {
        reply.messageId = messageId;
    }
    bool ok = false;
    for (const xmlNode *child = root->children; child != nullptr; child = child->next) {
        if (isElement(child, "rpc-error", baseNamespace)) {
            reply.errors.push_back(readRpcError(child));
        } else if (isElement(child, "ok", baseNamespace)) {
            ok = true;
        } else if (isElement(child, "data", baseNamespace)) {
            reply.data = child;
        }
    }
    if (!reply.errors.empty()) {
        reply.kind = ReplyKind::Errors;
    } else if (ok) {
        reply.kind = ReplyKind::Ok;
    } else if (reply.data != nullptr) {
        reply.kind = ReplyKind::Data;
    } else {
        reply.kind = ReplyKind::Empty;
    }
    reply.doc = std::move(doc);
    return reply;
}

std::optional<std::string> requestMessageId(std::string_view request)
{
    std::string error;
    XmlDocPtr doc = parseXml(request, error);
    const xmlNode *root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    std::string messageId;
    if (!isElement(root, "rpc", baseNamespace) || !attributeValue(root, "message-id", messageId)) {
        return std::nullopt;
    }
    return messageId;
}

int editResult(const RpcReply &reply)
{
    switch (reply.kind) {
    case ReplyKind::Ok: return 0;
    case ReplyKind::Errors:
        for (const RpcError &error : reply.errors) {
            if (!error.isWarning()) {
                return errorTagResult(error.tag);
            }
        }
        return 0;
    default: return -EPROTO;
    }
}

} // namespace qx::netconf
