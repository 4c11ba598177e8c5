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

std::string Reply(const std::string &Body, const std::string &Attributes = " message-id='101'")
{
    return "<rpc-reply xmlns='" + std::string(kBase) + "'" + Attributes + ">" + Body + "</rpc-reply>";
}

std::string Rows(const std::string &Rows)
{
    return "<data><top xmlns='" + std::string(kDataNs) + "'><Ifmgr><Interfaces>" + Rows +
           "</Interfaces></Ifmgr></top></data>";
}

std::string Repeated(const std::string &Text, size_t Times)
{
    std::string text;
    for (size_t i = 0; i < Times; i++) {
        text += Text;
    }
    return text;
}

// ASCII Text as UTF-16LE after its byte order mark.
std::string Utf16Le(const std::string &Text)
{
    std::string text = "\xff\xfe";
    for (char c : Text) {
        text += c;
        text += '\0';
    }
    return text;
}

const std::string kWarning =
    "<rpc-error><error-tag>in-use</error-tag><error-severity>warning</error-severity></rpc-error>";
const std::string kRefusal = "<rpc-error><error-type>application</error-type><error-tag>data-exists</error-tag>"
                             "<error-severity>error</error-severity><error-path>/rpc/edit-config</error-path>"
                             "<error-message xml:lang='en'>exists</error-message></rpc-error>";

RpcError Error(std::string Tag, std::string Severity = "error", std::string Message = "", std::string Info = "",
               std::string Type = "", std::string Path = "")
{
    return RpcError{std::move(Type), std::move(Tag),     std::move(Severity),
                    std::move(Path), std::move(Message), std::move(Info)};
}

const RpcError kWarningRead = Error("in-use", "warning");
const RpcError kRefusalRead = Error("data-exists", "error", "exists", "", "application", "/rpc/edit-config");

RpcReply Read(ReplyKind Kind, std::optional<std::string> Id = kId)
{
    RpcReply reply;
    reply.kind = Kind;
    reply.messageId = std::move(Id);
    return reply;
}

RpcReply Errors(std::vector<RpcError> Errors, size_t Count = 0, std::optional<std::string> Id = kId)
{
    RpcReply reply = Read(ReplyKind::Errors, std::move(Id));
    reply.errorCount = Count != 0 ? Count : Errors.size();
    reply.errors = std::move(Errors);
    return reply;
}

RpcReply Data(std::optional<std::string> Leaf = std::nullopt, bool RowFound = false)
{
    RpcReply reply = Read(ReplyKind::Data);
    reply.hasData = true;
    reply.row.rowFound = RowFound || Leaf.has_value();
    reply.row.leaf = std::move(Leaf);
    return reply;
}

RpcReply Notification()
{
    RpcReply reply;
    reply.kind = ReplyKind::Notification;
    return reply;
}

// Unreadable, with its problem: only its start is ours, the rest is libxml2's.
RpcReply Unreadable(std::string Problem = "reply is not well-formed XML: ")
{
    RpcReply reply;
    reply.problem = std::move(Problem);
    return reply;
}

struct ShapeCase {
    const char *Name;
    std::string Text;
    RpcReply Expected;
};

