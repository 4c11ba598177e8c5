// NETCONF framing: messages come out whole however the bytes are cut into
// reads, and broken or oversized framing is refused at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qxNetconf/Framing.h"

namespace {

using qx::netconf::DecodeStatus;
using qx::netconf::FrameDecoder;
using qx::netconf::frameMessage;
using qx::netconf::Framing;

// The last two messages try to fool the decoder. The third holds five of the six end-marker bytes
// and then a 'b', so a half-matched marker must be given back as data; the fourth holds what
// chunked reading must pass over by counting bytes, not by looking for headers.
const std::vector<std::string> kMessages = {
    "<rpc message-id='101'/>", "x", std::string(300, 'a') + "]]>]]" + std::string(20, 'b'), // almost a marker inside
    "<rpc-reply>\n#5\n</rpc-reply>", // looks like a chunk header inside
};

// Error ends the loop just as NeedMore does, so the caller has to look at error() to tell them
// apart.
std::vector<std::string> takeAll(FrameDecoder &decoder)
{
    std::vector<std::string> messages;
    std::string message;
    while (decoder.next(message) == DecodeStatus::Message) {
        messages.push_back(message);
    }
    return messages;
}

// Feeds bytes in pieces of step bytes, taking messages out between pieces.
std::vector<std::string> decodeInPieces(Framing mode, const std::string &bytes, size_t step)
{
    FrameDecoder decoder(mode);
    std::vector<std::string> messages;
    // A step of 0 would never advance; the last piece may be shorter, as substr stops at the end
    // of the bytes.
    for (size_t offset = 0; offset < bytes.size(); offset += step) {
        decoder.feed(std::string_view(bytes).substr(offset, step));
        for (std::string &message : takeAll(decoder)) {
            messages.push_back(std::move(message));
        }
        // EXPECT, since gtest's ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_TRUE(decoder.error().empty()) << decoder.error();
    }
    EXPECT_EQ(decoder.bufferedBytes(), 0U);
    return messages;
}

struct FramingCase {
    const char *name;
    Framing mode;
    size_t maxChunk;
};

// gtest finds this by argument-dependent lookup and prints the case by name; without it the struct
// would be dumped as raw bytes.
void PrintTo(const FramingCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class FramingRoundTrip : public testing::TestWithParam<FramingCase> {};

TEST_P(FramingRoundTrip, MessagesComeOutWholeHoweverTheReadsAreCut)
{
    const FramingCase &c = GetParam();
    std::string stream;
    for (const std::string &message : kMessages) {
        stream += frameMessage(c.mode, message, c.maxChunk);
    }
    // Reads of one byte cut headers and markers at every place, while stream.size() delivers all
    // messages in one read, so several have to come out of one buffer.
    for (size_t step : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}, stream.size()}) {
        SCOPED_TRACE("reads of " + std::to_string(step) + " bytes");
        EXPECT_EQ(decodeInPieces(c.mode, stream, step), kMessages);
    }
}

// The lambda makes the case name part of the test name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Framing, FramingRoundTrip,
                         testing::Values(FramingCase{"EndOfMessage", Framing::EndOfMessage, 0},
                                         FramingCase{"OneChunk", Framing::Chunked, 0},
                                         FramingCase{"ChunksOfFiveBytes", Framing::Chunked, 5},
                                         FramingCase{"ChunksOfOneByte", Framing::Chunked, 1}),
                         [](const testing::TestParamInfo<FramingCase> &Info) { return Info.param.name; });

TEST(FrameDecoder, BytesAfterTheHelloAreReadWithTheFramingChosenAfterIt)
{
    FrameDecoder decoder(Framing::EndOfMessage);
    // Both messages are buffered before the framing changes. "<rpc/>" has 6 bytes and is sent in
    // chunks of at most 2, so in three.
    decoder.feed(frameMessage(Framing::EndOfMessage, "<hello/>") + frameMessage(Framing::Chunked, "<rpc/>", 2));
    std::string message;
    ASSERT_EQ(decoder.next(message), DecodeStatus::Message);
    EXPECT_EQ(message, "<hello/>");
    // Has to act on bytes already buffered, and only once the hello is taken out.
    decoder.setFraming(Framing::Chunked);
    ASSERT_EQ(decoder.next(message), DecodeStatus::Message);
    EXPECT_EQ(message, "<rpc/>");
    EXPECT_EQ(decoder.next(message), DecodeStatus::NeedMore);
}

TEST(FrameDecoder, ChunkHeaderSplitAcrossReadsWaitsForTheRest)
{
    FrameDecoder decoder(Framing::Chunked);
    std::string message;
    // The header announces 12 bytes, which "hello" (5) and " world!" (7) fill exactly. Even then
    // the message is held back, since another chunk could follow; only the LF ending the
    // end-of-chunks mark releases it.
    for (const char *piece : {"\n", "#", "1", "2", "\n", "hello", " world!", "\n#", "#"}) {
        decoder.feed(piece);
        ASSERT_EQ(decoder.next(message), DecodeStatus::NeedMore) << "after '" << piece << "'";
    }
    decoder.feed("\n");
    ASSERT_EQ(decoder.next(message), DecodeStatus::Message);
    EXPECT_EQ(message, "hello world!");
}

