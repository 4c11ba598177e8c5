// What the client makes of a router's replies: the result of an edit, the
// index of a lookup, and that both agree with the simulated router in process.
#include <gtest/gtest.h>

#include <cerrno>

#include "qxComwareSim/NetconfErrors.h"
#include "qxComwareSim/Router.h"
#include "qxNetconfSshErrors.h"
#include "qxNetconfSshLookup.h"
#include "qxNetconfSshReply.h"

namespace {

using namespace qx::agent;

// Namespace-scope strings are initialized in the order of their definition, so these two must stay
// above kKindCases and kLookupCases, which call Reply() while they are being built. CutShort also
// uses this start tag alone, as a message whose end never came.
const std::string kReplyStart = "<rpc-reply xmlns='urn:ietf:params:xml:ns:netconf:base:1.0' message-id='101'>";
const std::string kReplyEnd = "</rpc-reply>";

std::string Reply(const std::string &Body)
{
    return kReplyStart + Body + kReplyEnd;
}

// A null Severity leaves the whole element out instead of writing an empty one, which is what
// ErrorWithoutSeverityIsAnError needs. The check also keeps a null pointer away from the
// std::string constructor.
std::string Error(const char *Tag, const char *Severity)
{
    std::string error =
        "<rpc-error><error-type>application</error-type><error-tag>" + std::string(Tag) + "</error-tag>";
    if (Severity != nullptr) {
        error += "<error-severity>" + std::string(Severity) + "</error-severity>";
    }
    return error + "<error-message xml:lang='en'>m</error-message></rpc-error>";
}

struct EditCase {
    const char *Name;
    std::string Body;
    QX_ERR_T Expected;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// EditCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const EditCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

// Warnings never decide the result, even when no ok follows them. The first entry that is not a
// warning does: in-use (warning), lock-denied, data-missing gives -EAGAIN for lock-denied. An
// unknown tag falls back to -EIO, while a reply with neither ok nor error, or with data, breaks
// the protocol and gives -EPROTO.
const EditCase kEditCases[] = {
    {"Ok", "<ok/>", 0},
    {"DataExists", Error("data-exists", "error"), -EEXIST},
    {"WarningOnly", Error("operation-failed", "warning"), 0},
    {"WarningsWithOk", Error("in-use", "warning") + Error("lock-denied", "warning") + "<ok/>", 0},
    {"FirstErrorAfterAWarningCounts",
     Error("in-use", "warning") + Error("lock-denied", "error") + Error("data-missing", "error"), -EAGAIN},
    {"ErrorWithoutSeverityIsAnError", Error("access-denied", nullptr), -EACCES},
    {"UnknownTag", Error("not-a-tag", "error"), -EIO},
    {"NeitherOkNorError", "", -EPROTO},
    {"DataForAnEdit", "<data/>", -EPROTO},
};

class EditReply : public testing::TestWithParam<EditCase> {};

TEST_P(EditReply, GivesTheResultOfItsFirstError)
{
    RpcReply reply = readRpcReply(Reply(GetParam().Body));
    // A body the parser cannot read stops the case here with the parser's own reason, before its
    // result code is compared.
    ASSERT_NE(reply.kind, ReplyKind::Unreadable) << reply.problem;
    EXPECT_EQ(editResult(reply), GetParam().Expected);
}

// The Name of a case becomes part of the test's name, so it must be unique in its table and hold
// no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(ReplyReading, EditReply, testing::ValuesIn(kEditCases),
                         [](const testing::TestParamInfo<EditCase> &Info) { return Info.param.Name; });

TEST(ReplyReading, EveryTagOfTheSimulatedRouterKeepsItsResult)
{
    // The loop counts through the enum's numeric values, so it relies on MalformedMessage being
    // the first tag, OperationFailed the last, and no gaps between them. A tag added outside these
    // ends would not be compared.
    for (int i = static_cast<int>(qx::sim::ErrorTag::MalformedMessage);
         i <= static_cast<int>(qx::sim::ErrorTag::OperationFailed); i++) {
        auto tag = static_cast<qx::sim::ErrorTag>(i);
        EXPECT_EQ(rpcErrorResult(qx::sim::errorTagName(tag)), qx::sim::errorTagCode(tag)) << qx::sim::errorTagName(tag);
    }
}

TEST(ReplyReading, ErrorFieldsAndMessageIdAreRead)
{
    // The message id is escaped and the path is surrounded by line breaks and spaces on purpose:
    // the id must come back unescaped, as a&b, and the path trimmed.
    RpcReply reply = readRpcReply(
        "<rpc-reply xmlns='urn:ietf:params:xml:ns:netconf:base:1.0' message-id='a&amp;b'><rpc-error>"
        "<error-type>protocol</error-type><error-tag>bad-element</error-tag><error-severity>error</error-severity>"
        "<error-path>\n  /rpc/edit-config/config/top/DDR\n</error-path>"
        "<error-message xml:lang='en'>DDR given twice</error-message></rpc-error></rpc-reply>");
    ASSERT_EQ(reply.kind, ReplyKind::Errors);
    EXPECT_EQ(reply.messageId, "a&b");
    // Must stop the test on a wrong count, because the next line takes a reference to the first
    // element.
    ASSERT_EQ(reply.errors.size(), 1U);
    const RpcError &error = reply.errors[0];
    EXPECT_EQ(error.type, "protocol");
    EXPECT_EQ(error.tag, "bad-element");
    EXPECT_EQ(error.severity, "error");
    EXPECT_EQ(error.path, "/rpc/edit-config/config/top/DDR");
    EXPECT_EQ(error.message, "DDR given twice");
}

struct KindCase {
    const char *Name;
    std::string Text;
    ReplyKind Expected;
};

void PrintTo(const KindCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

// Only a complete rpc-reply in the base namespace counts as a reply. A document type makes the
// text unreadable even when a valid reply follows it, whereas a missing message-id does not: such
// a reply is still Ok.
const KindCase kKindCases[] = {
    {"Notification",
     "<notification xmlns='urn:ietf:params:xml:ns:netconf:notification:1.0'><eventTime>2024-01-01T00:00:00Z"
     "</eventTime></notification>",
     ReplyKind::Notification},
    {"CutShort", kReplyStart + "<ok/>", ReplyKind::Unreadable},
    {"NotAReply", "<rpc xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'/>", ReplyKind::Unreadable},
    {"ReplyInNoNamespace", "<rpc-reply message-id='101'><ok/></rpc-reply>", ReplyKind::Unreadable},
    {"DocumentType", "<!DOCTYPE r [<!ENTITY e 'x'>]>" + Reply("<ok/>"), ReplyKind::Unreadable},
    {"OkWithoutMessageId", "<rpc-reply xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'><ok/></rpc-reply>",
     ReplyKind::Ok},
};

class ReplyKindOf : public testing::TestWithParam<KindCase> {};

TEST_P(ReplyKindOf, Message)
{
    EXPECT_EQ(readRpcReply(GetParam().Text).kind, GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(ReplyReading, ReplyKindOf, testing::ValuesIn(kKindCases),
                         [](const testing::TestParamInfo<KindCase> &Info) { return Info.param.Name; });

TEST(ReplyReading, MessageIdOfARequestIsReadFromItsRpcElement)
{
    EXPECT_EQ(requestMessageId("<rpc message-id='101' xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'> <edit-config/>"
                               " </rpc>"),
              "101");
    // No value is returned both when the attribute is absent and when the text is cut short, so a
    // caller cannot tell the two apart.
    EXPECT_EQ(requestMessageId("<rpc xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'/>"), std::nullopt);
    EXPECT_EQ(requestMessageId("<rpc message-id='101'"), std::nullopt);
}

constexpr char kDataNs[] = QX_COMWARE_DATA_NS_DEFAULT;

// The namespace is declared once on top and inherited by everything inside it, so passing another
// Ns moves the rows out of the lookup's sight along with top.
std::string InterfaceData(const std::string &Rows, const std::string &Ns = kDataNs)
{
    return Reply("<data><top xmlns='" + Ns + "'><Ifmgr><Interfaces>" + Rows + "</Interfaces></Ifmgr></top></data>");
}

// An Expected of 0 has two meanings that Problem separates: false means that no matching row was
// there, true that a row was there but its index could not be used.
struct LookupCase {
    const char *Name;
    std::string Text;
    uint32_t Expected;
    bool Problem;
};

void PrintTo(const LookupCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
}

// 4294967296 is 2 to the 32nd, one more than uint32_t holds; cut to 32 bits it would become 0 and
// pass for "not found", so a problem must be reported. The rows with a bad index carry no Name,
// which shows that a row is not skipped just for lacking one.
const LookupCase kLookupCases[] = {
    {"Found", InterfaceData("<Interface><IfIndex>5</IfIndex><Name>Eth-channel1/0/0:0</Name></Interface>"), 5, false},
    {"RowOfAnotherName",
     InterfaceData("<Interface><IfIndex>3</IfIndex><Name>Cellular1/0/0</Name></Interface>"
                   "<Interface><IfIndex>5</IfIndex><Name>Eth-channel1/0/0:0</Name></Interface>"),
     5, false},
    {"EmptyData", Reply("<data/>"), 0, false},
    {"OtherNamespace", InterfaceData("<Interface><IfIndex>5</IfIndex></Interface>", "urn:other"), 0, false},
    {"IndexNotANumber", InterfaceData("<Interface><IfIndex>5x</IfIndex></Interface>"), 0, true},
    {"IndexAbove32Bits", InterfaceData("<Interface><IfIndex>4294967296</IfIndex></Interface>"), 0, true},
    {"RowWithoutIndex", InterfaceData("<Interface><Name>Eth-channel1/0/0:0</Name></Interface>"), 0, true},
};

class LookupReply : public testing::TestWithParam<LookupCase> {};

TEST_P(LookupReply, GivesTheIndexOfTheNamedRow)
{
    RpcReply reply = readRpcReply(GetParam().Text);
    LookupAnswer answer = interfaceIndexFromReply(reply, kDataNs, "Eth-channel1/0/0:0");
    EXPECT_EQ(answer.ifIndex, GetParam().Expected);
    EXPECT_EQ(!answer.problem.empty(), GetParam().Problem) << answer.problem;
}

INSTANTIATE_TEST_SUITE_P(ReplyReading, LookupReply, testing::ValuesIn(kLookupCases),
                         [](const testing::TestParamInfo<LookupCase> &Info) { return Info.param.Name; });

// The lookup as the client writes it, answered by the simulated router's
// NETCONF handling, reads the same as the router's own lookup.
TEST(ReplyReading, LookupThroughTheRoutersNetconfAnswerMatchesItsDirectLookup)
{
    qx::sim::BootOptions boot;
    boot.cellularIfIndex = 7;
    qx::sim::Router router(boot);
    // The last name holds characters that XML reserves, so the request is only well formed if the
    // client escapes them, and the router must read back the same name.
    for (const char *name : {"Cellular1/0/0", "GigabitEthernet1/0/0", "Eth-channel1/0/0:0", "a<b&c'd\""}) {
        SCOPED_TRACE(name);
        std::string reply = router.handleRpc(interfaceLookupRequest("qx-lookup-1", kDataNs, name));
        RpcReply read = readRpcReply(reply);
        ASSERT_EQ(read.kind, ReplyKind::Data) << reply;
        EXPECT_EQ(read.messageId, "qx-lookup-1");
        LookupAnswer answer = interfaceIndexFromReply(read, kDataNs, name);
        EXPECT_EQ(answer.ifIndex, router.lookupIfIndex(name));
        EXPECT_TRUE(answer.problem.empty()) << answer.problem;
    }
    // If both sides answered 0 for every name, the loop above would still pass; this ties the
    // comparison to a real index, the one set in boot.
    EXPECT_EQ(router.lookupIfIndex("Cellular1/0/0"), 7U) << "one name at least is found";
}

} // namespace
