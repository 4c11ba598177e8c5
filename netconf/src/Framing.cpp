/*
 * Wraps messages for the wire and cuts a received byte stream back into messages, under either
 * NETCONF framing. Bytes are fed into one buffer and taken out by repeated calls to next() until
 * it asks for more; an offset marks what is consumed, so a read may end anywhere, even inside a
 * marker or a chunk header. The first error is kept and ends decoding for good. Both framings
 * share the buffer and its offset, which lets the framing change between messages.
 */
#include "qxNetconf/Framing.h"

#include <cstdint>

namespace qx::netconf {
namespace {

constexpr std::string_view kEndOfChunks = "\n##\n";
// RFC 6242: chunk-size is 1 to 4294967295, ten digits at most.
constexpr uint64_t kMaxChunkSize = 4294967295U;
constexpr size_t kMaxChunkSizeDigits = 10;
// Consumed bytes are dropped from the buffer once this many have gathered.
constexpr size_t kCompactAfterBytes = size_t{64} * 1024;

std::string byteName(char byte)
{
    static constexpr char hex[] = "0123456789abcdef";
    auto value = static_cast<unsigned char>(byte);
    return std::string("0x") + hex[value >> 4] + hex[value & 0xF];
}

bool isDigit(char byte)
{
    return byte >= '0' && byte <= '9';
}

} // namespace

std::string frameMessage(Framing framing, std::string_view message, size_t maxChunkBytes)
{
    std::string framed;
    appendFramed(framed, framing, message, maxChunkBytes);
    return framed;
}

void appendFramed(std::string &framed, Framing framing, std::string_view message, size_t maxChunkBytes)
{
    if (framing == Framing::EndOfMessage) {
        framed.reserve(framed.size() + message.size() + endOfMessageMarker.size());
        framed += message;
        framed += endOfMessageMarker;
        return;
    }
    // A 10-byte message with a limit of 4 goes out as chunks of 4, 4 and 2 bytes. An empty message
    // would yield the end marker alone, which the decoder refuses.
    size_t chunkBytes = maxChunkBytes == 0 ? message.size() : maxChunkBytes;
    for (size_t offset = 0; offset < message.size(); offset += chunkBytes) {
        std::string_view chunk = message.substr(offset, chunkBytes);
        framed += "\n#" + std::to_string(chunk.size()) + "\n";
        framed += chunk;
    }
    framed += kEndOfChunks;
}

FrameDecoder::FrameDecoder(Framing framing, size_t maxMessageBytes)
    : framing_(framing), maxMessageBytes_(maxMessageBytes)
{
}

void FrameDecoder::setFraming(Framing framing)
{
    framing_ = framing;
    // The chunked reader does not move the search position, so the search restarts at the first
    // byte not yet taken out.
    scanFrom_ = consumed_;
}

void FrameDecoder::setMaxMessageBytes(size_t maxMessageBytes)
{
    maxMessageBytes_ = maxMessageBytes;
}

void FrameDecoder::feed(const char *data, size_t size)
{
    compact();
    pending_.append(data, size);
}

void FrameDecoder::compact()
{
    // A fully consumed buffer is simply cleared; otherwise the front is erased once enough bytes
    // have gathered, as each erase moves the rest of the buffer.
    if (consumed_ == pending_.size()) {
        pending_.clear();
        consumed_ = 0;
        scanFrom_ = 0;
    } else if (consumed_ >= kCompactAfterBytes) {
        pending_.erase(0, consumed_);
        scanFrom_ = scanFrom_ > consumed_ ? scanFrom_ - consumed_ : 0;
        consumed_ = 0;
    }
}

DecodeStatus FrameDecoder::fail(std::string reason)
{
    // The reason must not be empty, since next() takes a non-empty error_ as the sign of a broken
    // stream.
    error_ = std::move(reason);
    return DecodeStatus::Error;
}

DecodeStatus FrameDecoder::next(std::string &message)
{
    if (!error_.empty()) {
        return DecodeStatus::Error;
    }
    return framing_ == Framing::EndOfMessage ? nextEndOfMessage(message) : nextChunked(message);
}

DecodeStatus FrameDecoder::nextEndOfMessage(std::string &message)
{
    size_t from = scanFrom_ > consumed_ ? scanFrom_ : consumed_;
    size_t marker = pending_.find(endOfMessageMarker, from);
    if (marker == std::string::npos) {
        size_t available = pending_.size() - consumed_;
        // Up to 5 bytes past the bound may be the start of a marker: with a bound of 100, 105
        // bytes still wait and 106 fail.
        if (available > maxMessageBytes_ + endOfMessageMarker.size() - 1) {
            return fail("message longer than " + std::to_string(maxMessageBytes_) + " bytes without an end marker");
        }
        // The marker may begin in the last bytes and end in the next read.
        size_t keep = endOfMessageMarker.size() - 1;
        // With 20 bytes buffered and none consumed, the next search starts at offset 15, so a long
        // message arriving in small reads is not searched from its start each time.
        scanFrom_ = pending_.size() > consumed_ + keep ? pending_.size() - keep : consumed_;
        return DecodeStatus::NeedMore;
    }
    if (marker - consumed_ > maxMessageBytes_) {
        return fail("message longer than " + std::to_string(maxMessageBytes_) + " bytes");
    }
    message.assign(pending_, consumed_, marker - consumed_);
    consumed_ = marker + endOfMessageMarker.size();
    scanFrom_ = consumed_;
    return DecodeStatus::Message;
}

DecodeStatus FrameDecoder::nextChunked(std::string &message)
{
    for (;;) {
        size_t available = pending_.size() - consumed_;
        if (inChunk_) {
            size_t take = available < chunkLeft_ ? available : chunkLeft_;
            assembled_.append(pending_, consumed_, take);
            consumed_ += take;
            chunkLeft_ -= take;
            if (chunkLeft_ > 0) {
                return DecodeStatus::NeedMore;
            }
            inChunk_ = false;
            continue;
        }
        // A header: LF '#' then either '#' LF (end of chunks) or the size and LF.
        const char *header = pending_.data() + consumed_;
        // Header bytes are checked as they arrive, so a wrong first byte fails at once instead of
        // waiting for three.
        if (available >= 1 && header[0] != '\n') {
            return fail("chunk header: expected LF, got " + byteName(header[0]));
        }
        if (available >= 2 && header[1] != '#') {
            return fail("chunk header: expected '#', got " + byteName(header[1]));
        }
        if (available < 3) {
            return DecodeStatus::NeedMore;
        }
        if (header[2] == '#') {
            if (available < kEndOfChunks.size()) {
                return DecodeStatus::NeedMore;
            }
            if (header[3] != '\n') {
                return fail("end of chunks: expected LF, got " + byteName(header[3]));
            }
            if (assembled_.empty()) {
                return fail("end of chunks before any chunk");
            }
            consumed_ += kEndOfChunks.size();
            message = std::move(assembled_);
            assembled_.clear();
            return DecodeStatus::Message;
        }
        if (header[2] < '1' || header[2] > '9') {
            return fail("chunk size: expected a digit 1-9, got " + byteName(header[2]));
        }
        // Nothing is consumed until the LF is there, so a header split between reads is parsed
        // again from its start. Ten digits at most keep the value well within 64 bits.
        uint64_t size = 0;
        size_t digits = 0;
        for (; 2 + digits < available && isDigit(header[2 + digits]); digits++) {
            if (digits == kMaxChunkSizeDigits) {
                return fail("chunk size: more than " + std::to_string(kMaxChunkSizeDigits) + " digits");
            }
            size = size * 10 + static_cast<uint64_t>(header[2 + digits] - '0');
        }
        if (2 + digits == available) {
            return DecodeStatus::NeedMore;
        }
        if (header[2 + digits] != '\n') {
            return fail("chunk size: expected a digit or LF, got " + byteName(header[2 + digits]));
        }
        if (size > kMaxChunkSize) {
            return fail("chunk size " + std::to_string(size) + " is above " + std::to_string(kMaxChunkSize));
        }
        // Subtracting rather than adding avoids wrap-around, and the first test keeps the
        // subtraction from going below zero if the bound was lowered mid-message. With a bound of
        // 100 and 60 bytes assembled, a chunk of 40 passes and one of 41 fails.
        if (assembled_.size() > maxMessageBytes_ || size > maxMessageBytes_ - assembled_.size()) {
            return fail("chunk of " + std::to_string(size) + " bytes makes the message longer than " +
                        std::to_string(maxMessageBytes_) + " bytes");
        }
        // LF and '#', the digits, and the closing LF: 5 bytes for a size of 12.
        consumed_ += 2 + digits + 1;
        chunkLeft_ = static_cast<size_t>(size);
        inChunk_ = true;
    }
}

} // namespace qx::netconf
