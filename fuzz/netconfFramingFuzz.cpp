// Bytes as a router's NETCONF stream, decoded once in a single read and once
// in the reads the first bytes of the input choose: the same messages must
// come out, the stream must break (or not) alike, and between reads the
// decoder may hold no more than one message and its framing.
//
// Input: byte 0 picks the framing (bit 0: chunked from the start; bit 1:
// end-of-message for the hello, chunked after it, as base:1.1 peers do),
// the number of read sizes (bits 2-4; 0: one byte a read) and the message
// limit (bits 5-7: 16 << n bytes); then the read sizes, one byte each, used
// in turn; the rest is the stream.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzzCheck.h"
#include "qxNetconf/Framing.h"

namespace {

using qx::netconf::DecodeStatus;
using qx::netconf::FrameDecoder;
using qx::netconf::Framing;

// The longest chunk header ("\n#4294967295\n") less its last byte: what a
// chunked decoder may hold back while it waits for the rest of a header.
constexpr size_t kMaxHeldChunkHeader = 12;

struct Setup {
    Framing first = Framing::EndOfMessage;
    bool chunkedAfterHello = false;
    size_t maxMessageBytes = 0;
};

struct Outcome {
    std::vector<std::string> messages;
    bool broken = false;
};

// Takes out every whole message; the hello switch happens after the first.
void drain(FrameDecoder &decoder, const Setup &config, Outcome &out)
{
    std::string message;
    for (;;) {
        DecodeStatus status = decoder.next(message);
        if (status == DecodeStatus::Error) {
            QX_FUZZ_CHECK(!decoder.error().empty());
            QX_FUZZ_CHECK(decoder.next(message) == DecodeStatus::Error);
            out.broken = true;
            return;
        }
        if (status == DecodeStatus::NeedMore) {
            size_t held = decoder.framing() == Framing::EndOfMessage
                              ? config.maxMessageBytes + qx::netconf::endOfMessageMarker.size() - 1
                              : kMaxHeldChunkHeader;
            QX_FUZZ_CHECK(decoder.bufferedBytes() <= held);
            return;
        }
        QX_FUZZ_CHECK(message.size() <= config.maxMessageBytes);
        QX_FUZZ_CHECK(decoder.framing() == Framing::EndOfMessage || !message.empty());
        out.messages.push_back(message);
        if (config.chunkedAfterHello && out.messages.size() == 1) {
            decoder.setFraming(Framing::Chunked);
        }
    }
}

Outcome decode(std::string_view stream, const std::vector<size_t> &readSizes, const Setup &config)
{
    FrameDecoder decoder(config.first, config.maxMessageBytes);
    Outcome out;
    size_t offset = 0;
    for (size_t n = 0; offset < stream.size() && !out.broken; n++) {
        size_t size = readSizes.empty() ? stream.size() : readSizes[n % readSizes.size()];
        std::string_view read = stream.substr(offset, size);
        decoder.feed(read);
        offset += read.size();
        drain(decoder, config, out);
    }
    return out;
}

// A message framed again and decoded by a fresh decoder comes back as it was.
void checkReframed(const std::string &message, Framing how, size_t maxMessageBytes)
{
    if (message.empty()) {
        return; // an empty end-of-message message cannot be framed again
    }
    for (size_t chunkBytes : {size_t{0}, size_t{7}}) {
        FrameDecoder decoder(how, maxMessageBytes);
        decoder.feed(qx::netconf::frameMessage(how, message, chunkBytes));
        std::string again;
        QX_FUZZ_CHECK(decoder.next(again) == DecodeStatus::Message);
        QX_FUZZ_CHECK(again == message);
        QX_FUZZ_CHECK(decoder.bufferedBytes() == 0);
        if (how == Framing::EndOfMessage) {
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    if (Size == 0) {
        return 0;
    }
    const uint8_t control = Data[0];
    Setup config;
    config.first = (control & 1) != 0 ? Framing::Chunked : Framing::EndOfMessage;
    config.chunkedAfterHello = (control & 2) != 0 && config.first == Framing::EndOfMessage;
    config.maxMessageBytes = size_t{16} << ((control >> 5) & 7);
    size_t readSizeCount = (control >> 2) & 7;
    if (Size < 1 + readSizeCount) {
        return 0;
    }
    std::vector<size_t> readSizes;
    for (size_t i = 0; i < readSizeCount; i++) {
        readSizes.push_back(size_t{Data[1 + i]} + 1);
    }
    const std::string_view stream(reinterpret_cast<const char *>(Data) + 1 + readSizeCount, Size - 1 - readSizeCount);

    const Outcome whole = decode(stream, {}, config);
    const Outcome split = decode(stream, readSizes.empty() ? std::vector<size_t>{1} : readSizes, config);
    QX_FUZZ_CHECK(split.messages == whole.messages);
    QX_FUZZ_CHECK(split.broken == whole.broken);

    for (size_t i = 0; i < whole.messages.size(); i++) {
        bool chunked = config.first == Framing::Chunked || (config.chunkedAfterHello && i > 0);
        checkReframed(whole.messages[i], chunked ? Framing::Chunked : Framing::EndOfMessage, config.maxMessageBytes);
    }
    return 0;
}
