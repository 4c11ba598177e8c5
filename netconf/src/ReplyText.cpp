#include "qxNetconf/ReplyText.h"

#include "qxNetconf/Xml.h"

namespace qx::netconf {
namespace {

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

} // namespace qx::netconf
