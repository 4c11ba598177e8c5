// Every request is parsed and checked before anything of it is applied;
// whatever is not one well-formed edit-config of known tables and leaves with
// well-formed values is refused with a NETCONF error.
#include "simTestSupport.h"

namespace qx::sim::test {
namespace {

// Feeds broken variants of one valid edit-config to Router::editConfig and checks the error tag,
// the error path and that the state stays as it was. Two tables drive parameterized tests: one of
// whole requests that must be refused, one of leaf values that are accepted or refused. The
// refused requests are mostly made by replaced() from validRequest. A separate test shows that
// validRequest itself is accepted, so a refusal is due to the change made and not to the base
// text.
constexpr const char *baseNs = "urn:ietf:params:xml:ns:netconf:base:1.0";

// The index is pasted in unescaped, so a case can pass markup through it. The argument 1</IfIndex>
// <IfIndex>2 turns one leaf into two.
std::string interfaceUp(const std::string &ifIndex)
{
    return "<Ifmgr> <Interfaces> <Interface> <IfIndex>" + ifIndex +
           "</IfIndex> <AdminStatus>1</AdminStatus> </Interface> </Interfaces> </Ifmgr>";
}

// Only the first occurrence changes, and text that is not found fails the check rather than
// quietly sending the valid request.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Serves the requests that have no config element or are no edit-config at all.
std::string envelope(const std::string &rpcStart, const std::string &inner)
{
    return rpcStart + " " + inner + " </rpc>";
}

// The prefix web is bound to the base namespace, so web:operation is the NETCONF operation
// attribute, while a bare operation has no namespace.
const std::string rpcStart = std::string("<rpc message-id='101' xmlns='") + baseNs + "' xmlns:web='" + baseNs + "'>";
// The top element carries web:operation='merge'; the cases that alter the operation search for
// that exact text.
const std::string validRequest = editRpc(interfaceUp("1"), "merge");

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct RefusalCase {
    const char *name;
    std::string request;
    ErrorTag tag;
};

// The expected tag shows which check has to catch the request. A bare operation attribute is
// unknown, while web:operation with a bad value is a bad attribute. An injected second IfIndex is
// a bad element, but an injected quote stays plain text inside the leaf and is merely an invalid
// value. An entity is malformed whether a DOCTYPE declares it or not.
std::vector<RefusalCase> refusalCases()
{
    // Searching for <Interface> skips <Interfaces>, as the closing bracket must follow at once.
    // Opening and closing tags are separate matches, so renaming the row element takes two calls.
    std::string valid = validRequest;
    return {
        {"EmptyText", "", ErrorTag::MalformedMessage},
        {"NotXml", "hello", ErrorTag::MalformedMessage},
        {"TruncatedXml", valid.substr(0, valid.size() / 2), ErrorTag::MalformedMessage},
        {"TwoRpcElements", valid + valid, ErrorTag::MalformedMessage},
        {"DoctypeWithEntity",
         "<!DOCTYPE rpc [<!ENTITY up \"1\">]>" + replaced(valid, "<AdminStatus>1<", "<AdminStatus>&up;<"),
         ErrorTag::MalformedMessage},
        {"ExternalEntity",
         "<!DOCTYPE rpc [<!ENTITY leak SYSTEM \"file:///etc/hostname\">]>" +
             replaced(valid, "<AdminStatus>1<", "<AdminStatus>&leak;<"),
         ErrorTag::MalformedMessage},
        {"UndeclaredEntity", replaced(valid, "<AdminStatus>1<", "<AdminStatus>&up;<"), ErrorTag::MalformedMessage},
        {"DuplicateAttribute", replaced(valid, "web:operation='merge'", "web:operation='merge' web:operation='delete'"),
         ErrorTag::MalformedMessage},
        {"RootIsNotAnRpc", "<hello xmlns='" + std::string(baseNs) + "'/>", ErrorTag::MalformedMessage},
        {"RpcInAnotherNamespace", replaced(valid, "xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'", "xmlns='urn:x'"),
         ErrorTag::UnknownNamespace},
        {"TopInAnotherNamespace", replaced(valid, QX_COMWARE_CONFIG_NS_DEFAULT, "http://example.com/config:1.0"),
         ErrorTag::UnknownNamespace},
        {"TableInAnotherNamespace", replaced(valid, "<Interfaces>", "<Interfaces xmlns='urn:x'>"),
         ErrorTag::UnknownNamespace},
        {"NoMessageId", replaced(valid, "message-id='101' ", ""), ErrorTag::MissingAttribute},
        {"ExtraAttributeOnARow", replaced(valid, "<Interface>", "<Interface evil='1'>"), ErrorTag::UnknownAttribute},
        {"OperationOutsideTheBaseNamespace", replaced(valid, "<Interface>", "<Interface operation='delete'>"),
         ErrorTag::UnknownAttribute},
        {"UnknownOperation", replaced(valid, "web:operation='merge'", "web:operation='destroy'"),
         ErrorTag::BadAttribute},
        {"OperationOnAKeyLeaf", replaced(valid, "<IfIndex>", "<IfIndex web:operation='delete'>"),
         ErrorTag::BadAttribute},
        {"ValueInjectingALeaf", editRpc(interfaceUp("1</IfIndex> <IfIndex>2"), "merge"), ErrorTag::BadElement},
        {"ValueInjectingAnAttribute", editRpc(interfaceUp("1' web:operation='delete"), "merge"),
         ErrorTag::InvalidValue},
        {"UnknownModule", editRpc("<Routing> <Static/> </Routing>", "merge"), ErrorTag::UnknownElement},
        {"UnknownTable", editRpc("<DDR> <DDRCallback/> </DDR>", "merge"), ErrorTag::UnknownElement},
        {"UnknownLeaf", replaced(valid, "<AdminStatus>1</AdminStatus>", "<Mtu>1500</Mtu>"), ErrorTag::UnknownElement},
        {"WrongRowElement", replaced(replaced(valid, "<Interface>", "<Port>"), "</Interface>", "</Port>"),
         ErrorTag::UnknownElement},
        {"KeyLeafMissing", replaced(valid, "<IfIndex>1</IfIndex>", ""), ErrorTag::MissingElement},
        {"LeafGivenTwice",
         replaced(valid, "<AdminStatus>1</AdminStatus>",
                  "<AdminStatus>1</AdminStatus> "
                  "<AdminStatus>2</AdminStatus>"),
         ErrorTag::BadElement},
        {"TextInAContainer", replaced(valid, "<Interfaces>", "<Interfaces>up"), ErrorTag::BadElement},
        {"ElementInALeaf", replaced(valid, "<AdminStatus>1<", "<AdminStatus><up/><"), ErrorTag::BadElement},
        {"TwoOperationsInOneRpc", replaced(valid, "</edit-config>", "</edit-config> <edit-config/>"),
         ErrorTag::BadElement},
        {"CandidateTarget", replaced(valid, "<running/>", "<candidate/>"), ErrorTag::InvalidValue},
        {"NoConfig", envelope(rpcStart, "<edit-config> <target> <running/> </target> </edit-config>"),
         ErrorTag::MissingElement},
        {"UnknownEditConfigParameter", replaced(valid, "<config>", "<test-option>set</test-option> <config>"),
         ErrorTag::UnknownElement},
        {"GetConfig", envelope(rpcStart, "<get-config> <source> <running/> </source> </get-config>"),
         ErrorTag::OperationNotSupported},
        {"TooBig", std::string(2 << 20, ' ') + valid, ErrorTag::TooBig},
    };
}

// Each table row runs as a test of its own, so one failure does not hide the others.
class RefusedRequest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedRequest, GetsItsErrorTagAndChangesNothing)
{
    Router router;
    // Interface 2 is moved off its boot state first. Otherwise a refusal that reset the router to
    // its boot state would pass the comparison unnoticed.
    std::string geDown = "<Ifmgr> <Interfaces> <Interface> <IfIndex>2</IfIndex> <AdminStatus>2</AdminStatus> "
                         "</Interface> </Interfaces> </Ifmgr>";
    ASSERT_TRUE(succeeds(router.editConfig(editRpc(geDown), EditOp::Merge)));
    std::string before = router.stateJson();
    Result result = router.editConfig(GetParam().request, EditOp::Merge);
    EXPECT_TRUE(failsWith(result, GetParam().tag));
    // The error is read right below, so the test has to stop here if there is none.
    ASSERT_TRUE(result.error.has_value());
    EXPECT_FALSE(result.error->message.empty());
    EXPECT_EQ(router.stateJson(), before);
}

INSTANTIATE_TEST_SUITE_P(RequestCheck, RefusedRequest, ::testing::ValuesIn(refusalCases()),
                         [](const ::testing::TestParamInfo<RefusalCase> &testInfo) {
                             // Without this the tests would be numbered; with it a failure shows
                             // the row's name, such as TruncatedXml.
                             return std::string(testInfo.param.name);
                         });

TEST(RequestCheck, TheValidRequestOfTheRefusalTableIsAccepted)
{
    Router router;
    // The default is create and interface 1 already exists, so the request passes only because the
    // merge on its top overrides the default.
    EXPECT_TRUE(succeeds(router.editConfig(validRequest, EditOp::Create)));
}

TEST(RequestCheck, ErrorPathNamesTheOffendingElement)
{
    Router router;
    // The value is a word where a number belongs, so the fault lies in the leaf, the deepest place
    // a path can name.
    Result result = router.editConfig(replaced(validRequest, "<AdminStatus>1<", "<AdminStatus>up<"), EditOp::Merge);
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->path, "/rpc/edit-config/config/top/Ifmgr/Interfaces/Interface/AdminStatus");
    EXPECT_EQ(result.error->type, "application");
    // The message has to quote the refused value, not just name the leaf.
    EXPECT_NE(result.error->message.find("up"), std::string::npos) << result.error->message;
}

