/*
 * Builds whole rpc-reply messages as text. Each public function puts its body between the opening
 * tag from replyStart and a fixed closing tag, so the namespace and message-id are written in one
 * place.
 */
#include "qxNetconf/ReplyText.h"

#include "qxNetconf/Xml.h"

namespace qx::netconf {
namespace {

std::string replyStart(std::optional<std::string_view> messageId)
{
    std::string start = "<rpc-reply xmlns='" + std::string(kBaseNamespace) + "'";
    // Without an id the attribute is left out altogether; an empty id is still written, as
    // message-id=''.
    if (messageId) {
        start += " message-id='" + xmlEscape(*messageId) + "'";
    }
    return start + ">";
}

} // namespace

std::string okReply(std::optional<std::string_view> messageId)
{
    return replyStart(messageId) + "<ok/></rpc-reply>";
}

std::string errorReply(std::optional<std::string_view> messageId, const Result &result)
{
    // A result without error details still needs a complete rpc-error: code -5 yields the message
    // "failed with -5", and the empty path leaves out error-path below.
    NetconfError error = result.error.value_or(
        NetconfError{ErrorTag::OperationFailed, kApplicationLayer, "", "failed with " + std::to_string(result.code)});
    std::string text = replyStart(messageId) + "<rpc-error>";
    text += textElement("error-type", error.type);
    text += textElement("error-tag", errorTagName(error.tag));
    text += textElement("error-severity", "error");
    if (!error.path.empty()) {
        text += textElement("error-path", error.path);
    }
    text += "<error-message xml:lang='en'>" + xmlEscape(error.message) + "</error-message>";
    if (!error.info.empty()) {
        text += "<error-info>";
        for (const auto &[name, value] : error.info) {
            text += textElement(name, value);
        }
        text += "</error-info>";
    }
    return text + "</rpc-error></rpc-reply>";
}

std::string dataReply(std::optional<std::string_view> messageId, std::string_view data)
{
    // The data goes in as markup, unescaped, so it must already be well-formed XML.
    return replyStart(messageId) + std::string(data) + "</rpc-reply>";
}

} // namespace qx::netconf
