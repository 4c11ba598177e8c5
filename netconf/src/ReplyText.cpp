#include "qxNetconf/ReplyText.h"

#include <set>

#include "qxNetconf/Xml.h"

namespace qx::netconf {
namespace {

constexpr std::string_view kMessageId = "message-id";
// Bound to its namespace by XML itself: never declared.
constexpr std::string_view kXmlPrefix = "xml";

// The attribute as a reply writes it, with the declaration of its prefix the
// first time that prefix is seen.
void appendAttribute(const xmlAttr *attr, std::set<std::string> &declared, std::string &text)
{
    std::string name = reinterpret_cast<const char *>(attr->name);
    if (attr->ns != nullptr && attr->ns->prefix != nullptr) {
        std::string prefix = reinterpret_cast<const char *>(attr->ns->prefix);
        if (prefix != kXmlPrefix && declared.insert(prefix).second) {
            std::string href = attr->ns->href != nullptr ? reinterpret_cast<const char *>(attr->ns->href) : "";
            text += " xmlns:" + prefix + "='" + xmlEscape(href) + "'";
        }
        name = prefix + ":" + name;
    }
    text += " " + name + "='" + xmlEscape(attributeValue(attr)) + "'";
}

std::string replyStart(std::optional<std::string_view> messageId, std::string_view rpcAttributes)
{
    std::string start = "<rpc-reply xmlns='" + std::string(kBaseNamespace) + "'";
    if (messageId) {
        start += " message-id='" + xmlEscape(*messageId) + "'";
    }
    return start + std::string(rpcAttributes) + ">";
}

} // namespace

std::string okReply(std::optional<std::string_view> messageId, std::string_view rpcAttributes)
{
    return replyStart(messageId, rpcAttributes) + "<ok/></rpc-reply>";
}

std::string errorReply(std::optional<std::string_view> messageId, const Result &result, std::string_view rpcAttributes)
{
    NetconfError error = result.error.value_or(
        NetconfError{ErrorTag::OperationFailed, kApplicationLayer, "", "failed with " + std::to_string(result.code)});
    std::string text = replyStart(messageId, rpcAttributes) + "<rpc-error>";
    text += textElement("error-type", error.type);
    text += textElement("error-tag", errorTagName(error.tag));
    text += textElement("error-severity", "error");
    if (!error.path.empty()) {
        text += textElement("error-path", error.path);
    }
    text += "<error-message xml:lang='en'>" + xmlEscape(error.message) + "</error-message>";
    if (!error.info.empty()) {
        text += "<error-info>";
        for (const ErrorInfo &item : error.info) {
            text += textElement(item.name, item.value);
        }
        text += "</error-info>";
    }
    return text + "</rpc-error></rpc-reply>";
}

std::string dataReply(std::optional<std::string_view> messageId, std::string_view data, std::string_view rpcAttributes)
{
    return replyStart(messageId, rpcAttributes) + std::string(data) + "</rpc-reply>";
}

std::string otherRpcAttributes(const xmlNode *rpc)
{
    std::string text;
    std::set<std::string> declared;
    for (const xmlAttr *attr = rpc->properties; attr != nullptr; attr = attr->next) {
        if (attr->ns != nullptr || reinterpret_cast<const char *>(attr->name) != kMessageId) {
            appendAttribute(attr, declared, text);
        }
    }
    return text;
}

} // namespace qx::netconf
