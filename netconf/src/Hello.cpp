/*
 * Writes and reads the hello message and derives from the peer's hello which framing the session
 * goes on with. Reading checks the XML from the root down and stops at the first thing wrong, with
 * a one-line reason; the parsed result then feeds the framing choice, which looks for the base
 * capabilities in it.
 */
#include "qxNetconf/Hello.h"

#include <algorithm>
#include <optional>

#include "qxNetconf/Xml.h"
#include "qxPosix/Decimal.h"

namespace qx::netconf {
namespace {

constexpr size_t kMaxSessionIdDigits = 10; // a uint32_t, leading zeros counted

bool parseSessionId(const std::string &text, uint32_t &id)
{
    std::optional<uint64_t> value = posix::parseDecimal(text, UINT32_MAX, kMaxSessionIdDigits);
    // 0 is refused although it is a number; id is written on success only.
    if (!value || *value == 0) {
        return false;
    }
    id = static_cast<uint32_t>(*value);
    return true;
}

} // namespace

std::string helloMessage(const std::vector<std::string> &capabilities, std::optional<uint32_t> sessionId)
{
    std::string text =
        "<?xml version='1.0' encoding='UTF-8'?><hello xmlns='" + std::string(kBaseNamespace) + "'><capabilities>";
    for (const std::string &capability : capabilities) {
        text += "<capability>" + xmlEscape(capability) + "</capability>";
    }
    text += "</capabilities>";
    if (sessionId) {
        text += "<session-id>" + std::to_string(*sessionId) + "</session-id>";
    }
    return text + "</hello>";
}

bool PeerHello::offers(std::string_view capability) const
{
    // Whole strings are compared, so a capability with parameters after its URI does not match the
    // bare URI.
    return std::find(capabilities.begin(), capabilities.end(), capability) != capabilities.end();
}

bool parseHello(std::string_view text, PeerHello &hello, std::string &error)
{
    XmlDocPtr doc = parseXml(text, error);
    if (!doc) {
        error = "hello is not well-formed XML: " + error;
        return false;
    }
    const xmlNode *root = xmlDocGetRootElement(doc.get());
    if (!isElement(root, "hello", kBaseNamespace)) {
        error = "expected a hello, got <" + std::string(localName(root)) + ">";
        return false;
    }
    const xmlNode *capabilities = childElement(root, "capabilities", kBaseNamespace);
    if (capabilities == nullptr) {
        error = "hello without capabilities";
        return false;
    }
    // Filled aside and moved out at the end, so a refused hello leaves the caller's object as it
    // was.
    PeerHello parsed;
    for (const xmlNode *child = capabilities->children; child != nullptr; child = child->next) {
        if (isElement(child, "capability", kBaseNamespace)) {
            // Tested before the text is copied: capability 1024 is still kept, the next one ends
            // the reading.
            if (parsed.capabilities.size() == kMaxHelloCapabilities) {
                error = "hello with more than " + std::to_string(kMaxHelloCapabilities) + " capabilities";
                return false;
            }
            parsed.capabilities.push_back(trimmedText(child));
        }
    }
    if (const xmlNode *session = childElement(root, "session-id", kBaseNamespace); session != nullptr) {
        uint32_t id = 0;
        if (!parseSessionId(trimmedText(session), id)) {
            error = "hello with a session-id that is not a number from 1 to 4294967295";
            return false;
        }
        parsed.sessionId = id;
    }
    hello = std::move(parsed);
    return true;
}

std::optional<Framing> negotiatedFraming(const PeerHello &peer, bool weOffer11)
{
    // Chunked wins when both sides offer 1.1, even if the peer lists 1.0 too. A peer that offers
    // 1.1 alone gets nullopt when weOffer11 is false.
    if (weOffer11 && peer.offers(base11Capability)) {
        return Framing::Chunked;
    }
    if (peer.offers(base10Capability)) {
        return Framing::EndOfMessage;
    }
    return std::nullopt;
}

} // namespace qx::netconf
