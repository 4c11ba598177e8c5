// The shapes of message a router may send, each with the RpcReply it must
// read as: what routers send on the steady path, what XML allows beside it
// (comments, CDATA, references, prefixes, other encodings), and what must be
// refused. A reader kept from message to message reads each as a fresh one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qxNetconf/ReplyReading.h"
#include "qxNetconf/ReplyText.h"

namespace {

using namespace qx::netconf;

constexpr char kBase[] = "urn:ietf:params:xml:ns:netconf:base:1.0";
constexpr char kDataNs[] = "http://www.example.com/netconf/data:1.0";
constexpr char kId[] = "101";

// The attributes are pasted directly behind the namespace's closing quote, so they must begin with
// a space. The default carries the same id as kId, which the expected replies use by default; pass
// "" for a reply without a message-id.
std::string replyXml(const std::string &body, const std::string &attributes = " message-id='101'")
{
    return "<rpc-reply xmlns='" + std::string(kBase) + "'" + attributes + ">" + body + "</rpc-reply>";
}

// Wraps the rows in the elements that lookupQuery names as its path, in the same namespace. A
// change to either has to be made in both, or the lookups find nothing.
std::string rows(const std::string &rows)
{
    return "<data><top xmlns='" + std::string(kDataNs) + "'><Ifmgr><Interfaces>" + rows +
           "</Interfaces></Ifmgr></top></data>";
}

std::string repeated(const std::string &text, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; i++) {
        out += text;
    }
    return out;
}

// ASCII text as UTF-16LE after its byte order mark.
std::string utf16Le(const std::string &text)
{
    std::string out = "\xff\xfe";
    for (char c : text) {
        out += c;
        // The high byte of an ASCII character is zero. std::string keeps it, as its length does
        // not end at a nul.
        out += '\0';
    }
    return out;
}

// Pairs with kWarningRead, as kRefusal does with kRefusalRead: the XML here and the fields there
// have to change together.
const std::string kWarning =
    "<rpc-error><error-tag>in-use</error-tag><error-severity>warning</error-severity></rpc-error>";
const std::string kRefusal = "<rpc-error><error-type>application</error-type><error-tag>data-exists</error-tag>"
                             "<error-severity>error</error-severity><error-path>/rpc/edit-config</error-path>"
                             "<error-message xml:lang='en'>exists</error-message></rpc-error>";

// The parameters are ordered by how often the cases need them, not as in RpcError, where type
// comes first and path stands before message. The default severity is "error" because that is what
// an rpc-error without a severity must read as.
RpcError error(std::string tag, std::string severity = "error", std::string message = "", std::string info = "",
               std::string type = "", std::string path = "")
{
    return RpcError{std::move(type), std::move(tag),     std::move(severity),
                    std::move(path), std::move(message), std::move(info)};
}

const RpcError kWarningRead = error("in-use", "warning");
const RpcError kRefusalRead = error("data-exists", "error", "exists", "", "application", "/rpc/edit-config");

// The id defaults to the one replyXml writes. Pass nullopt for a reply that carries none.
RpcReply replyOf(ReplyKind kind, std::optional<std::string> id = kId)
{
    RpcReply reply;
    reply.kind = kind;
    reply.messageId = std::move(id);
    return reply;
}

// A count of 0 means as many as are listed. It is given only where the reply holds more errors
// than the reader keeps, since errorCount covers all that were seen and the list only those kept.
RpcReply errors(std::vector<RpcError> errors, size_t count = 0, std::optional<std::string> id = kId)
{
    RpcReply reply = replyOf(ReplyKind::Errors, std::move(id));
    // The size has to be taken before the list is moved away on the next line; after the move it
    // would be 0.
    reply.errorCount = count != 0 ? count : errors.size();
    reply.errors = std::move(errors);
    return reply;
}

// Covers three outcomes of a lookup: data() for no matching row, data(std::nullopt, true) for a
// row that lacks its leaf, and data("5") for a row with the value 5.
RpcReply data(std::optional<std::string> leaf = std::nullopt, bool rowFound = false)
{
    RpcReply reply = replyOf(ReplyKind::Data);
    reply.hasData = true;
    // A leaf cannot come without its row, so giving one implies rowFound.
    reply.row.rowFound = rowFound || leaf.has_value();
    reply.row.leaf = std::move(leaf);
    return reply;
}

