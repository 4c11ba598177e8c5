// What a peer's reply says: the result of an edit by its first error, the
// fields of an rpc-error, the kind of message, a request's message-id.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

#include "qxNetconf/ReplyReading.h"

namespace {

using namespace qx::netconf;

// Has to stay above kKindCases: objects at namespace scope are constructed in the order of their
// definitions within a file, and that table uses both strings while it is being built.
const std::string kReplyStart = "<rpc-reply xmlns='urn:ietf:params:xml:ns:netconf:base:1.0' message-id='101'>";
const std::string kReplyEnd = "</rpc-reply>";

std::string replyXml(const std::string &body)
{
    return kReplyStart + body + kReplyEnd;
}

// Builds one rpc-error. A null severity leaves the element out altogether, which is not the same
// as an empty one. Tag and severity are pasted in unescaped, so they must be plain text without
// markup characters.
std::string error(const char *tag, const char *severity)
{
    std::string error =
        "<rpc-error><error-type>application</error-type><error-tag>" + std::string(tag) + "</error-tag>";
    if (severity != nullptr) {
        error += "<error-severity>" + std::string(severity) + "</error-severity>";
    }
    return error + "<error-message xml:lang='en'>m</error-message></rpc-error>";
}

struct EditCase {
    const char *name;
    std::string body;
    int expected;
};

void PrintTo(const EditCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

// Warnings are passed over and the first real error decides: in FirstErrorAfterAWarningCounts,
// in-use is only a warning, lock-denied gives -EAGAIN, and data-missing comes too late to matter.
// Warnings alone count as success even without an ok, but a reply with neither ok nor errors, or
// with data, is -EPROTO. A missing severity counts as an error, so a refusal cannot slip through
// as a warning.
const EditCase kEditCases[] = {
    {"Ok", "<ok/>", 0},
    {"DataExists", error("data-exists", "error"), -EEXIST},
    {"WarningOnly", error("operation-failed", "warning"), 0},
    {"WarningsWithOk", error("in-use", "warning") + error("lock-denied", "warning") + "<ok/>", 0},
    {"FirstErrorAfterAWarningCounts",
     error("in-use", "warning") + error("lock-denied", "error") + error("data-missing", "error"), -EAGAIN},
    {"ErrorWithoutSeverityIsAnError", error("access-denied", nullptr), -EACCES},
    {"UnknownTag", error("not-a-tag", "error"), -EIO},
    {"NeitherOkNorError", "", -EPROTO},
    {"DataForAnEdit", "<data/>", -EPROTO},
};

class EditReply : public testing::TestWithParam<EditCase> {};

TEST_P(EditReply, GivesTheResultOfItsFirstError)
{
    RpcReply reply = readRpcReply(replyXml(GetParam().body));
    // Stops on a reply that could not be parsed, so that the -EPROTO rows are met by what the
    // reply says and not by broken XML in the table.
    ASSERT_NE(reply.kind, ReplyKind::Unreadable) << reply.problem;
    EXPECT_EQ(editResult(reply), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(ReplyReading, EditReply, testing::ValuesIn(kEditCases),
                         [](const testing::TestParamInfo<EditCase> &Info) { return Info.param.name; });

TEST(ReplyReading, ErrorFieldsAndMessageIdAreRead)
{
    // Two values differ from their raw text: the message-id has its entity decoded, from a&amp;b
    // to a&b, and the error-path loses the line feeds and spaces around it.
    RpcReply reply = readRpcReply(
        "<rpc-reply xmlns='urn:ietf:params:xml:ns:netconf:base:1.0' message-id='a&amp;b'><rpc-error>"
        "<error-type>protocol</error-type><error-tag>bad-element</error-tag><error-severity>error</error-severity>"
        "<error-path>\n  /rpc/edit-config/config/top/DDR\n</error-path>"
        "<error-message xml:lang='en'>DDR given twice</error-message></rpc-error></rpc-reply>");
    ASSERT_EQ(reply.kind, ReplyKind::Errors);
    EXPECT_EQ(reply.messageId, "a&b");
    // An ASSERT, because errors[0] below would be out of bounds on an empty list.
    ASSERT_EQ(reply.errors.size(), 1U);
    const RpcError &error = reply.errors[0];
    EXPECT_EQ(error.type, "protocol");
    EXPECT_EQ(error.tag, "bad-element");
    EXPECT_EQ(error.severity, "error");
    EXPECT_EQ(error.path, "/rpc/edit-config/config/top/DDR");
    EXPECT_EQ(error.message, "DDR given twice");
    EXPECT_EQ(error.info, "") << "no error-info";
}

struct InfoCase {
    const char *name;
    std::string errorInfo;
    std::string expected;
};

void PrintTo(const InfoCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

// Each child element becomes name=value, joined by ", " in document order, with the value trimmed
// and a namespace prefix dropped, so x:why reads as "why=busy". Bare text is kept without a name,
// and an empty error-info gives the same empty string as a missing one.
const InfoCase kInfoCases[] = {
    {"OneElement", "<error-info><bad-element>APN</bad-element></error-info>", "bad-element=APN"},
    {"ElementsInOrder", "<error-info><session-id>7</session-id><bad-element>\n DDR </bad-element></error-info>",
     "session-id=7, bad-element=DDR"},
    {"ForeignNamespaceElement", "<error-info><x:why xmlns:x='urn:x'>busy</x:why></error-info>", "why=busy"},
    {"TextOnly", "<error-info> locked by 12 </error-info>", "locked by 12"},
    {"Empty", "<error-info/>", ""},
};

class ErrorInfo : public testing::TestWithParam<InfoCase> {};

TEST_P(ErrorInfo, IsReadIntoOneLine)
{
    // The reply has neither a message-id nor a severity; it must still read as Errors, so these
    // cases also show that both may be absent.
    RpcReply reply = readRpcReply("<rpc-reply xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'><rpc-error>"
                                  "<error-tag>in-use</error-tag>" +
                                  GetParam().errorInfo + "</rpc-error></rpc-reply>");
    ASSERT_EQ(reply.kind, ReplyKind::Errors) << reply.problem;
    ASSERT_EQ(reply.errors.size(), 1U);
    EXPECT_EQ(reply.errors[0].info, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(ReplyReading, ErrorInfo, testing::ValuesIn(kInfoCases),
                         [](const testing::TestParamInfo<InfoCase> &Info) { return Info.param.name; });

struct KindCase {
    const char *name;
    std::string text;
    ReplyKind expected;
};

void PrintTo(const KindCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

// CutShort lacks only the closing tag: an ok that was already seen must not count while the
// document is incomplete. ReplyInNoNamespace has the right names but no namespace. A missing
// message-id, in contrast, does not make a reply unreadable.
const KindCase kKindCases[] = {
    {"Notification",
     "<notification xmlns='urn:ietf:params:xml:ns:netconf:notification:1.0'><eventTime>2024-01-01T00:00:00Z"
     "</eventTime></notification>",
     ReplyKind::Notification},
    {"CutShort", kReplyStart + "<ok/>", ReplyKind::Unreadable},
    {"NotAReply", "<rpc xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'/>", ReplyKind::Unreadable},
    {"ReplyInNoNamespace", "<rpc-reply message-id='101'><ok/></rpc-reply>", ReplyKind::Unreadable},
    {"DocumentType", "<!DOCTYPE r [<!ENTITY e 'x'>]>" + replyXml("<ok/>"), ReplyKind::Unreadable},
    {"OkWithoutMessageId", "<rpc-reply xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'><ok/></rpc-reply>",
     ReplyKind::Ok},
};

class ReplyKindOf : public testing::TestWithParam<KindCase> {};

TEST_P(ReplyKindOf, Message)
{
    EXPECT_EQ(readRpcReply(GetParam().text).kind, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(ReplyReading, ReplyKindOf, testing::ValuesIn(kKindCases),
                         [](const testing::TestParamInfo<KindCase> &Info) { return Info.param.name; });

// The message-id comes from the rpc's opening tag alone: what follows it is
// not read, so a body the router would refuse still yields the id.
struct MessageIdCase {
    const char *name;
    const char *request;
    // nullopt means that no id could be taken from the request.
    std::optional<std::string> expected;
};

// In PrefixedRpc the id stands before the namespace declaration, so the whole tag must be read
// before the id can be accepted. ValueNeverEnds lacks a quote: the value runs on to the one that
// opens the namespace, becoming "101 xmlns=", and the text right behind it makes the tag invalid.
// Only predefined entities are decoded; &#49; stands for '1' in XML but yields nullopt here. Two
// ids yield nullopt as well, not the first of them.
const MessageIdCase kMessageIdCases[] = {
    {"SingleQuoted", "<rpc message-id='101' xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'> <edit-config/> </rpc>",
     "101"},
    {"DoubleQuotedAfterTheNamespace", "<rpc xmlns=\"urn:ietf:params:xml:ns:netconf:base:1.0\" message-id=\"7\"/>", "7"},
    {"SpacesAroundTheEqualsSign", "<rpc\n message-id = 'a b' xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'>", "a b"},
    {"AfterDeclarationAndComment",
     "<?xml version='1.0'?>\n<!-- x --><rpc message-id='9' xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'>", "9"},
    {"PrefixedRpc", "<nc:rpc message-id='5' xmlns:nc='urn:ietf:params:xml:ns:netconf:base:1.0'/>", "5"},
    {"PredefinedEntitiesDecoded",
     "<rpc message-id='&lt;a&amp;b&apos;&gt;' xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'/>", "<a&b'>"},
    {"BodyNotRead", "<rpc message-id='3' xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'><edit-config>", "3"},
    {"NoMessageId", "<rpc xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'/>", std::nullopt},
    {"MessageIdOnlyInsideTheBody", "<rpc xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'><get message-id='1'/></rpc>",
     std::nullopt},
    {"TagNeverEnds", "<rpc message-id='101'", std::nullopt},
    {"ValueNeverEnds", "<rpc message-id='101 xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'>", std::nullopt},
    {"NotAnRpc", "<hello message-id='1' xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'/>", std::nullopt},
    {"OtherNamespace", "<rpc message-id='1' xmlns='urn:example'/>", std::nullopt},
    {"NamespaceOfAnotherPrefix", "<nc:rpc message-id='1' xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'/>",
     std::nullopt},
    {"NoNamespace", "<rpc message-id='1'/>", std::nullopt},
    {"TwoMessageIds", "<rpc message-id='1' message-id='2' xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'/>",
     std::nullopt},
    {"UnknownReference", "<rpc message-id='&#49;' xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'/>", std::nullopt},
    {"UnquotedValue", "<rpc message-id=1 xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'/>", std::nullopt},
    {"NoSpaceBetweenAttributes", "<rpc message-id='1'xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'/>", std::nullopt},
    {"Empty", "", std::nullopt},
    {"TextOnly", "101", std::nullopt},
};

class RequestMessageIdOf : public testing::TestWithParam<MessageIdCase> {};

TEST_P(RequestMessageIdOf, Request)
{
    // Compares optionals, so a missing id and an empty one are different results.
    EXPECT_EQ(requestMessageId(GetParam().request), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(ReplyReading, RequestMessageIdOf, testing::ValuesIn(kMessageIdCases),
                         [](const testing::TestParamInfo<MessageIdCase> &Info) { return Info.param.name; });

} // namespace
