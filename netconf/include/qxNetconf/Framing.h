// NETCONF message framing over a byte stream (RFC 6242): end-of-message
// framing for the hellos and for base:1.0 peers, chunked framing once both
// peers offer base:1.1. Pure code over byte buffers, shared by the agent
// core's client and the simulated router's server, and fed by the fuzzer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qx::netconf {

enum class Framing { EndOfMessage, Chunked };

inline constexpr std::string_view endOfMessageMarker = "]]>]]>";

// Largest message a decoder accepts unless told otherwise (the simulated
// router's server reading rpcs); a chunk header announcing more is refused
// before any of its data is buffered.
inline constexpr size_t kDefaultMaxMessageBytes = size_t{8} << 20;
// The client's bounds, sized to what a router sends: a hello lists its
// capabilities (a few hundred URIs of at most some 200 bytes each), a reply
// to the module's edit-config or interface lookup is under 1 KiB. Anything
// longer is refused before it can cost the agent memory.
inline constexpr size_t kMaxHelloBytes = size_t{64} << 10;
inline constexpr size_t kMaxReplyBytes = size_t{1} << 20;

// One message as it goes on the wire; chunked framing cuts it into chunks of
// at most MaxChunkBytes (0: one chunk). The message must not be empty.
std::string frameMessage(Framing framing, std::string_view message, size_t maxChunkBytes = 0);
// The same appended to Framed, whose memory a sender keeps.
void appendFramed(std::string &framed, Framing framing, std::string_view message, size_t maxChunkBytes = 0);

enum class DecodeStatus {
    Message,  // one whole message was taken out
    NeedMore, // no whole message is buffered yet
    Error,    // the stream is broken; every later call says so again
};

// Splits the bytes read from a peer into messages. The framing may change
// between two messages (after the hellos): bytes already fed that follow the
// hello are read with the new framing.
class FrameDecoder {
  public:
    explicit FrameDecoder(Framing framing = Framing::EndOfMessage, size_t maxMessageBytes = kDefaultMaxMessageBytes);

    void setFraming(Framing framing);
    // The bound from now on, for the bytes already fed too (the hello's
    // bound, then the replies').
    void setMaxMessageBytes(size_t maxMessageBytes);
    size_t maxMessageBytes() const
    {
        return maxMessageBytes_;
    }
    Framing framing() const
    {
        return framing_;
    }

    void feed(const char *data, size_t size);
    void feed(std::string_view bytes)
    {
        feed(bytes.data(), bytes.size());
    }

    // The next whole message into Message.
    DecodeStatus next(std::string &message);

    // Why the stream is broken ("chunk header: ..."); empty before an error.
    const std::string &error() const
    {
        return error_;
    }
    // Bytes fed and not yet taken out as a message.
    size_t bufferedBytes() const
    {
        return pending_.size() - consumed_;
    }

  private:
    DecodeStatus nextEndOfMessage(std::string &message);
    DecodeStatus nextChunked(std::string &message);
    DecodeStatus fail(std::string reason);
    void compact();

    Framing framing_;
    size_t maxMessageBytes_;
    std::string pending_;
    size_t consumed_ = 0;   // bytes of pending_ already handed out
    size_t scanFrom_ = 0;   // end-of-message: where the search for the marker goes on
    std::string assembled_; // chunked: data of the message's chunks so far
    size_t chunkLeft_ = 0;  // chunked: data bytes of the current chunk still to come
    bool inChunk_ = false;
    std::string error_;
};

} // namespace qx::netconf
