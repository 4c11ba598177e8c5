// Replies read in place by the plain reader must say exactly what libxml2's
// reading says, and whatever the plain reader leaves to libxml2 must still
// be read as before: the table holds what routers send on the steady path
// and each way out of the plain subset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qxNetconf/ReplyReading.h"
#include "qxNetconf/ReplyText.h"

namespace {

using namespace qx::netconf;

// Reads each reply of a table by two routes, the in-place reader and libxml2, and requires equal
// RpcReply values. readParsedRpcReply gives the reference, readPlainRpcReply must answer or
// decline as the row says, and readRpcReply must agree with the reference on either route. Small
// helpers build the texts, and LookupQuery asks for one interface row in the data they produce.
// The last tests keep one ReplyReader over many replies, to show that nothing is carried over and
// that memory is given back after a large one.
constexpr char kBase[] = "urn:ietf:params:xml:ns:netconf:base:1.0";
constexpr char kDataNs[] = "http://www.example.com/netconf/data:1.0";

// Attributes is pasted directly behind the namespace, so it has to bring its own leading space, as
// the default does. An empty string leaves the message-id out.
std::string Reply(const std::string &Body, const std::string &Attributes = " message-id='101'")
{
    return "<rpc-reply xmlns='" + std::string(kBase) + "'" + Attributes + ">" + Body + "</rpc-reply>";
}

// Wraps the rows in the path top, Ifmgr, Interfaces that LookupQuery searches. Changing one
// without the other would make the lookups find nothing.
std::string Rows(const std::string &Rows)
{
    return "<data><top xmlns='" + std::string(kDataNs) + "'><Ifmgr><Interfaces>" + Rows +
           "</Interfaces></Ifmgr></top></data>";
}

// Depth counts only the d elements. The rpc-reply around them adds one level, which is why the
// deepest plain row uses maxPlainDepth - 1.
std::string Nested(int Depth)
{
    std::string text;
    for (int i = 0; i < Depth; i++) {
        text += "<d>";
    }
    for (int i = 0; i < Depth; i++) {
        text += "</d>";
    }
    return text;
}

std::string Repeated(const std::string &Text, size_t Times)
{
    std::string text;
    for (size_t i = 0; i < Times; i++) {
        text += Text;
    }
    return text;
}

std::string Warning()
{
    return "<rpc-error><error-tag>in-use</error-tag><error-severity>warning</error-severity></rpc-error>";
}

// Defined ahead of kCases, whose rows are built from it during static initialisation.
const std::string kRefusal = "<rpc-error><error-type>application</error-type><error-tag>data-exists</error-tag>"
                             "<error-severity>error</error-severity><error-path>/rpc/edit-config</error-path>"
                             "<error-message xml:lang='en'>exists</error-message></rpc-error>";

// One reply text and the route expected for it. With Plain false the plain reader has to decline,
// which does not make the text bad: the Comment row is well-formed XML, the Unclosed row is not.
struct PlainCase {
    const char *Name;
    std::string Text;
    bool Plain; // read in place, not by libxml2
};

void PrintTo(const PlainCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

// The plain reader must repeat XML's normalisation to match libxml2. Line ends in text become
// single line feeds, so "one\r\nline two\rend" reads as three lines. In an attribute a tab or line
// end becomes a space, so the message-id 'a\tb\r\nc&amp;&lt;' reads as "a b c&<".
// ManyWarningsThenAFailure puts the failure behind maxKeptRpcErrors + 4 warnings, so both routes
// must treat errors past the cap alike.
const PlainCase kCases[] = {
    // What the simulated router and routers send.
    {"Ok", okReply(std::string_view("7")), true},
    {"Refusal",
     errorReply(std::string_view("7"),
                Result{-17, NetconfError{ErrorTag::DataExists, applicationLayer, "/rpc/edit-config/config/top/DDR",
                                         "it's <there> & \"so\""}}),
     true},
    {"Lookup", Reply(Rows("<Interface><IfIndex>5</IfIndex><Name>Eth-channel1/0/0:0</Name></Interface>")), true},
    {"LookupOfAnotherRowFirst",
     Reply(Rows("<Interface><Name>Cellular1/0/0</Name><IfIndex>3</IfIndex></Interface><Interface><IfIndex> 9 "
                "</IfIndex></Interface>")),
     true},
    {"EmptyData", Reply("<data/>"), true},
    {"RefusalBeforeOk", Reply(kRefusal + "<ok/>"), true},
    {"ManyWarningsThenAFailure", Reply(Repeated(Warning(), maxKeptRpcErrors + 4) + kRefusal + Warning()), true},
    {"ManyFailures", Reply(Repeated(kRefusal, maxKeptRpcErrors + 2)), true},
    {"AsDeepAsThePlainReaderGoes", Reply(Nested(qx::xml::ElementTree::maxPlainDepth - 1)), true},
    {"PrettyPrintedWithCrLf",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<rpc-reply message-id=\"101\"\r\n  xmlns=\"" + std::string(kBase) +
         "\">\r\n  <rpc-error>\r\n    <error-tag>in-use</error-tag>\r\n    <error-message>line one\r\nline "
         "two\rend</error-message>\r\n  </rpc-error>\r\n</rpc-reply>\r\n",
     true},
    {"Prefixed", "<nc:rpc-reply xmlns:nc='" + std::string(kBase) + "' message-id='1'><nc:ok/></nc:rpc-reply>", true},
    {"DefaultUndeclared", Reply("<data><top xmlns=''><x/></top></data>"), true},
    {"ErrorInfo",
     Reply("<rpc-error><error-tag>lock-denied</error-tag><error-info><session-id>4</session-id><bad-element> a "
           "</bad-element></error-info></rpc-error>"),
     true},
    {"ErrorInfoText",
     Reply("<rpc-error><error-tag>x</error-tag><error-info> held &amp; kept </error-info></rpc-error>"), true},
    {"NestedText", Reply("<rpc-error><error-message>a<b>b</b>c</error-message></rpc-error>"), true},
    {"MessageIdNormalized", Reply("<ok/>", " message-id='a\tb\r\nc&amp;&lt;'"), true},
    {"NoMessageId", Reply("<ok/>", ""), true},
    {"Warnings", Reply("<rpc-error><error-severity>warning</error-severity></rpc-error><ok/>"), true},
    {"Notification",
     "<notification xmlns='urn:ietf:params:xml:ns:netconf:notification:1.0'><eventTime>t</eventTime></notification>",
     true},
    {"NotAReply", "<hello xmlns='" + std::string(kBase) + "'/>", true},
    {"StandaloneDeclaration", "<?xml version='1.0' standalone='yes'?>" + Reply("<ok/>"), true},
    {"BracketsInText", Reply("<rpc-error><error-message>a]]b]></error-message></rpc-error>"), true},
    // Left to libxml2, which reads or refuses them.
    {"Comment", Reply("<!-- c --><ok/>"), false},
    {"ProcessingInstruction", Reply("<?pi x?><ok/>"), false},
    {"Cdata", Reply("<rpc-error><error-message><![CDATA[<x>]]></error-message></rpc-error>"), false},
    {"CharacterReference", Reply("<rpc-error><error-message>&#65;</error-message></rpc-error>"), false},
    {"Doctype", "<!DOCTYPE r [<!ENTITY e 'x'>]>" + Reply("<ok/>"), false},
    {"UnknownEntity", Reply("<rpc-error><error-message>&e;</error-message></rpc-error>"), false},
    {"OtherEncoding", "<?xml version='1.0' encoding='ISO-8859-1'?>" + Reply("<ok/>"), false},
    {"Version11", "<?xml version='1.1'?>" + Reply("<ok/>"), false},
    {"Utf8Text", Reply("<rpc-error><error-message>\xc3\xa9</error-message></rpc-error>"), false},
    {"ByteOrderMark", "\xef\xbb\xbf" + Reply("<ok/>"), false},
    {"ControlCharacter", Reply("<rpc-error><error-message>\x01</error-message></rpc-error>"), false},
    {"UndeclaredPrefix", Reply("<x:ok/>"), false},
    {"RelativeNamespace", Reply("<data><top xmlns='relative'/></data>"), false},
    {"NamespaceNotAUri", Reply("<data><top xmlns='not a uri'/></data>"), false},
    {"BadPort", Reply("<data><top xmlns='http://host:port/x'/></data>"), false},
    {"XmlNamespaceAsDefault", Reply("<data><top xmlns='http://www.w3.org/XML/1998/namespace'/></data>"), false},
    {"EmptyPrefixedNamespace", Reply("<data xmlns:p=''/>"), false},
    {"XmlSpace", Reply("<ok xml:space='bogus'/>"), false},
    {"PrefixedAttribute", Reply("<ok xmlns:p='urn:p' p:a='1'/>"), false},
    {"DuplicateAttribute", Reply("<ok a='1' a='2'/>"), false},
    {"AttributesRunTogether", Reply("<ok a='1'b='2'/>"), false},
    {"MismatchedEndTag", Reply("<ok></ko>"), false},
    {"Unclosed", "<rpc-reply xmlns='" + std::string(kBase) + "'><ok/>", false},
    {"TextAfterRoot", Reply("<ok/>") + "x", false},
    {"SecondRoot", Reply("<ok/>") + "<ok/>", false},
    {"TextBeforeRoot", "x" + Reply("<ok/>"), false},
    {"SpaceBeforeDeclaration", " <?xml version='1.0'?>" + Reply("<ok/>"), false},
    {"CdataEndInText", Reply("<rpc-error><error-message>a]]>b</error-message></rpc-error>"), false},
    {"LessThanInAttribute", Reply("<ok a='<'/>"), false},
    {"Empty", "", false},
    {"DeeperThanThePlainReaderGoes", Reply(Nested(200)), false},
};

RowQuery LookupQuery(const char *Name)
{
    // Static, because the query only points to this array and is used after the function has
    // returned.
    static constexpr std::string_view kPath[] = {"top", "Ifmgr", "Interfaces"};
    RowQuery query;
    query.ns = kDataNs;
    query.path = kPath;
    // Must equal the number of names in kPath, since the pointer does not carry its length.
    query.pathLength = 3;
    query.row = "Interface";
    query.key = "Name";
    query.keyValue = Name;
    query.leaf = "IfIndex";
    return query;
}

// Puts a reply on one line for failure messages, so that two differing replies can be compared by
// eye.
std::string Describe(const RpcReply &Reply)
{
    // errorCount is printed beside the errors themselves because it can be larger than the number
    // kept.
    std::string text = "kind " + std::to_string(static_cast<int>(Reply.kind)) + ", id " +
                       Reply.messageId.value_or("(none)") + ", " + std::to_string(Reply.errorCount) + " errors";
    for (const RpcError &error : Reply.errors) {
        text += " [" + error.type + "|" + error.tag + "|" + error.severity + "|" + error.path + "|" + error.message +
                "|" + error.info + "]";
    }
    // Separates a missing row from a row that was found without the wanted leaf, two outcomes that
    // otherwise look alike.
    text += Reply.row.rowFound ? ", row " + Reply.row.leaf.value_or("(no leaf)") : ", no row";
    return text + (Reply.problem.empty() ? "" : ", problem " + Reply.problem);
}

// Shared between the sink function and the tests, as the sink is given only the line.
std::vector<std::string> g_diagnostics;

void KeepDiagnostic(const char *Line)
{
    g_diagnostics.emplace_back(Line);
}

class PlainReply : public testing::TestWithParam<PlainCase> {
  protected:
    void SetUp() override
    {
        // Cleared before the sink goes in, so a row sees only the lines of its own reads.
        g_diagnostics.clear();
        qx::xml::setDiagnosticSink(KeepDiagnostic);
    }
    void TearDown() override
    {
        // Done in TearDown so that the sink is removed even when an ASSERT ends the test early.
        qx::xml::setDiagnosticSink(nullptr);
    }
};

TEST_P(PlainReply, ReadsInPlaceExactlyWhatLibxml2Reads)
{
    // The same query goes with every row. Where a reply holds no such interface, the routes must
    // still agree that no row was found.
    const RowQuery query = LookupQuery("Eth-channel1/0/0:0");
    const RpcReply parsed = readParsedRpcReply(GetParam().Text, &query);
    // Copied here, before the other two reads, so that it holds only what libxml2 reported for the
    // reference.
    const std::vector<std::string> parseDiagnostics = g_diagnostics;
    const std::optional<RpcReply> plain = readPlainRpcReply(GetParam().Text, &query);
    // Both directions count: declining a plain reply fails the row just as accepting one that
    // belongs to libxml2 does.
    ASSERT_EQ(plain.has_value(), GetParam().Plain) << Describe(parsed);
    if (plain) {
        EXPECT_EQ(*plain, parsed) << Describe(*plain) << "\nlibxml2: " << Describe(parsed);
        // If libxml2 has something to report about a text, the plain reader should not have taken
        // it, since that remark would be lost.
        EXPECT_TRUE(parseDiagnostics.empty()) << "libxml2 remarked on a plain reply: " << parseDiagnostics.front();
    }
    // The call that picks the route itself. For rows the plain reader declines, this checks that
    // the fallback gives the reference result.
    EXPECT_EQ(readRpcReply(GetParam().Text, &query), parsed);
}

INSTANTIATE_TEST_SUITE_P(ReplyReading, PlainReply, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PlainCase> &Info) { return Info.param.Name; });

// The client keeps one reader and one reply for the session: nothing of one
// reply (its message-id, errors, row, namespaces, nodes) may carry into the
// next, whichever way each is read.
TEST(PlainReplyReader, ReusedReaderReadsEachReplyAsAFreshOne)
{
    const RowQuery query = LookupQuery("Eth-channel1/0/0:0");
    ReplyReader reader;
    RpcReply reply;
    // The second round lets the first row follow the last one, so every row is also read by a
    // reader and into a reply that were used before.
    for (int round = 0; round < 2; round++) {
        for (const PlainCase &Case : kCases) {
            SCOPED_TRACE(Case.Name);
            reader.read(Case.Text, &query, reply);
            // The reference is built from nothing for each row, so anything left over from an
            // earlier reply shows up as a difference.
            EXPECT_EQ(reply, readParsedRpcReply(Case.Text, &query)) << Describe(reply);
        }
    }
}

TEST(PlainReplyReader, AnswersTheLookupFromTheNamedRow)
{
    // The first row has its key before the leaf, the second its leaf before the key. A reader
    // therefore cannot drop an IfIndex just because the name has not been seen yet.
    const std::string text = Reply(Rows("<Interface><Name>Cellular1/0/0</Name><IfIndex>3</IfIndex></Interface>"
                                        "<Interface><IfIndex>5</IfIndex><Name>Eth-channel1/0/0:0</Name></Interface>"));
    RowQuery query = LookupQuery("Eth-channel1/0/0:0");
    RpcReply reply = readRpcReply(text, &query);
    EXPECT_EQ(reply.kind, ReplyKind::Data);
    EXPECT_TRUE(reply.row.rowFound);
    EXPECT_EQ(reply.row.leaf, "5");
    query = LookupQuery("Cellular1/0/0");
    EXPECT_EQ(readRpcReply(text, &query).row.leaf, "3");
    query = LookupQuery("Nope");
    // A name that matches no row is still an ordinary reply; only rowFound tells the caller.
    EXPECT_FALSE(readRpcReply(text, &query).row.rowFound);
}

// A router's reply of many thousand elements, or one long error message,
// must not leave the client holding its memory for the rest of the session.
TEST(PlainReplyReader, KeepsNoMoreMemoryThanItsBoundAfterALargeReply)
{
    std::string many;
    // 20,000 elements, each a node of its own, to push the tree well beyond what a normal reply
    // needs.
    for (int i = 0; i < 20000; i++) {
        many += "<d/>";
    }
    ReplyReader reader;
    RpcReply reply;
    reader.read(Reply("<data>" + many + "</data>"), nullptr, reply);
    EXPECT_EQ(reply.kind, ReplyKind::Data);
    // Looks at capacity and not at the number of nodes, as capacity is what stays allocated
    // between replies.
    EXPECT_LE(reader.treeNodeCapacity(), qx::xml::ElementTree::maxKeptNodes);
    // The reader must still work after it has given its nodes back.
    reader.read(okReply(std::string_view("8")), nullptr, reply);
    EXPECT_EQ(reply.kind, ReplyKind::Ok);

    reader.read(Reply("<rpc-error><error-message>" + std::string(100000, 'm') + "</error-message></rpc-error>"),
                nullptr, reply);
    // Makes sure that the long message really was stored; otherwise the release below would have
    // nothing to prove.
    ASSERT_EQ(reply.errors.size(), 1U);
    releaseExcess(reply, 16384);
    // The contents go together with the memory: a reply over the limit ends up equal to a new one.
    // Callers must therefore be done with a reply before they release it.
    EXPECT_EQ(reply, RpcReply()) << "a reply holding 100 kB is given back";
    reader.read(Reply(kRefusal), nullptr, reply);
    // A copy, because releaseExcess works on the reply in place.
    const RpcReply small = reply;
    releaseExcess(reply, 16384);
    // Below the 16384 limit the reply must come through unchanged, contents included.
    EXPECT_EQ(reply, small) << "a small reply keeps its memory for the next";
}

} // namespace