// The leaves are pasted into the row as raw XML, so one case can set one leaf or several.
struct ValueCase {
    const char *name;
    const char *leaves; // inside a DDR/DDRDialNumber/DialNumber row of GigabitEthernet1/0/0
    bool accepted;
};

class LeafValue : public ::testing::TestWithParam<ValueCase> {};

// A refused value must give invalid-value and no other tag, which also shows that the XML around
// it was accepted.
TEST_P(LeafValue, IsAcceptedOnlyWhenWellFormed)
{
    Router router;
    // The row belongs to interface 1, which exists from boot, so only the leaves decide the
    // outcome.
    std::string body = std::string("<DDR> <DDRDialNumber> <DialNumber> <IfIndex>1</IfIndex> ") + GetParam().leaves +
                       " </DialNumber> </DDRDialNumber> </DDR>";
    Result result = router.editConfig(editRpc(body), EditOp::Merge);
    if (GetParam().accepted) {
        EXPECT_TRUE(succeeds(result));
    } else {
        EXPECT_TRUE(failsWith(result, ErrorTag::InvalidValue));
    }
}

// The length limit is tried from both sides: 31 characters pass and 32 do not. Blanks are not
// trimmed, so a number with a trailing one and a flag with a leading one both fail. The flag is a
// decimal number here, hence neither true nor 0x1 will do.
INSTANTIATE_TEST_SUITE_P(
    RequestCheck, LeafValue,
    ::testing::Values(ValueCase{"DialStringAndFlag", "<Num>*99#</Num> <AutoDial>1</AutoDial>", true},
                      ValueCase{"InternationalNumber", "<Num>+8613800000000</Num>", true},
                      ValueCase{"LongestNumber", "<Num>1234567890123456789012345678901</Num>", true},
                      ValueCase{"NumberTooLong", "<Num>12345678901234567890123456789012</Num>", false},
                      ValueCase{"NumberWithSpace", "<Num>*99# </Num>", false},
                      ValueCase{"NumberWithLetters", "<Num>dial</Num>", false},
                      ValueCase{"EmptyNumber", "<Num></Num>", false},
                      ValueCase{"FlagOutOfRange", "<AutoDial>2</AutoDial>", false},
                      ValueCase{"FlagAsBoolean", "<AutoDial>true</AutoDial>", false},
                      ValueCase{"NegativeFlag", "<AutoDial>-1</AutoDial>", false},
                      ValueCase{"FlagWithSpace", "<AutoDial> 1</AutoDial>", false},
                      ValueCase{"HexFlag", "<AutoDial>0x1</AutoDial>", false}),
    [](const ::testing::TestParamInfo<ValueCase> &testInfo) { return std::string(testInfo.param.name); });

