// What the client makes of a router's lookup replies: the index of the named
// interface, and that it agrees with the simulated router in process.
#include <gtest/gtest.h>

#include "qxComwareSim/Router.h"
#include "qxNetconfSshLookup.h"

namespace {

using namespace qx::netconfssh;
using qx::netconf::readRpcReply;
using qx::netconf::ReplyKind;
using qx::netconf::RpcReply;

// Kept apart from the end tag so that the Unreadable row can leave the document open: it joins
// this to "<data>" and closes neither element.
const std::string kReplyStart = "<rpc-reply xmlns='urn:ietf:params:xml:ns:netconf:base:1.0' message-id='101'>";
const std::string kReplyEnd = "</rpc-reply>";

std::string reply(const std::string &body)
{
    return kReplyStart + body + kReplyEnd;
}

constexpr char kDataNs[] = QX_COMWARE_DATA_NS_DEFAULT;

// Nothing is escaped here, so rows must be well-formed XML already. Passing another ns changes
// only the namespace of top and what inherits it.
std::string interfaceData(const std::string &rows, const std::string &ns = kDataNs)
{
    return reply("<data><top xmlns='" + ns + "'><Ifmgr><Interfaces>" + rows + "</Interfaces></Ifmgr></top></data>");
}

struct LookupCase {
    const char *name;
    std::string text;
    // Also 0 in every row that expects a failure, so the index alone can't tell "none" from "not
    // answered". 4294967296 is 2^32, which cut to 32 bits would be 0 as well; there only the cause
    // shows that the value was turned down.
    uint32_t expected;
    QX_COMWARE_CALL_CAUSE_E cause; // NONE: answered (expected 0: the router has none)
};

// A warning never decides the outcome: before data the data still answers, and alone it leaves the
// reply without data, not refused.
const std::string kWarning = "<rpc-error><error-type>application</error-type><error-tag>operation-failed</error-tag>"
                             "<error-severity>warning</error-severity></rpc-error>";
// One rpc-error of this severity is enough for REFUSED, after warnings and even beside a data
// element that holds the wanted row.
const std::string kError = "<rpc-error><error-type>protocol</error-type><error-tag>in-use</error-tag>"
                           "<error-severity>error</error-severity></rpc-error>";
// The name must stay the one the parameterized test below asks for, since the Found rows expect
// this row's index 5. These strings stay above the table too: it is built from them at start-up,
// and initialization within a file runs from top to bottom.
const std::string kRow = "<Interface><IfIndex>5</IfIndex><Name>Eth-channel1/0/0:0</Name></Interface>";

// GoogleTest finds this by argument-dependent lookup and prints the short name in place of the
// struct's raw bytes.
void PrintTo(const LookupCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

// Only data is an answer; only data without the row says "none".
const LookupCase kLookupCases[] = {
    {"Found", interfaceData(kRow), 5, QX_COMWARE_CAUSE_NONE},
    {"RowOfAnotherName", interfaceData("<Interface><IfIndex>3</IfIndex><Name>Cellular1/0/0</Name></Interface>" + kRow),
     5, QX_COMWARE_CAUSE_NONE},
    {"DataWithoutTheRow", interfaceData("<Interface><IfIndex>3</IfIndex><Name>Cellular1/0/0</Name></Interface>"), 0,
     QX_COMWARE_CAUSE_NONE},
    {"EmptyData", reply("<data/>"), 0, QX_COMWARE_CAUSE_NONE},
    {"OtherNamespace", interfaceData("<Interface><IfIndex>5</IfIndex></Interface>", "urn:other"), 0,
     QX_COMWARE_CAUSE_NONE},
    {"WarningsThenData", reply(kWarning + "<data/>"), 0, QX_COMWARE_CAUSE_NONE},
    {"Ok", reply("<ok/>"), 0, QX_COMWARE_CAUSE_NO_DATA},
    {"WarningsOnly", reply(kWarning + kWarning), 0, QX_COMWARE_CAUSE_NO_DATA},
    {"WarningsThenAnError", reply(kWarning + kWarning + kError), 0, QX_COMWARE_CAUSE_REFUSED},
    {"Error", reply(kError), 0, QX_COMWARE_CAUSE_REFUSED},
    {"ErrorBesideTheRow",
     reply(kError + "<data><top xmlns='" + std::string(kDataNs) + "'><Ifmgr><Interfaces>" + kRow +
           "</Interfaces></Ifmgr></top></data>"),
     0, QX_COMWARE_CAUSE_REFUSED},
    {"Unreadable", kReplyStart + "<data>", 0, QX_COMWARE_CAUSE_UNREADABLE},
    {"NothingInside", reply(""), 0, QX_COMWARE_CAUSE_NO_DATA},
    {"IndexNotANumber", interfaceData("<Interface><IfIndex>5x</IfIndex></Interface>"), 0, QX_COMWARE_CAUSE_BAD_ROW},
    {"IndexZero", interfaceData("<Interface><IfIndex>0</IfIndex></Interface>"), 0, QX_COMWARE_CAUSE_BAD_ROW},
    {"IndexAbove32Bits", interfaceData("<Interface><IfIndex>4294967296</IfIndex></Interface>"), 0,
     QX_COMWARE_CAUSE_BAD_ROW},
    {"RowWithoutIndex", interfaceData("<Interface><Name>Eth-channel1/0/0:0</Name></Interface>"), 0,
     QX_COMWARE_CAUSE_BAD_ROW},
};

class LookupReply : public testing::TestWithParam<LookupCase> {};

TEST_P(LookupReply, GivesTheIndexOfTheNamedRow)
{
    // The name goes in only here: interfaceIndexFromReply gets no name, so picking the row rests
    // on the query given to readRpcReply.
    qx::netconf::RowQuery query = interfaceLookupQuery(kDataNs, "Eth-channel1/0/0:0");
    LookupAnswer answer = interfaceIndexFromReply(readRpcReply(GetParam().text, &query));
    EXPECT_EQ(answer.ifIndex, GetParam().expected);
    EXPECT_EQ(answer.cause, GetParam().cause) << QX_ComwareCallCauseText(answer.cause) << ": " << answer.problem;
    // Comparing two booleans checks both directions: a bad row must come with a problem text, and
    // any other cause, REFUSED included, must leave it empty.
    EXPECT_EQ(!answer.problem.empty(), answer.cause == QX_COMWARE_CAUSE_BAD_ROW) << answer.problem;
}

// The names become part of the test names, so they have to be unique and without spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(ReplyReading, LookupReply, testing::ValuesIn(kLookupCases),
                         [](const testing::TestParamInfo<LookupCase> &Info) { return Info.param.name; });

// The lookup as the client writes it, answered by the simulated router's
// NETCONF handling, reads the same as the router's own lookup.
TEST(ReplyReading, LookupThroughTheRoutersNetconfAnswerMatchesItsDirectLookup)
{
    qx::sim::BootOptions boot;
    // A chosen index gives the check after the loop a known value to expect.
    boot.cellularIfIndex = 7;
    qx::sim::Router router(boot);
    // The last name holds XML's special characters, so it survives only if the request escapes it
    // and the router's side reads it back.
    for (const char *name : {"Cellular1/0/0", "GigabitEthernet1/0/0", "Eth-channel1/0/0:0", "a<b&c'd\""}) {
        SCOPED_TRACE(name);
        std::string reply = router.handleRpc(interfaceLookupRequest("qx-lookup-1", kDataNs, name));
        qx::netconf::RowQuery query = interfaceLookupQuery(kDataNs, name);
        RpcReply read = readRpcReply(reply, &query);
        ASSERT_EQ(read.kind, ReplyKind::Data) << reply;
        EXPECT_EQ(read.messageId, "qx-lookup-1");
        LookupAnswer answer = interfaceIndexFromReply(read);
        EXPECT_EQ(answer.ifIndex, router.lookupIfIndex(name));
        // Holds for a name the router lacks too: index 0 with data is an answer, not a failure.
        EXPECT_TRUE(answer.answered()) << answer.problem;
    }
    // Without this the loop could pass with 0 on both sides for every name.
    EXPECT_EQ(router.lookupIfIndex("Cellular1/0/0"), 7U) << "one name at least is found";
}

} // namespace