RpcReply notification()
{
    RpcReply reply;
    reply.kind = ReplyKind::Notification;
    return reply;
}

// Unreadable, with its problem: only its start is ours, the rest is libxml2's.
RpcReply unreadable(std::string problem = "reply is not well-formed XML: ")
{
    // Leaves kind at its default, which therefore has to be Unreadable. The message-id stays unset
    // too: MismatchedEndTag has an id of 101 in its opening tag, yet nothing read before the
    // failure may show in the result.
    RpcReply reply;
    reply.problem = std::move(problem);
    return reply;
}

struct ShapeCase {
    const char *name;
    std::string text;
    RpcReply expected;
};

void PrintTo(const ShapeCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

std::vector<RpcError> repeatedErrors(const RpcError &error, size_t times)
{
    return std::vector<RpcError>(times, error);
}

// Takes the list by value, so the caller's own list is left as it was.
std::vector<RpcError> then(std::vector<RpcError> first, const RpcError &last)
{
    first.push_back(last);
    return first;
}

// The reader keeps kMaxKeptRpcErrors errors but counts all. ManyWarningsThenAFailure has that many
// plus 4 warnings, a refusal and one more warning, so plus 6 in the count; the refusal is still
// kept behind the full list, because it decides the result. TooManyFailures already has a failure
// in its list, so the two beyond the limit are only counted. NulAfterTheRoot gives its length, 10
// + 1 + 5 = 16, because a plain literal would end at the nul.
const ShapeCase kCases[] = {
    // What the simulated router and routers send.
    {"Ok", okReply(std::string_view("7")), replyOf(ReplyKind::Ok, "7")},
    {"Refusal",
     errorReply(std::string_view("7"),
                Result{-17, NetconfError{ErrorTag::DataExists, kApplicationLayer, "/rpc/edit-config/config/top/DDR",
                                         "it's <there> & \"so\""}}),
     errors(
         {error("data-exists", "error", "it's <there> & \"so\"", "", "application", "/rpc/edit-config/config/top/DDR")},
         0, "7")},
    {"DataWithTheRow", replyXml(rows("<Interface><IfIndex>5</IfIndex><Name>Eth-channel1/0/0:0</Name></Interface>")),
     data("5")},
    {"DataWithAnotherRowFirst",
     replyXml(rows("<Interface><Name>Cellular1/0/0</Name><IfIndex>3</IfIndex></Interface><Interface><IfIndex> 9 "
                   "</IfIndex></Interface>")),
     data("9")},
    {"DataWithoutTheRow", replyXml(rows("<Interface><Name>Cellular1/0/0</Name><IfIndex>3</IfIndex></Interface>")),
     data()},
    {"RowWithoutItsLeaf", replyXml(rows("<Interface><Name>Eth-channel1/0/0:0</Name></Interface>")),
     data(std::nullopt, true)},
    {"RowOnlyInASecondTable",
     replyXml("<data><top xmlns='" + std::string(kDataNs) +
              "'><Ifmgr/><Ifmgr><Interfaces><Interface><IfIndex>5</IfIndex>"
              "</Interface></Interfaces></Ifmgr></top></data>"),
     data()},
    {"RowInAnotherNamespace",
     replyXml("<data><top xmlns='urn:other'><Ifmgr><Interfaces><Interface><IfIndex>5</IfIndex>"
              "</Interface></Interfaces></Ifmgr></top></data>"),
     data()},
    {"TheLastDataCounts",
     replyXml(rows("<Interface><IfIndex>5</IfIndex></Interface>") +
              rows("<Interface><IfIndex>6</IfIndex></Interface>")),
     data("6")},
    {"EmptyData", replyXml("<data/>"), data()},
    {"RefusalBeforeOk", replyXml(kRefusal + "<ok/>"), errors({kRefusalRead})},
    {"WarningsWithOk", replyXml(kWarning + "<ok/>"), errors({kWarningRead})},
    {"WarningsThenAnError", replyXml(kWarning + kWarning + kRefusal),
     errors({kWarningRead, kWarningRead, kRefusalRead})},
    {"ManyWarningsThenAFailure", replyXml(repeated(kWarning, kMaxKeptRpcErrors + 4) + kRefusal + kWarning),
     errors(then(repeatedErrors(kWarningRead, kMaxKeptRpcErrors), kRefusalRead), kMaxKeptRpcErrors + 6)},
    {"TooManyFailures", replyXml(repeated(kRefusal, kMaxKeptRpcErrors + 2)),
     errors(repeatedErrors(kRefusalRead, kMaxKeptRpcErrors), kMaxKeptRpcErrors + 2)},
    {"ErrorWithoutSeverity", replyXml("<rpc-error><error-tag>in-use</error-tag></rpc-error>"),
     errors({error("in-use")})},
    {"FirstOfEachField",
     replyXml("<rpc-error><error-tag>a</error-tag><error-tag>b</error-tag><error-info>x</error-info>"
              "<error-info>y</error-info></rpc-error>"),
     errors({error("a", "error", "", "x")})},
    {"ErrorInfo",
     replyXml("<rpc-error><error-tag>lock-denied</error-tag><error-info><session-id>4</session-id><bad-element> a "
              "</bad-element></error-info></rpc-error>"),
     errors({error("lock-denied", "error", "", "session-id=4, bad-element=a")})},
    {"PrefixedErrorInfo",
     "<nc:rpc-reply xmlns:nc='" + std::string(kBase) +
         "'><nc:rpc-error><nc:error-tag>x</nc:error-tag><nc:error-info><nc:bad-element>DDR</nc:bad-element>"
         "<v:why xmlns:v='urn:v'>held</v:why><u:what>y</u:what></nc:error-info></nc:rpc-error></nc:rpc-reply>",
     errors({error("x", "error", "", "bad-element=DDR, why=held, u:what=y")}, 0, std::nullopt)},
    {"ErrorInfoText",
     replyXml("<rpc-error><error-tag>x</error-tag><error-info> held &amp; kept </error-info></rpc-error>"),
     errors({error("x", "error", "", "held & kept")})},
    {"LongErrorInfo",
     replyXml("<rpc-error><error-tag>x</error-tag><error-info><bad-element>" + std::string(800, 'i') +
              "</bad-element></error-info></rpc-error>"),
     errors({error("x", "error", "", "bad-element=" + std::string(800, 'i'))})},
    {"NestedText", replyXml("<rpc-error><error-message>a<b>b</b>c</error-message></rpc-error>"),
     errors({error("", "error", "abc")})},
    {"ErrorOutsideTheBaseNamespace", replyXml("<rpc-error xmlns='urn:x'><error-tag>x</error-tag></rpc-error><ok/>"),
     replyOf(ReplyKind::Ok)},
    {"PrettyPrintedWithCrLf",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<rpc-reply message-id=\"101\"\r\n  xmlns=\"" + std::string(kBase) +
         "\">\r\n  <rpc-error>\r\n    <error-tag>in-use</error-tag>\r\n    <error-message>line one\r\nline "
         "two\rend</error-message>\r\n  </rpc-error>\r\n</rpc-reply>\r\n",
     errors({error("in-use", "error", "line one\nline two\nend")})},
    {"Prefixed", "<nc:rpc-reply xmlns:nc='" + std::string(kBase) + "' message-id='1'><nc:ok/></nc:rpc-reply>",
     replyOf(ReplyKind::Ok, "1")},
    {"MessageIdNormalized", replyXml("<ok/>", " message-id='a\tb\r\nc&amp;&lt;&#38;&#x41;&amp;#38;'"),
     replyOf(ReplyKind::Ok, "a b c&<&A&#38;")},
    {"PrefixedMessageIdIsNotIt", replyXml("<ok/>", " xmlns:p='urn:p' p:message-id='1'"),
     replyOf(ReplyKind::Ok, std::nullopt)},
    {"NoMessageId", replyXml("<ok/>", ""), replyOf(ReplyKind::Ok, std::nullopt)},
    {"NothingInside", replyXml(""), replyOf(ReplyKind::Empty)},
    {"Notification",
     "<notification xmlns='urn:ietf:params:xml:ns:netconf:notification:1.0'><eventTime>t</eventTime></notification>",
     notification()},
    // What XML allows beside it.
    {"CommentsAndProcessingInstructions",
     "<?xml version='1.0'?><!-- a -->" +
         replyXml("<!-- c --><?pi x?><rpc-error><error-tag>in<!-- c -->-use</error-tag>"
                  "</rpc-error>") +
         "<!-- after -->",
     errors({error("in-use")})},
    {"Cdata", replyXml("<rpc-error><error-message><![CDATA[<x> & ]]>y</error-message></rpc-error>"),
     errors({error("", "error", "<x> & y")})},
    {"CharacterReferences", replyXml("<rpc-error><error-message>&#65;&#x42;&lt;&#233;</error-message></rpc-error>"),
     errors({error("", "error", "AB<\xc3\xa9")})},
    {"Utf8Text", replyXml("<rpc-error><error-message>\xc3\xa9\xe2\x82\xac</error-message></rpc-error>"),
     errors({error("", "error", "\xc3\xa9\xe2\x82\xac")})},
    {"ByteOrderMark", "\xef\xbb\xbf" + replyXml("<ok/>"), replyOf(ReplyKind::Ok)},
    {"Latin1",
     "<?xml version='1.0' encoding='ISO-8859-1'?>" + replyXml("<rpc-error><error-message>\xe9</error-message>"
                                                              "</rpc-error>"),
     errors({error("", "error", "\xc3\xa9")})},
    {"Utf16WithByteOrderMark", utf16Le(replyXml("<ok/>")), replyOf(ReplyKind::Ok)},
    // libxml2 2.9 reading from memory refused a name this long in Shift_JIS
    // ("Couldn't find end of Start Tag"); the push parser reads it.
    {"LongShiftJisName",
     "<?xml version='1.0' encoding='shift_jis'?>" +
         replyXml("<data><top " + std::string(100, '\xb1') + "='1'/></data>"),
     data()},
    {"UndeclaredPrefixKeptInTheName", replyXml("<x:ok/>"), replyOf(ReplyKind::Empty)},
    {"DefaultNamespaceUndeclared", replyXml("<data><top xmlns=''><x/></top></data>"), data()},
    {"NulAfterTheRoot", replyXml("<ok/>") + std::string("<!-- c -->\0<junk", 16), replyOf(ReplyKind::Ok)},
    // Refused.
    {"NotAReply", "<hello xmlns='" + std::string(kBase) + "'/>", unreadable("expected an rpc-reply, got <hello>")},
    {"ReplyInNoNamespace", "<rpc-reply message-id='101'><ok/></rpc-reply>",
     unreadable("expected an rpc-reply, got <rpc-reply>")},
    {"DocumentType", "<!DOCTYPE r [<!ENTITY e 'x'>]>" + replyXml("<ok/>"),
     unreadable("reply is not well-formed XML: document type declarations are not accepted")},
    {"UnknownEntity", replyXml("<rpc-error><error-message>&e;</error-message></rpc-error>"), unreadable()},
    {"Truncated", "<rpc-reply xmlns='" + std::string(kBase) + "'><ok/>", unreadable()},
    {"TruncatedInAnError", replyXml(kRefusal).substr(0, 150), unreadable()},
    {"MismatchedEndTag", replyXml("<ok></ko>"), unreadable()},
    {"DuplicateAttribute", replyXml("<ok a='1' a='2'/>"), unreadable()},
    {"TextAfterRoot", replyXml("<ok/>") + "x", unreadable()},
    {"SecondRoot", replyXml("<ok/>") + "<ok/>", unreadable()},
    {"NulInsideTheRoot", std::string("<rpc-reply xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'>\0</rpc-reply>", 71),
     unreadable()},
    {"ControlCharacter", replyXml("<rpc-error><error-message>\x01</error-message></rpc-error>"), unreadable()},
    {"Utf8Cut", replyXml("<rpc-error><error-message>\xc3</error-message></rpc-error>"), unreadable()},
    {"Empty", "", unreadable()},
    {"AsDeepAsLibxml2Goes", replyXml(repeated("<d>", 256) + repeated("</d>", 256)), replyOf(ReplyKind::Empty)},
    {"TooDeep", replyXml(repeated("<d>", 257) + repeated("</d>", 257)), unreadable()},
};

// Asks for the IfIndex of the Interface whose Name is the given one, below top, Ifmgr and
// Interfaces. The cases fix the finer rules: the path follows the first Ifmgr only, so a row in a
// second one is not found; with two data elements the last one answers, giving 6 and not 5; and a
// row in another namespace does not count.
RowQuery lookupQuery(std::string_view name)
{
    // Static, because the returned query points at this array after the function has ended.
    static constexpr std::string_view kPath[] = {"top", "Ifmgr", "Interfaces"};
    RowQuery query;
    query.ns = kDataNs;
    query.path = kPath;
    // Has to equal the number of names in kPath; the query cannot tell the length from the
    // pointer.
    query.pathLength = 3;
    query.row = "Interface";
    query.key = "Name";
    query.keyValue = name;
    query.leaf = "IfIndex";
    return query;
}

// Spells out the whole reply for failure messages, since a failed comparison of two replies would
// not say which field differs. An absent id, leaf or row gets its own wording, so that it is not
// mistaken for an empty value.
std::string describe(const RpcReply &reply)
{
    std::string text = "kind " + std::to_string(static_cast<int>(reply.kind)) + ", id " +
                       reply.messageId.value_or("(none)") + ", " + std::to_string(reply.errorCount) + " errors";
    for (const RpcError &error : reply.errors) {
        text += " [" + error.type + "|" + error.tag + "|" + error.severity + "|" + error.path + "|" + error.message +
                "|" + error.info + "]";
    }
    text += reply.hasData ? ", data" : "";
    text += reply.row.rowFound ? ", row " + reply.row.leaf.value_or("(no leaf)") : ", no row";
    return text + (reply.problem.empty() ? "" : ", problem " + reply.problem);
}

// Equal but for the end of an unreadable reply's problem, which is libxml2's wording.
void expectReads(const RpcReply &reading, const RpcReply &expected)
{
    // A copy, so that the problem can be replaced below before the two replies are compared.
    RpcReply read = reading;
    if (expected.kind == ReplyKind::Unreadable) {
        // Checks that the expected problem is the start of the one read.
        EXPECT_EQ(read.problem.compare(0, expected.problem.size(), expected.problem), 0) << read.problem;
        // The common start has 30 characters, so a longer text means that a cause follows it. The
        // problems worded differently pass as well: "expected an rpc-reply, got <hello>" has 34.
        EXPECT_GT(read.problem.size(), std::string("reply is not well-formed XML: ").size()) << "says why";
        // With the problem already checked, both sides get the same text, and the comparison below
        // still covers the kind, id, errors and row.
        read.problem = expected.problem;
    }
    EXPECT_EQ(read, expected) << "read:     " << describe(read) << "\nexpected: " << describe(expected);
}

// Global because the sink is a plain function, which has no other place to keep what it is given.
std::vector<std::string> g_diagnostics;

void keepDiagnostic(const char *line)
{
    // Makes a string of its own from the line, so nothing depends on how long the parser's buffer
    // lives.
    g_diagnostics.emplace_back(line);
}

class ReplyShape : public testing::TestWithParam<ShapeCase> {
  protected:
    void SetUp() override
    {
        // Cleared before the sink is installed, so the count in the test covers this case's parse
        // alone.
        g_diagnostics.clear();
        qx::xml::setDiagnosticSink(keepDiagnostic);
    }
    void TearDown() override
    {
        // Takes the sink out again, so that the tests that follow do not add to g_diagnostics.
        qx::xml::setDiagnosticSink(nullptr);
    }
};

TEST_P(ReplyShape, ReadsAsExpected)
{
    // The query goes along with every case, including those without data, where it must leave the
    // row unfound.
    const RowQuery query = lookupQuery("Eth-channel1/0/0:0");
    expectReads(readRpcReply(GetParam().text, &query), GetParam().expected);
    // However broken the message, the parser may report only up to its limit and one line more, so
    // a bad reply cannot flood the log.
    EXPECT_LE(g_diagnostics.size(), qx::xml::maxDiagnosticsPerParse + 1);
}

INSTANTIATE_TEST_SUITE_P(ReplyReading, ReplyShape, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ShapeCase> &Info) { return Info.param.name; });