TEST(RequestCheck, BooleansAreTrueOrFalseAndNumbersAreStoredCanonically)
{
    Router router;
    // The %s is only a mark for replaced() to fill in, not a printf format. The index has leading
    // zeros on purpose, for the check on storing below.
    std::string alloc = "<DHCPC> <DHCPAlloc> <Alloc> <IfIndex>001</IfIndex> <AllocEnable>%s</AllocEnable> </Alloc> "
                        "</DHCPAlloc> </DHCPC>";
    // The empty string makes an empty leaf, which counts as a bad value and not as a leaf left
    // out.
    for (const char *bad : {"1", "TRUE", "yes", ""}) {
        EXPECT_TRUE(
            failsWith(router.editConfig(editRpc(replaced(alloc, "%s", bad)), EditOp::Merge), ErrorTag::InvalidValue))
            << bad;
    }
    EXPECT_TRUE(succeeds(router.editConfig(editRpc(replaced(alloc, "%s", "true")), EditOp::Merge)));
    // Index 001 is stored as 1, so both spellings name the same row. The single row also shows
    // that the four refused requests left nothing behind.
    EXPECT_EQ(rowsText(router, "DHCPC/DHCPAlloc/Alloc"), "AllocEnable=true IfIndex=1");
    // This is 2^32, one above the largest 32-bit index, 4294967295. Cut to 32 bits it would become
    // 0, so it has to be refused and not shortened.
    EXPECT_TRUE(
        failsWith(router.editConfig(editRpc(interfaceUp("4294967296")), EditOp::Merge), ErrorTag::InvalidValue));
}

} // namespace
} // namespace qx::sim::test
