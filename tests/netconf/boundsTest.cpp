// The client's bounds on what a router sends: a hello and a reply each have
// their own size limit, a hello a capability count, a reply's rpc-errors are
// kept up to a cap (the result still right past it), and libxml2 never
// writes to stderr.
#include <gtest/gtest.h>
#include <libxml/globals.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "qxNetconf/Framing.h"
#include "qxNetconf/Hello.h"
#include "qxNetconf/ReplyReading.h"

namespace {

using namespace qx::netconf;

// Has to stay above kEncodingCases, whose initializer builds its texts from it.
const std::string kReplyStart = "<rpc-reply xmlns='urn:ietf:params:xml:ns:netconf:base:1.0' message-id='101'>";

// One message size tried against one bound. messageBytes is the payload before framing, and
// refused tells which of the two outcomes is expected.
struct SizeCase { // NOLINT(clang-analyzer-optin.performance.Padding): a table row, fields in reading order
    const char *name;
    Framing mode;
    size_t bound;
    size_t messageBytes;
    bool refused;
};

void PrintTo(const SizeCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class MessageBound : public testing::TestWithParam<SizeCase> {};

// Fed in reads of 16 KiB as the session does: an oversized message is refused
// before the buffer grows much past the bound.
TEST_P(MessageBound, RefusesAMessageOverItsBoundAndBuffersNoMore)
{
    const SizeCase &row = GetParam();
    std::string framed = frameMessage(row.mode, std::string(row.messageBytes, 'a'), 4096);
    FrameDecoder decoder(row.mode, row.bound);
    DecodeStatus status = DecodeStatus::NeedMore;
    std::string message;
    // Ends as soon as the decoder gives a message or an error, so the rest of an oversized message
    // is never fed. The 8 MiB hello would need more than 512 reads if nothing refused it.
    for (size_t offset = 0; offset < framed.size() && status == DecodeStatus::NeedMore; offset += 16384) {
        decoder.feed(std::string_view(framed).substr(offset, 16384));
        // Measured straight after the feed, before next() can take anything out: the bound, one
        // whole read, and 16 bytes of allowance for framing.
        EXPECT_LE(decoder.bufferedBytes(), row.bound + 16384 + 16);
        status = decoder.next(message);
    }
    EXPECT_EQ(status, row.refused ? DecodeStatus::Error : DecodeStatus::Message) << decoder.error();
}

// Pairs at the bound and one byte above it pin the limit exactly: the first must come through as a
// message, the second must fail.
const SizeCase kSizeCases[] = {
    {"HelloAtItsBound", Framing::EndOfMessage, kMaxHelloBytes, kMaxHelloBytes, false},
    {"HelloOverItsBound", Framing::EndOfMessage, kMaxHelloBytes, kMaxHelloBytes + 1, true},
    {"EndlessHello", Framing::EndOfMessage, kMaxHelloBytes, size_t{8} << 20, true},
    {"ReplyAtItsBound", Framing::Chunked, kMaxReplyBytes, kMaxReplyBytes, false},
    {"ReplyOverItsBound", Framing::Chunked, kMaxReplyBytes, kMaxReplyBytes + 1, true},
    {"ReplyOverItsBoundEndOfMessage", Framing::EndOfMessage, kMaxReplyBytes, kMaxReplyBytes + 1, true},
};

INSTANTIATE_TEST_SUITE_P(Bounds, MessageBound, testing::ValuesIn(kSizeCases),
                         [](const testing::TestParamInfo<SizeCase> &Info) { return Info.param.name; });

// Only a chunk header is fed, with no data after it, so the error has to come from the announced
// size alone. The buffer then holds just the header: the digits plus three bytes for the two
// newlines and the hash sign.
TEST(Bounds, AHugeChunkIsRefusedByTheReplyBoundAfterTheHello)
{
    FrameDecoder decoder(Framing::EndOfMessage, kMaxHelloBytes);
    decoder.setFraming(Framing::Chunked);
    decoder.setMaxMessageBytes(kMaxReplyBytes);
    decoder.feed("\n#" + std::to_string(kMaxReplyBytes + 1) + "\n");
    std::string message;
    EXPECT_EQ(decoder.next(message), DecodeStatus::Error);
    EXPECT_EQ(decoder.bufferedBytes(), std::to_string(kMaxReplyBytes + 1).size() + 3);
}

// Needs a count of at least 1, because element 0 is overwritten. The base capability goes there so
// that the count is the only thing wrong with an oversized hello. The others are all the same
// string, so repeats must count towards the limit as well.
std::string helloWith(size_t count)
{
    std::vector<std::string> capabilities(count, "urn:x:c");
    capabilities[0] = std::string(base10Capability);
    return helloMessage(capabilities, 1);
}

TEST(Bounds, AHelloOfTooManyCapabilitiesIsRefused)
{
    PeerHello hello;
    std::string error;
    EXPECT_TRUE(parseHello(helloWith(kMaxHelloCapabilities), hello, error)) << error;
    EXPECT_FALSE(parseHello(helloWith(kMaxHelloCapabilities + 1), hello, error));
    EXPECT_NE(error.find("capabilities"), std::string::npos) << error;
}

// As short as an rpc-error gets, so that 10,000 of them fit in one reply.
std::string error(const char *tag, const char *severity)
{
    return "<rpc-error><error-tag>" + std::string(tag) + "</error-tag><error-severity>" + severity +
           "</error-severity></rpc-error>";
}

// Describes a reply in document order: the warnings, then at most one error with a tag of its own,
// then the filler errors. result is the negative errno expected for the first entry that is not a
// warning, or 0 when there is none.
struct ManyErrorsCase {
    const char *name;
    size_t warnings;   // first, then
    const char *tag;   // one error of this tag (null: none), then
    size_t moreErrors; // operation-failed errors
    int result;
};

void PrintTo(const ManyErrorsCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class ManyRpcErrors : public testing::TestWithParam<ManyErrorsCase> {};

TEST_P(ManyRpcErrors, KeepsABoundedNumberCountsAllAndResultsByTheFirstError)
{
    const ManyErrorsCase &row = GetParam();
    std::string text = kReplyStart;
    for (size_t i = 0; i < row.warnings; i++) {
        text += error("in-use", "warning");
    }
    if (row.tag != nullptr) {
        text += error(row.tag, "error");
    }
    for (size_t i = 0; i < row.moreErrors; i++) {
        text += error("operation-failed", "error");
    }
    text += "</rpc-reply>";
    // Makes sure that the size bound is not what gets tested here. An operation-failed error takes
    // 79 bytes of tags plus 16 and 5 of text, 100 in all, so ten thousand of them come to about 1
    // MB.
    ASSERT_LE(text.size(), kMaxReplyBytes);
    RpcReply reply = readRpcReply(text);
    ASSERT_EQ(reply.kind, ReplyKind::Errors) << reply.problem;
    EXPECT_EQ(reply.errorCount, row.warnings + (row.tag != nullptr ? 1 : 0) + row.moreErrors);
    // One more than the cap, which leaves room for a first real error that arrives after warnings
    // have filled it.
    EXPECT_LE(reply.errors.size(), kMaxKeptRpcErrors + 1);
    EXPECT_EQ(editResult(reply), row.result);
}

// In FirstErrorPastTheCap, 9999 warnings come before the only error, yet the result must be that
// error's -ENODATA. Warnings alone, however many, leave the result at 0.
const ManyErrorsCase kManyErrorsCases[] = {
    {"TenThousandErrors", 0, "data-exists", 9999, -EEXIST},
    {"FirstErrorPastTheCap", 9999, "data-missing", 0, -ENODATA},
    {"FirstErrorJustPastTheCap", kMaxKeptRpcErrors, "too-big", 5000, -E2BIG},
    {"TenThousandWarnings", 10000, nullptr, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Bounds, ManyRpcErrors, testing::ValuesIn(kManyErrorsCases),
                         [](const testing::TestParamInfo<ManyErrorsCase> &Info) { return Info.param.name; });

// Global because the sink is a plain function that receives only the line, with no context to
// carry a list.
std::vector<std::string> gDiagnostics;

void keepDiagnostic(const char *line)
{
    gDiagnostics.emplace_back(line);
}

// Runs Parse with stderr sent to a temporary file; what it wrote there.
template <typename Parse> std::string stderrDuring(Parse &&parse)
{
    (void)std::fflush(stderr);
    FILE *capture = std::tmpfile();
    // Redirecting the descriptor instead of the stream also catches library code that writes to
    // stderr by itself. The flush before it sends older text to the real stderr, and the one after
    // parse() puts buffered text into the file before the descriptor is restored.
    int saved = dup(STDERR_FILENO);
    dup2(fileno(capture), STDERR_FILENO);
    parse();
    (void)std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string written;
    std::rewind(capture);
    // Keeps at most 4096 bytes, enough for a failed comparison to show what was printed.
    for (int c = std::fgetc(capture); c != EOF && written.size() < 4096; c = std::fgetc(capture)) {
        written.push_back(static_cast<char>(c));
    }
    (void)std::fclose(capture);
    return written;
}

struct EncodingCase {
    const char *name;
    std::string text;
};

void PrintTo(const EncodingCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class UndeclaredEncoding : public testing::TestWithParam<EncodingCase> {};

// libxml2 reports a failed conversion outside the parser's error channel:
// XML_PARSE_NOERROR alone let it print "encoding error" on stderr.
TEST_P(UndeclaredEncoding, IsUnreadableAndPrintsNothingOnStderr)
{
    // The list outlives each case, so without clearing it lines from the case before could satisfy
    // the check that something was reported.
    gDiagnostics.clear();
    qx::xml::setDiagnosticSink(keepDiagnostic);
    RpcReply reply;
    std::string written = stderrDuring([&] { reply = readRpcReply(GetParam().text); });
    qx::xml::setDiagnosticSink(nullptr);
    EXPECT_EQ(written, "");
    EXPECT_EQ(reply.kind, ReplyKind::Unreadable);
    EXPECT_FALSE(gDiagnostics.empty());
    EXPECT_LE(gDiagnostics.size(), qx::xml::maxDiagnosticsPerParse + 1);
}

// Each text declares an encoding and then breaks it. In Shift_JIS, for example, 0x81 opens a
// two-byte character, and the "<" after it (0x3C) cannot be the second byte.
const EncodingCase kEncodingCases[] = {
    {"ShiftJisCutSequence", "<?xml version='1.0' encoding='SHIFT_JIS'?>" + kReplyStart + "<ok/>\x81</rpc-reply>"},
    {"Iso2022JpBadBytes",
     "<?xml version='1.0' encoding='ISO-2022-JP'?>" + kReplyStart + "<ok/>\x1b$B\xff\xfe</rpc-reply>"},
    {"EucJpBadBytes",
     "<?xml version='1.0' encoding='EUC-JP'?>" + kReplyStart + std::string(200, '\xff') + "</rpc-reply>"},
};

INSTANTIATE_TEST_SUITE_P(Bounds, UndeclaredEncoding, testing::ValuesIn(kEncodingCases),
                         [](const testing::TestParamInfo<EncodingCase> &Info) { return Info.param.name; });

// libxml2 keeps its structured error handler outside any single parse, so a parse that installs
// its own must put back both the function and the context pointer. The input is malformed so that
// error reporting is really used in between.
TEST(Bounds, TheCallersErrorHandlerIsBackAfterAParse)
{
    auto callers = [](void *, xmlErrorPtr) {};
    int context = 0;
    xmlSetStructuredErrorFunc(&context, callers);
    (void)readRpcReply("<?xml version='1.0' encoding='SHIFT_JIS'?>" + kReplyStart + "\x81</rpc-reply>");
    EXPECT_EQ(xmlStructuredError, static_cast<xmlStructuredErrorFunc>(callers));
    EXPECT_EQ(xmlStructuredErrorContext, &context);
    // Clears the handler before context goes out of scope; otherwise libxml2 would keep a pointer
    // to a dead local.
    xmlSetStructuredErrorFunc(nullptr, nullptr);
}

} // namespace