void PrintTo(const ShapeCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

std::vector<RpcError> RepeatedErrors(const RpcError &Error, size_t Times)
{
    return std::vector<RpcError>(Times, Error);
}

std::vector<RpcError> Then(std::vector<RpcError> First, const RpcError &Last)
{
    First.push_back(Last);
    return First;
}

const ShapeCase kCases[] = {
    // What the simulated router and routers send.
    {"Ok", okReply(std::string_view("7")), Read(ReplyKind::Ok, "7")},
    {"Refusal",
     errorReply(std::string_view("7"),
                Result{-17, NetconfError{ErrorTag::DataExists, kApplicationLayer, "/rpc/edit-config/config/top/DDR",
                                         "it's <there> & \"so\""}}),
     Errors(
         {Error("data-exists", "error", "it's <there> & \"so\"", "", "application", "/rpc/edit-config/config/top/DDR")},
         0, "7")},
    {"DataWithTheRow", Reply(Rows("<Interface><IfIndex>5</IfIndex><Name>Eth-channel1/0/0:0</Name></Interface>")),
     Data("5")},
    {"DataWithAnotherRowFirst",
     Reply(Rows("<Interface><Name>Cellular1/0/0</Name><IfIndex>3</IfIndex></Interface><Interface><IfIndex> 9 "
                "</IfIndex></Interface>")),
     Data("9")},
    {"DataWithoutTheRow", Reply(Rows("<Interface><Name>Cellular1/0/0</Name><IfIndex>3</IfIndex></Interface>")), Data()},
    {"RowWithoutItsLeaf", Reply(Rows("<Interface><Name>Eth-channel1/0/0:0</Name></Interface>")),
     Data(std::nullopt, true)},
    {"RowOnlyInASecondTable",
     Reply("<data><top xmlns='" + std::string(kDataNs) +
           "'><Ifmgr/><Ifmgr><Interfaces><Interface><IfIndex>5</IfIndex>"
           "</Interface></Interfaces></Ifmgr></top></data>"),
     Data()},
    {"RowInAnotherNamespace",
     Reply("<data><top xmlns='urn:other'><Ifmgr><Interfaces><Interface><IfIndex>5</IfIndex>"
           "</Interface></Interfaces></Ifmgr></top></data>"),
     Data()},
    {"TheLastDataCounts",
     Reply(Rows("<Interface><IfIndex>5</IfIndex></Interface>") + Rows("<Interface><IfIndex>6</IfIndex></Interface>")),
     Data("6")},
    {"EmptyData", Reply("<data/>"), Data()},
    {"RefusalBeforeOk", Reply(kRefusal + "<ok/>"), Errors({kRefusalRead})},
    {"WarningsWithOk", Reply(kWarning + "<ok/>"), Errors({kWarningRead})},
    {"WarningsThenAnError", Reply(kWarning + kWarning + kRefusal), Errors({kWarningRead, kWarningRead, kRefusalRead})},
    {"ManyWarningsThenAFailure", Reply(Repeated(kWarning, kMaxKeptRpcErrors + 4) + kRefusal + kWarning),
     Errors(Then(RepeatedErrors(kWarningRead, kMaxKeptRpcErrors), kRefusalRead), kMaxKeptRpcErrors + 6)},
    {"TooManyFailures", Reply(Repeated(kRefusal, kMaxKeptRpcErrors + 2)),
     Errors(RepeatedErrors(kRefusalRead, kMaxKeptRpcErrors), kMaxKeptRpcErrors + 2)},
    {"ErrorWithoutSeverity", Reply("<rpc-error><error-tag>in-use</error-tag></rpc-error>"), Errors({Error("in-use")})},
    {"FirstOfEachField",
     Reply("<rpc-error><error-tag>a</error-tag><error-tag>b</error-tag><error-info>x</error-info>"
           "<error-info>y</error-info></rpc-error>"),
     Errors({Error("a", "error", "", "x")})},
    {"ErrorInfo",
     Reply("<rpc-error><error-tag>lock-denied</error-tag><error-info><session-id>4</session-id><bad-element> a "
           "</bad-element></error-info></rpc-error>"),
     Errors({Error("lock-denied", "error", "", "session-id=4, bad-element=a")})},
    {"PrefixedErrorInfo",
     "<nc:rpc-reply xmlns:nc='" + std::string(kBase) +
         "'><nc:rpc-error><nc:error-tag>x</nc:error-tag><nc:error-info><nc:bad-element>DDR</nc:bad-element>"
         "<v:why xmlns:v='urn:v'>held</v:why><u:what>y</u:what></nc:error-info></nc:rpc-error></nc:rpc-reply>",
     Errors({Error("x", "error", "", "bad-element=DDR, why=held, u:what=y")}, 0, std::nullopt)},
    {"ErrorInfoText",
     Reply("<rpc-error><error-tag>x</error-tag><error-info> held &amp; kept </error-info></rpc-error>"),
     Errors({Error("x", "error", "", "held & kept")})},
    {"LongErrorInfo",
     Reply("<rpc-error><error-tag>x</error-tag><error-info><bad-element>" + std::string(800, 'i') +
           "</bad-element></error-info></rpc-error>"),
     Errors({Error("x", "error", "", "bad-element=" + std::string(800, 'i'))})},
    {"NestedText", Reply("<rpc-error><error-message>a<b>b</b>c</error-message></rpc-error>"),
     Errors({Error("", "error", "abc")})},
    {"ErrorOutsideTheBaseNamespace", Reply("<rpc-error xmlns='urn:x'><error-tag>x</error-tag></rpc-error><ok/>"),
     Read(ReplyKind::Ok)},
    {"PrettyPrintedWithCrLf",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<rpc-reply message-id=\"101\"\r\n  xmlns=\"" + std::string(kBase) +
         "\">\r\n  <rpc-error>\r\n    <error-tag>in-use</error-tag>\r\n    <error-message>line one\r\nline "
         "two\rend</error-message>\r\n  </rpc-error>\r\n</rpc-reply>\r\n",
     Errors({Error("in-use", "error", "line one\nline two\nend")})},
    {"Prefixed", "<nc:rpc-reply xmlns:nc='" + std::string(kBase) + "' message-id='1'><nc:ok/></nc:rpc-reply>",
     Read(ReplyKind::Ok, "1")},
    {"MessageIdNormalized", Reply("<ok/>", " message-id='a\tb\r\nc&amp;&lt;&#38;&#x41;&amp;#38;'"),
     Read(ReplyKind::Ok, "a b c&<&A&#38;")},
    {"PrefixedMessageIdIsNotIt", Reply("<ok/>", " xmlns:p='urn:p' p:message-id='1'"),
     Read(ReplyKind::Ok, std::nullopt)},
    {"NoMessageId", Reply("<ok/>", ""), Read(ReplyKind::Ok, std::nullopt)},
    {"NothingInside", Reply(""), Read(ReplyKind::Empty)},
    {"Notification",
     "<notification xmlns='urn:ietf:params:xml:ns:netconf:notification:1.0'><eventTime>t</eventTime></notification>",
     Notification()},
    // What XML allows beside it.
    {"CommentsAndProcessingInstructions",
     "<?xml version='1.0'?><!-- a -->" +
         Reply("<!-- c --><?pi x?><rpc-error><error-tag>in<!-- c -->-use</error-tag>"
               "</rpc-error>") +
         "<!-- after -->",
     Errors({Error("in-use")})},
    {"Cdata", Reply("<rpc-error><error-message><![CDATA[<x> & ]]>y</error-message></rpc-error>"),
     Errors({Error("", "error", "<x> & y")})},
    {"CharacterReferences", Reply("<rpc-error><error-message>&#65;&#x42;&lt;&#233;</error-message></rpc-error>"),
     Errors({Error("", "error", "AB<\xc3\xa9")})},
    {"Utf8Text", Reply("<rpc-error><error-message>\xc3\xa9\xe2\x82\xac</error-message></rpc-error>"),
     Errors({Error("", "error", "\xc3\xa9\xe2\x82\xac")})},
    {"ByteOrderMark", "\xef\xbb\xbf" + Reply("<ok/>"), Read(ReplyKind::Ok)},
    {"Latin1",
     "<?xml version='1.0' encoding='ISO-8859-1'?>" + Reply("<rpc-error><error-message>\xe9</error-message>"
                                                           "</rpc-error>"),
     Errors({Error("", "error", "\xc3\xa9")})},
    {"Utf16WithByteOrderMark", Utf16Le(Reply("<ok/>")), Read(ReplyKind::Ok)},
    // libxml2 2.9 reading from memory refused a name this long in Shift_JIS
    // ("Couldn't find end of Start Tag"); the push parser reads it.
    {"LongShiftJisName",
     "<?xml version='1.0' encoding='shift_jis'?>" + Reply("<data><top " + std::string(100, '\xb1') + "='1'/></data>"),
     Data()},
    {"UndeclaredPrefixKeptInTheName", Reply("<x:ok/>"), Read(ReplyKind::Empty)},
    {"DefaultNamespaceUndeclared", Reply("<data><top xmlns=''><x/></top></data>"), Data()},
    {"NulAfterTheRoot", Reply("<ok/>") + std::string("<!-- c -->\0<junk", 16), Read(ReplyKind::Ok)},
    // Refused.
    {"NotAReply", "<hello xmlns='" + std::string(kBase) + "'/>", Unreadable("expected an rpc-reply, got <hello>")},
    {"ReplyInNoNamespace", "<rpc-reply message-id='101'><ok/></rpc-reply>",
     Unreadable("expected an rpc-reply, got <rpc-reply>")},
    {"DocumentType", "<!DOCTYPE r [<!ENTITY e 'x'>]>" + Reply("<ok/>"),
     Unreadable("reply is not well-formed XML: document type declarations are not accepted")},
    {"UnknownEntity", Reply("<rpc-error><error-message>&e;</error-message></rpc-error>"), Unreadable()},
    {"Truncated", "<rpc-reply xmlns='" + std::string(kBase) + "'><ok/>", Unreadable()},
    {"TruncatedInAnError", Reply(kRefusal).substr(0, 150), Unreadable()},
    {"MismatchedEndTag", Reply("<ok></ko>"), Unreadable()},
    {"DuplicateAttribute", Reply("<ok a='1' a='2'/>"), Unreadable()},
    {"TextAfterRoot", Reply("<ok/>") + "x", Unreadable()},
    {"SecondRoot", Reply("<ok/>") + "<ok/>", Unreadable()},
    {"NulInsideTheRoot", std::string("<rpc-reply xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'>\0</rpc-reply>", 71),
     Unreadable()},
    {"ControlCharacter", Reply("<rpc-error><error-message>\x01</error-message></rpc-error>"), Unreadable()},
    {"Utf8Cut", Reply("<rpc-error><error-message>\xc3</error-message></rpc-error>"), Unreadable()},
    {"Empty", "", Unreadable()},
    {"AsDeepAsLibxml2Goes", Reply(Repeated("<d>", 256) + Repeated("</d>", 256)), Read(ReplyKind::Empty)},
    {"TooDeep", Reply(Repeated("<d>", 257) + Repeated("</d>", 257)), Unreadable()},
};

RowQuery LookupQuery(std::string_view Name)
{
    static constexpr std::string_view kPath[] = {"top", "Ifmgr", "Interfaces"};
    RowQuery query;
    query.ns = kDataNs;
    query.path = kPath;
    query.pathLength = 3;
    query.row = "Interface";
    query.key = "Name";
    query.keyValue = Name;
    query.leaf = "IfIndex";
    return query;
}

std::string Describe(const RpcReply &Reply)
{
    std::string text = "kind " + std::to_string(static_cast<int>(Reply.kind)) + ", id " +
                       Reply.messageId.value_or("(none)") + ", " + std::to_string(Reply.errorCount) + " errors";
    for (const RpcError &error : Reply.errors) {
        text += " [" + error.type + "|" + error.tag + "|" + error.severity + "|" + error.path + "|" + error.message +
                "|" + error.info + "]";
    }
    text += Reply.hasData ? ", data" : "";
    text += Reply.row.rowFound ? ", row " + Reply.row.leaf.value_or("(no leaf)") : ", no row";
    return text + (Reply.problem.empty() ? "" : ", problem " + Reply.problem);
}

// Equal but for the end of an unreadable reply's problem, which is libxml2's wording.
void ExpectReads(const RpcReply &Read, const RpcReply &Expected)
{
    RpcReply read = Read;
    if (Expected.kind == ReplyKind::Unreadable) {
        EXPECT_EQ(read.problem.compare(0, Expected.problem.size(), Expected.problem), 0) << read.problem;
        EXPECT_GT(read.problem.size(), std::string("reply is not well-formed XML: ").size()) << "says why";
        read.problem = Expected.problem;
    }
    EXPECT_EQ(read, Expected) << "read:     " << Describe(Read) << "\nexpected: " << Describe(Expected);
}

std::vector<std::string> g_diagnostics;

void KeepDiagnostic(const char *Line)
{
    g_diagnostics.emplace_back(Line);
}

class ReplyShape : public testing::TestWithParam<ShapeCase> {
  protected:
    void SetUp() override
    {
        g_diagnostics.clear();
        qx::xml::setDiagnosticSink(KeepDiagnostic);
    }
    void TearDown() override
    {
        qx::xml::setDiagnosticSink(nullptr);
    }
};

TEST_P(ReplyShape, ReadsAsExpected)
{
    const RowQuery query = LookupQuery("Eth-channel1/0/0:0");
    ExpectReads(readRpcReply(GetParam().Text, &query), GetParam().Expected);
    EXPECT_LE(g_diagnostics.size(), qx::xml::maxDiagnosticsPerParse + 1);
}

INSTANTIATE_TEST_SUITE_P(ReplyReading, ReplyShape, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ShapeCase> &Info) { return Info.param.Name; });

