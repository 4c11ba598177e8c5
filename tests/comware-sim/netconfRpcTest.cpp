// Whole rpcs as a NETCONF server hands them over, answered with rpc-reply
// text: edit-config, get of the interface table by name, and the envelope
// of RFC 6241 around every answer.
#include "simTestSupport.h"

namespace qx::sim::test {
namespace {

// Hands whole rpc texts to Router::handleRpc and compares the reply text, exactly for the
// interface table and by opening tag and contained part for the envelope. Small helpers build the
// get requests and the data replies, and replaced() alters one spot of a valid edit to provoke one
// particular error. Each test, and each round of a loop over cases, starts with a fresh Router, so
// interface indexes are predictable and no edit leaks into the next case. Gets built by getRpc
// carry message-id 7, which this opening tag must match; the edits carry 101.
constexpr const char *replyStart = "<rpc-reply xmlns='urn:ietf:params:xml:ns:netconf:base:1.0' message-id='7'>";
// A pointer cannot be joined to neighbouring literals at compile time, which is why replyStart
// spells the namespace out again.
constexpr const char *baseNs = "urn:ietf:params:xml:ns:netconf:base:1.0";
// The shift gives 2 * 1048576 = 2097152 bytes.
constexpr size_t oversize = 2 << 20; // over the largest request the router takes

// An empty argument leaves the get with no filter element, which asks for everything. That differs
// from an empty filter element, which selects nothing.
std::string getRpc(const std::string &filter)
{
    return "<rpc message-id='7' xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'><get>" + filter + "</get></rpc>";
}

// A leaf with text picks the rows that match it; an empty leaf such as <IfIndex/> names a leaf to
// return. The namespace macro has to expand to a string literal, since it is joined to its
// neighbours.
std::string interfaceFilter(const std::string &leaves)
{
    return "<filter type='subtree'><top xmlns='" QX_COMWARE_DATA_NS_DEFAULT "'><Ifmgr><Interfaces><Interface>" +
           leaves + "</Interface></Interfaces></Ifmgr></top></filter>";
}

// The comparison is by exact text, so rows must be given without blanks and with their leaves in
// the router's order.
std::string interfaceData(const std::string &rows)
{
    return std::string(replyStart) + "<data><top xmlns='" QX_COMWARE_DATA_NS_DEFAULT "'><Ifmgr><Interfaces>" + rows +
           "</Interfaces></Ifmgr></top></data></rpc-reply>";
}

TEST(NetconfRpc, GetByNameAnswersThatInterfaceFromTheModel)
{
    Router router;
    // With nothing but a name to match, the whole row comes back.
    EXPECT_EQ(router.handleRpc(getRpc(interfaceFilter("<Name>Cellular1/0/0</Name>"))),
              interfaceData("<Interface><IfIndex>3</IfIndex><Name>Cellular1/0/0</Name><AdminStatus>1</AdminStatus>"
                            "</Interface>"));
    // The channel does not exist yet. A name without a row is answered with empty data, not with
    // an error.
    EXPECT_EQ(router.handleRpc(getRpc(interfaceFilter("<Name>Eth-channel1/0/0:0</Name>"))),
              std::string(replyStart) + "<data/></rpc-reply>");
    // This creates the channel, which takes index 4, the next after the cellular interface's 3.
    ASSERT_TRUE(succeeds(sendModuleRequest(router, cellularInit)));
    // Asking for IfIndex narrows the row: AdminStatus is left out, while the matched Name still
    // comes back.
    EXPECT_EQ(router.handleRpc(getRpc(interfaceFilter("<Name>Eth-channel1/0/0:0</Name><IfIndex/>"))),
              interfaceData("<Interface><IfIndex>4</IfIndex><Name>Eth-channel1/0/0:0</Name></Interface>"));
}

TEST(NetconfRpc, GetWithoutAFilterAnswersTheBootInterfacesOfARouterWithoutCellular)
{
    // With the first boot option false the table ends at index 2; the cellular interface, index 3
    // on a default router, is absent.
    Router router(qx::sim::BootOptions{false});
    EXPECT_EQ(router.handleRpc(getRpc("")),
              interfaceData("<Interface><IfIndex>1</IfIndex><Name>GigabitEthernet1/0/0</Name><AdminStatus>1"
                            "</AdminStatus></Interface><Interface><IfIndex>2</IfIndex><Name>GigabitEthernet1/0/1"
                            "</Name><AdminStatus>1</AdminStatus></Interface>"));
}

TEST(NetconfRpc, AMissedLookupAppliesToGetByNameToo)
{
    Router router;
    qx::sim::FaultPlan plan;
    // The interface is there, as the by-name test above shows; the plan only makes looking it up
    // miss. A client cannot tell this reply from that for an unknown name.
    plan.missLookups.push_back({cellularName, 0});
    router.setFaults(plan);
    EXPECT_EQ(router.handleRpc(getRpc(interfaceFilter("<Name>Cellular1/0/0</Name>"))),
              std::string(replyStart) + "<data/></rpc-reply>");
}

TEST(NetconfRpc, EditConfigAnswersOkOrTheRpcError)
{
    Router router;
    // Index 3 is the cellular interface the channel is made on. The same text is sent twice, so
    // that its second run meets the row made by the first.
    std::string create = fill(cellularInit, 3);
    EXPECT_EQ(router.handleRpc(create),
              "<rpc-reply xmlns='urn:ietf:params:xml:ns:netconf:base:1.0' message-id='101'><ok/></rpc-reply>");
    EXPECT_EQ(router.lookupIfIndex(channelName), 4u);
    // The error path stops at the row that clashed, and the message names both of its keys,
    // interface index and channel number.
    EXPECT_EQ(router.handleRpc(create),
              "<rpc-reply xmlns='urn:ietf:params:xml:ns:netconf:base:1.0' message-id='101'><rpc-error>"
              "<error-type>application</error-type><error-tag>data-exists</error-tag>"
              "<error-severity>error</error-severity>"
              "<error-path>/rpc/edit-config/config/top/Ifmgr/CellularChannel/Interface</error-path>"
              "<error-message xml:lang='en'>Interface with IfIndex 3, ChannelNum 0 exists</error-message>"
              "</rpc-error></rpc-reply>");
    // The refused request is logged as well as the one applied.
    EXPECT_EQ(router.requestLog().size(), 2u);
}

TEST(NetconfRpc, ARequestThatIsNoRpcGetsAnErrorWithoutMessageId)
{
    Router router;
    // The message-id can be read by eye, but the tag is never closed, so the text is no XML and
    // the id is not returned.
    std::string reply = router.handleRpc("<rpc message-id='1'");
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test. The prefix closes the tag right after the namespace, leaving no room for a message-id.
    EXPECT_EQ(reply.rfind("<rpc-reply xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'><rpc-error>", 0), 0u) << reply;
    EXPECT_NE(reply.find("<error-tag>malformed-message</error-tag>"), std::string::npos) << reply;
}

TEST(NetconfRpc, OtherOperationsAreNotSupported)
{
    Router router;
    // The request is well formed and a lock is a standard operation, so the reply keeps the
    // message-id and refuses the operation, not the message.
    std::string reply = router.handleRpc("<rpc message-id='9' xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'>"
                                         "<lock><target><running/></target></lock></rpc>");
    EXPECT_NE(reply.find("message-id='9'"), std::string::npos) << reply;
    EXPECT_NE(reply.find("<error-tag>operation-not-supported</error-tag>"), std::string::npos) << reply;
}

// Changes only the first occurrence, in a copy; an empty replacement deletes it. When the text is
// not found, the test fails but goes on with the text unchanged. An ASSERT is not possible here,
// because it needs a function returning void.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Valid as it stands: it sets AdminStatus of interface 2 to 2. The cases below break it in one
// place at a time.
const std::string interfaceUp = editRpc("<Ifmgr> <Interfaces> <Interface> <IfIndex>2</IfIndex> <AdminStatus>2"
                                        "</AdminStatus> </Interface> </Interfaces> </Ifmgr>");

// The option goes beside config, inside edit-config, which is where the error path of a refused
// option points.
std::string withErrorOption(const std::string &option)
{
    return replaced(interfaceUp, "<config>", "<error-option>" + option + "</error-option> <config>");
}

// The attributes must bring their own leading blank. As the tag is closed straight after them, a
// reply with one attribute too many does not match.
std::string replyOpening(const std::string &attributes)
{
    return std::string("<rpc-reply xmlns='") + baseNs + "'" + attributes + ">";
}

// The request is the whole text sent, and what goes into a failure's output to tell the cases
// apart.
struct EnvelopeCase {
    const char *what;
    std::string request;
    std::string opening; // the reply's opening tag
    std::string holds;   // a part of the reply after it
};

TEST(NetconfRpc, TheReplyEnvelopeAndTheErrorInfoAreRfc6241s)
{
    // Both fragments close the rpc but do not open it, so each case can write its own opening tag.
    const std::string getNothing = "<get><filter type='subtree'/></get></rpc>";
    // The padding sits in an XML comment, which keeps the request well formed and leaves its size
    // as the only fault.
    const std::string oversizedGet =
        "<get><filter type='subtree'><!--" + std::string(oversize, 'x') + "--></filter></get></rpc>";
    // Attributes come back in the router's order: message-id leads even where the request put
    // xmlns:ex before it, and one declaration serves both ex attributes. The two oversized
    // requests differ in where the bulk lies. After the opening tag, it leaves message-id 12
    // readable; before it, the tag lies past what is read and the reply has no id.
    const EnvelopeCase cases[] = {
        {"an attribute besides message-id comes back",
         "<rpc message-id='7' session='1' xmlns='" + std::string(baseNs) + "'>" + getNothing,
         replyOpening(" message-id='7' session='1'"), "<data/>"},
        {"namespaced attributes come back with their declaration, values escaped",
         "<rpc xmlns='" + std::string(baseNs) +
             "' xmlns:ex='urn:example:ex' message-id='7' ex:user='a&amp;b&lt;' ex:team='x'>" + getNothing,
         replyOpening(" message-id='7' xmlns:ex='urn:example:ex' ex:user='a&amp;b&lt;' ex:team='x'"), "<data/>"},
        {"an error reply returns them too",
         "<rpc message-id='7' session='1' xmlns='" + std::string(baseNs) + "'><discard-changes/></rpc>",
         replyOpening(" message-id='7' session='1'"), "<error-tag>operation-not-supported</error-tag>"},
        {"too big: the message-id comes from the opening tag",
         "<rpc message-id='12' xmlns='" + std::string(baseNs) + "'>" + oversizedGet, replyOpening(" message-id='12'"),
         "<error-tag>too-big</error-tag>"},
        {"too big, the opening tag beyond what is read: no message-id",
         std::string(oversize, ' ') + "<rpc message-id='12' xmlns='" + baseNs + "'>" + getNothing, replyOpening(""),
         "<error-tag>too-big</error-tag>"},
        {"unknown-attribute names the attribute and its element",
         replaced(interfaceUp, "<Interface>", "<Interface evil='1'>"), replyOpening(" message-id='101'"),
         "<error-info><bad-attribute>evil</bad-attribute><bad-element>Interface</bad-element></error-info>"},
        {"bad-attribute names the attribute and its element", editRpc("<Ifmgr/>", "destroy"),
         replyOpening(" message-id='101'"),
         "<error-info><bad-attribute>operation</bad-attribute><bad-element>top</bad-element></error-info>"},
        {"missing-attribute names the attribute and its element", replaced(interfaceUp, "message-id='101' ", ""),
         replyOpening(""),
         "<error-info><bad-attribute>message-id</bad-attribute><bad-element>rpc</bad-element></error-info>"},
        {"bad-element names the element",
         replaced(interfaceUp, "<AdminStatus>2</AdminStatus>",
                  "<AdminStatus>2</AdminStatus><AdminStatus>1</AdminStatus>"),
         replyOpening(" message-id='101'"), "<error-info><bad-element>AdminStatus</bad-element></error-info>"},
        {"unknown-element names the element", replaced(interfaceUp, "<AdminStatus>2</AdminStatus>", "<Mtu>1</Mtu>"),
         replyOpening(" message-id='101'"), "<error-info><bad-element>Mtu</bad-element></error-info>"},
        {"missing-element names the element missing", replaced(interfaceUp, "<IfIndex>2</IfIndex>", ""),
         replyOpening(" message-id='101'"), "<error-info><bad-element>IfIndex</bad-element></error-info>"},
        {"unknown-namespace names the element and the namespace",
         replaced(interfaceUp, "<Interfaces>", "<Interfaces xmlns='urn:x'>"), replyOpening(" message-id='101'"),
         "<error-info><bad-element>Interfaces</bad-element><bad-namespace>urn:x</bad-namespace></error-info>"},
        {"error-option stop-on-error is taken", withErrorOption("stop-on-error"), replyOpening(" message-id='101'"),
         "<ok/>"},
        {"error-option rollback-on-error is taken", withErrorOption("rollback-on-error"),
         replyOpening(" message-id='101'"), "<ok/>"},
        {"error-option continue-on-error is not: the router never applies part of a request",
         withErrorOption("continue-on-error"), replyOpening(" message-id='101'"),
         "<error-tag>operation-not-supported</error-tag><error-severity>error</error-severity>"
         "<error-path>/rpc/edit-config/error-option</error-path>"},
        {"an error-option RFC 6241 does not know", withErrorOption("ignore-errors"), replyOpening(" message-id='101'"),
         "<error-tag>invalid-value</error-tag>"},
    };
    for (const EnvelopeCase &entry : cases) {
        // Several cases apply their edit, so a shared router would carry state from one to the
        // next.
        Router router;
        std::string reply = router.handleRpc(entry.request);
        EXPECT_EQ(reply.rfind(entry.opening, 0), 0u) << entry.what << "\n" << reply;
        // The search begins behind the opening tag, so a match inside the echoed attributes does
        // not count.
        EXPECT_NE(reply.find(entry.holds, entry.opening.size()), std::string::npos) << entry.what << "\n" << reply;
    }
}

TEST(NetconfRpc, AnEditRefusedUnderEitherErrorOptionLeavesNothingApplied)
{
    // Index 99 belongs to no interface, so the row is well formed but cannot be applied.
    const std::string unknownInterface = "<Interface> <IfIndex>99</IfIndex> <AdminStatus>2</AdminStatus> </Interface>";
    for (const char *option : {"stop-on-error", "rollback-on-error"}) {
        Router router;
        std::string before = router.stateJson();
        // The bad row goes after the good one for interface 2. A router that applied rows as it
        // went would already have changed interface 2 when it met 99, and the state comparison
        // would show it, even under stop-on-error.
        std::string request = replaced(withErrorOption(option), "</Interfaces>", unknownInterface + " </Interfaces>");
        std::string reply = router.handleRpc(request);
        EXPECT_NE(reply.find("<error-tag>invalid-value</error-tag>"), std::string::npos) << option << "\n" << reply;
        EXPECT_EQ(router.stateJson(), before) << option;
    }
}

} // namespace
} // namespace qx::sim::test