struct BrokenCase {
    const char *name;
    const char *bytes;
    const char *reason; // part of the decoder's error
};

void PrintTo(const BrokenCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

// The reason ties each row to its own check. 4294967296 has ten digits, so it passes the digit
// count and fails on its value. In DataLongerThanItsChunk the size 3 takes "abc", and the 'd'
// (0x64) stands where the LF of the next header belongs.
const BrokenCase kBrokenChunks[] = {
    {"NoLineFeedFirst", "#5\nhello\n##\n", "expected LF"},
    {"NoHash", "\nx5\nhello", "expected '#'"},
    {"LeadingZero", "\n#05\nhello", "digit 1-9"},
    {"ZeroSize", "\n#0\n", "digit 1-9"},
    {"LetterInSize", "\n#5a\nhello", "expected a digit or LF"},
    {"ElevenDigits", "\n#12345678901\n", "more than 10 digits"},
    {"SizeAboveFourGiB", "\n#4294967296\n", "is above 4294967295"},
    {"EndOfChunksFirst", "\n##\n", "before any chunk"},
    {"EndOfChunksWithoutLineFeed", "\n#1\na\n##x", "end of chunks: expected LF"},
    {"DataLongerThanItsChunk", "\n#3\nabcdef\n##\n", "expected LF, got 0x64"},
    {"MessageNotChunked", "<rpc/>]]>]]>", "expected LF, got 0x3c"},
};

class BrokenChunks : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenChunks, AreRefusedAndTheStreamStaysBroken)
{
    FrameDecoder decoder(Framing::Chunked);
    decoder.feed(GetParam().bytes);
    std::string message;
    ASSERT_EQ(decoder.next(message), DecodeStatus::Error);
    EXPECT_NE(decoder.error().find(GetParam().reason), std::string::npos) << decoder.error();

    // A whole, well-formed message follows, so a decoder that skipped the bad bytes and started
    // over would return Message here.
    decoder.feed(frameMessage(Framing::Chunked, "<rpc/>"));
    EXPECT_EQ(decoder.next(message), DecodeStatus::Error) << "nothing after a framing error can be trusted";
}

INSTANTIATE_TEST_SUITE_P(FrameDecoder, BrokenChunks, testing::ValuesIn(kBrokenChunks),
                         [](const testing::TestParamInfo<BrokenCase> &Info) { return Info.param.name; });

constexpr size_t kSmallLimit = 16;

TEST(FrameDecoder, ChunkAnnouncingMoreThanTheLimitIsRefusedBeforeItsData)
{
    FrameDecoder decoder(Framing::Chunked, kSmallLimit);
    // Only the header is fed: 17 is above the limit of 16, so the announced size alone must cause
    // the error.
    decoder.feed("\n#17\n");
    std::string message;
    EXPECT_EQ(decoder.next(message), DecodeStatus::Error);
    EXPECT_NE(decoder.error().find("longer than 16 bytes"), std::string::npos) << decoder.error();
}

TEST(FrameDecoder, ChunksTogetherLongerThanTheLimitAreRefused)
{
    FrameDecoder decoder(Framing::Chunked, kSmallLimit);
    // Each chunk is within the limit, but 10 + 7 = 17 is not, and the second header is enough to
    // tell.
    decoder.feed("\n#10\n0123456789\n#7\n");
    std::string message;
    EXPECT_EQ(decoder.next(message), DecodeStatus::Error);
}

TEST(FrameDecoder, MessageOfExactlyTheLimitIsTakenInBothFramings)
{
    const std::string longest(kSmallLimit, 'm');
    for (Framing mode : {Framing::EndOfMessage, Framing::Chunked}) {
        FrameDecoder decoder(mode, kSmallLimit);
        // The 16 bytes travel as chunks of 5, 5, 5 and 1. Headers and end markers must not count
        // towards the limit.
        decoder.feed(frameMessage(mode, longest, 5));
        std::string message;
        ASSERT_EQ(decoder.next(message), DecodeStatus::Message) << decoder.error();
        EXPECT_EQ(message, longest);
    }
}

TEST(FrameDecoder, EndOfMessageStreamWithoutMarkerBeyondTheLimitIsRefused)
{
    FrameDecoder decoder(Framing::EndOfMessage, kSmallLimit);
    std::string message;
    // 21 bytes are buffered, but the last five may be the start of the marker, which would leave a
    // message of exactly 16.
    decoder.feed(std::string(kSmallLimit, 'm') + "]]>]]");
    EXPECT_EQ(decoder.next(message), DecodeStatus::NeedMore) << "the marker may still complete";
    // The 'x' rules the marker out, so the message is now certainly longer than 16 bytes.
    decoder.feed("x");
    EXPECT_EQ(decoder.next(message), DecodeStatus::Error);
}

} // namespace