// The client keeps one reader and one reply for the session: nothing of one
// reply (its message-id, errors, row, the parser's state) may carry into the
// next, whatever came before it.
TEST(ReplyReader, ReusedReaderReadsEachReplyAsAFreshOne)
{
    const RowQuery query = lookupQuery("Eth-channel1/0/0:0");
    ReplyReader reader;
    RpcReply reply;
    // The second round puts the first case behind the last, TooDeep, whose parse ended in an
    // error, and repeats each case on a reader that has seen all the others.
    for (int round = 0; round < 2; round++) {
        for (const ShapeCase &testCase : kCases) {
            SCOPED_TRACE(testCase.name);
            reader.read(testCase.text, &query, reply);
            // ReplyShape holds readRpcReply to the table, so it can serve as the measure here. The
            // problem is compared in full this time, libxml2's wording included.
            EXPECT_EQ(reply, readRpcReply(testCase.text, &query)) << describe(reply);
        }
    }
}

TEST(ReplyReader, AnswersTheLookupFromTheNamedRowOnly)
{
    // In the second row the IfIndex comes before the Name, so the reader has to hold the value
    // until it knows whether the row is the one asked for.
    const std::string text =
        replyXml(rows("<Interface><Name>Cellular1/0/0</Name><IfIndex>3</IfIndex></Interface>"
                      "<Interface><IfIndex>5</IfIndex><Name>Eth-channel1/0/0:0</Name></Interface>"));
    RowQuery query = lookupQuery("Eth-channel1/0/0:0");
    EXPECT_EQ(readRpcReply(text, &query).row.leaf, "5");
    // The first row must answer as well: the 5 in the row behind it may not replace its 3.
    query = lookupQuery("Cellular1/0/0");
    EXPECT_EQ(readRpcReply(text, &query).row.leaf, "3");
    query = lookupQuery("Nope");
    EXPECT_FALSE(readRpcReply(text, &query).row.rowFound);
    EXPECT_FALSE(readRpcReply(text).row.rowFound) << "no query, no row";
}

