#include "HostileReplies.h"

#include <chrono>
#include <thread>

#include "qxNetconf/Result.h"
#include "qxNetconf/Xml.h"

namespace qx::sim {
namespace {

namespace netconf = qx::netconf;

constexpr size_t kPieceBytes = size_t{64} * 1024;
constexpr std::string_view kReplyEndTag = "</rpc-reply>";
constexpr std::string_view kMessageIdAttribute = " message-id='";
// 0x81 starts a two-byte Shift_JIS character; '<' cannot end one.
constexpr char kShiftJisLeadByte = '\x81';

// Pieces framed one by one: each a chunk, or raw bytes before the marker.
class StreamedMessage {
  public:
    StreamedMessage(StdioLink &link, netconf::Framing framing) : link_(link), framing_(framing) {}

    bool write(std::string_view piece)
    {
        if (framing_ == netconf::Framing::EndOfMessage) {
            return link_.writeAll(piece);
        }
        // Chunked framing puts the piece's size before it, so a full piece of padding starts with
        // "\n#65536\n".
        return link_.writeAll("\n#" + std::to_string(piece.size()) + "\n") && link_.writeAll(piece);
    }
    bool end()
    {
        return link_.writeAll(framing_ == netconf::Framing::EndOfMessage ? netconf::endOfMessageMarker : "\n##\n");
    }

  private:
    StdioLink &link_;
    netconf::Framing framing_;
};

// Up to Bytes of Piece repeated; false once the client is gone.
bool writeRepeated(StreamedMessage &message, const std::string &piece, uint64_t bytes)
{
    // The last piece is cut to fit: 100000 bytes in pieces of 65536 go out as 65536 and then
    // 34464. An empty piece would never advance the loop.
    for (uint64_t written = 0; written < bytes; written += piece.size()) {
        uint64_t left = bytes - written;
        if (!message.write(left < piece.size() ? std::string_view(piece).substr(0, left) : piece)) {
            return false;
        }
    }
    return true;
}

size_t endTagAt(const std::string &reply)
{
    size_t at = reply.rfind(kReplyEndTag);
    return at == std::string::npos ? reply.size() : at;
}

} // namespace

void sendEndlessHello(StdioLink &link)
{
    StreamedMessage message(link, netconf::Framing::EndOfMessage);
    std::string start = "<hello xmlns='" + std::string(netconf::kBaseNamespace) + "'><capabilities>";
    std::string capabilities;
    while (capabilities.size() < kPieceBytes) {
        capabilities += "<capability>urn:x:endless</capability>";
    }
    (void)(message.write(start) && writeRepeated(message, capabilities, kEndlessBytes));
}

void sendPaddedReply(StdioLink &link, netconf::Framing framing, const std::string &reply, uint64_t padding)
{
    StreamedMessage message(link, framing);
    size_t end = endTagAt(reply);
    (void)(message.write(std::string_view(reply).substr(0, end)) &&
           writeRepeated(message, std::string(kPieceBytes, ' '), padding) &&
           message.write(std::string_view(reply).substr(end)) && message.end());
}

void sendEndlessReply(StdioLink &link, netconf::Framing framing, const std::string &reply)
{
    StreamedMessage message(link, framing);
    (void)(message.write(std::string_view(reply).substr(0, endTagAt(reply))) &&
           writeRepeated(message, std::string(kPieceBytes, ' '), kEndlessBytes));
}

void sendHugeChunk(StdioLink &link)
{
    if (!link.writeAll("\n#4000000000\n")) {
        return;
    }
    std::string data(kPieceBytes, ' ');
    for (uint64_t written = 0; written < kEndlessBytes && link.writeAll(data); written += data.size()) {
    }
}

void sendHalf(StdioLink &link, netconf::Framing framing, const std::string &reply)
{
    // Framing comes before the cut, so the end marker at the tail is lost along with the second
    // half of the text.
    std::string framed = netconf::frameMessage(framing, reply);
    (void)link.writeAll(std::string_view(framed).substr(0, framed.size() / 2));
}

void sendTrickle(StdioLink &link, netconf::Framing framing, const std::string &reply, uint32_t ms)
{
    std::string framed = netconf::frameMessage(framing, reply);
    // The pause follows every byte, so a framed reply of 1000 bytes with ms at 10 takes at least
    // ten seconds.
    for (char byte : framed) {
        if (!link.writeAll(std::string_view(&byte, 1))) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

namespace {

// "<rpc-reply ... message-id='ID'>", without a message-id when there is none.
std::string replyOpening(const std::string *messageId)
{
    std::string reply = "<rpc-reply xmlns='" + std::string(netconf::kBaseNamespace) + "'";
    if (messageId != nullptr) {
        reply += std::string(kMessageIdAttribute) + netconf::xmlEscape(*messageId) + "'";
    }
    return reply + ">";
}

std::string rpcError(const char *type, const char *tag, const char *severity, const char *message = nullptr)
{
    return "<rpc-error>" + netconf::textElement("error-type", type) + netconf::textElement("error-tag", tag) +
           netconf::textElement("error-severity", severity) +
           (message != nullptr ? netconf::textElement("error-message", message) : std::string()) + "</rpc-error>";
}

} // namespace

std::string manyErrorsReply(const std::string *messageId, uint32_t count)
{
    std::string reply = replyOpening(messageId);
    const std::string error = rpcError(netconf::kApplicationLayer, "operation-failed", "error");
    for (uint32_t i = 0; i < count; i++) {
        reply += error;
    }
    return reply + std::string(kReplyEndTag);
}

std::string warningsThenErrorReply(const std::string *messageId, uint32_t warnings)
{
    std::string reply = replyOpening(messageId);
    const std::string warning = rpcError(netconf::kApplicationLayer, "operation-failed", "warning");
    for (uint32_t i = 0; i < warnings; i++) {
        reply += warning;
    }
    reply += rpcError(netconf::kProtocolLayer, "in-use", "error", "held by another session");
    return reply + std::string(kReplyEndTag);
}

std::string badlyEncoded(std::string reply)
{
    if (reply.compare(0, 5, "<?xml") == 0) {
        reply.erase(0, reply.find("?>") + 2);
    }
    reply.insert(endTagAt(reply), 1, kShiftJisLeadByte);
    return "<?xml version='1.0' encoding='Shift_JIS'?>" + reply;
}

} // namespace qx::sim