// The client keeps one reader and one reply for the session: nothing of one
// reply (its message-id, errors, row, the parser's state) may carry into the
// next, whatever came before it.
TEST(ReplyReader, ReusedReaderReadsEachReplyAsAFreshOne)
{
    const RowQuery query = LookupQuery("Eth-channel1/0/0:0");
    ReplyReader reader;
    RpcReply reply;
    for (int round = 0; round < 2; round++) {
        for (const ShapeCase &Case : kCases) {
            SCOPED_TRACE(Case.Name);
            reader.read(Case.Text, &query, reply);
            EXPECT_EQ(reply, readRpcReply(Case.Text, &query)) << Describe(reply);
        }
    }
}

TEST(ReplyReader, AnswersTheLookupFromTheNamedRowOnly)
{
    const std::string text = Reply(Rows("<Interface><Name>Cellular1/0/0</Name><IfIndex>3</IfIndex></Interface>"
                                        "<Interface><IfIndex>5</IfIndex><Name>Eth-channel1/0/0:0</Name></Interface>"));
    RowQuery query = LookupQuery("Eth-channel1/0/0:0");
    EXPECT_EQ(readRpcReply(text, &query).row.leaf, "5");
    query = LookupQuery("Cellular1/0/0");
    EXPECT_EQ(readRpcReply(text, &query).row.leaf, "3");
    query = LookupQuery("Nope");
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
        many += "<d" + std::to_string(i) + "/>";
    }
    reader.read(Reply("<data>" + many + "</data>"), nullptr, reply);
    EXPECT_EQ(reply.kind, ReplyKind::Data);
    EXPECT_FALSE(reader.keepsParser()) << "the parser that read thousands of names is made anew";
    reader.read(okReply(std::string_view("8")), nullptr, reply);
    EXPECT_EQ(reply.kind, ReplyKind::Ok);
    EXPECT_TRUE(reader.keepsParser());

    reader.read(Reply("<rpc-error><error-message>" + std::string(100000, 'm') + "</error-message></rpc-error>"),
                nullptr, reply);
    ASSERT_EQ(reply.errors.size(), 1U);
    EXPECT_FALSE(reader.keepsParser());
    releaseExcess(reply, 16384);
    EXPECT_EQ(reply, RpcReply()) << "a reply holding 100 kB is given back";
    reader.read(Reply(kRefusal), nullptr, reply);
    const RpcReply small = reply;
    releaseExcess(reply, 16384);
    EXPECT_EQ(reply, small) << "a small reply keeps its memory for the next";
}

} // namespace