// A router's reply of many thousand elements, or one long error message,
// must not leave the client holding its memory (the parser's dictionary
// included) for the rest of the session.
TEST(ReplyReader, KeepsNoMoreMemoryThanItsBoundAfterALargeReply)
{
    ReplyReader reader;
    RpcReply reply;
    reader.read(okReply(std::string_view("7")), nullptr, reply);
    EXPECT_TRUE(reader.keepsParser()) << "a small reply keeps the parser";
    std::string many;
    for (int i = 0; i < 2000; i++) {
        // Each name is different because libxml2's dictionary stores a name once; 2000 equal
        // elements would hardly make it grow.
        many += "<d" + std::to_string(i) + "/>";
    }
    reader.read(replyXml("<data>" + many + "</data>"), nullptr, reply);
    EXPECT_EQ(reply.kind, ReplyKind::Data);
    EXPECT_FALSE(reader.keepsParser()) << "the parser that read thousands of names is made anew";
    // Reading must work again right after the parser was dropped, and a small reply lets the new
    // one be kept.
    reader.read(okReply(std::string_view("8")), nullptr, reply);
    EXPECT_EQ(reply.kind, ReplyKind::Ok);
    EXPECT_TRUE(reader.keepsParser());

    // This time the size lies in a single text and not in many names, so the bound has to cover
    // the parser's text buffers as well as its dictionary.
    reader.read(replyXml("<rpc-error><error-message>" + std::string(100000, 'm') + "</error-message></rpc-error>"),
                nullptr, reply);
    ASSERT_EQ(reply.errors.size(), 1U);
    EXPECT_FALSE(reader.keepsParser());
    // The message of 100000 bytes is above the bound of 16384, so the reply is put back to its
    // default state, errors and id included. Its contents must therefore be used before this call.
    releaseExcess(reply, 16384);
    EXPECT_EQ(reply, RpcReply()) << "a reply holding 100 kB is given back";
    reader.read(replyXml(kRefusal), nullptr, reply);
    // Copied before the call, to show that a reply below the bound comes through unchanged.
    const RpcReply small = reply;
    releaseExcess(reply, 16384);
    EXPECT_EQ(reply, small) << "a small reply keeps its memory for the next";
}

} // namespace
