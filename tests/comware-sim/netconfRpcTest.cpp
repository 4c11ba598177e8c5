// Whole rpcs as a NETCONF server hands them over, answered with rpc-reply
// text: edit-config, and get of the interface table by name.
#include "simTestSupport.h"

namespace qx::sim::test {
namespace {

// Hands complete rpc texts to Router::handleRpc and compares the rpc-reply text that comes back.
// Small helpers wrap a filter into a get and rows into the expected answer, so a test spells out
// only the leaves it asks for and the rows it expects. Most comparisons are exact, which makes
// element order and spacing part of the expectation. Each test boots its own router, so indexes
// start afresh. The message-id 7 here must match the one getRpc sends, since the reply echoes it.
constexpr const char *replyStart = "<rpc-reply xmlns='urn:ietf:params:xml:ns:netconf:base:1.0' message-id='7'>";

// An empty filter string yields a get with no filter element at all, which asks for the whole
// table.
std::string getRpc(const std::string &filter)
{
    return "<rpc message-id='7' xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'><get>" + filter + "</get></rpc>";
}

// A leaf with text selects rows by value, while an empty leaf only asks for that column.
std::string interfaceFilter(const std::string &leaves)
{
    return "<filter type='subtree'><top xmlns='" QX_COMWARE_DATA_NS_DEFAULT "'><Ifmgr><Interfaces><Interface>" +
           leaves + "</Interface></Interfaces></Ifmgr></top></filter>";
}

std::string interfaceData(const std::string &rows)
{
    return std::string(replyStart) + "<data><top xmlns='" QX_COMWARE_DATA_NS_DEFAULT "'><Ifmgr><Interfaces>" + rows +
           "</Interfaces></Ifmgr></top></data></rpc-reply>";
}

TEST(NetconfRpc, GetByNameAnswersThatInterfaceFromTheModel)
{
    Router router;
    EXPECT_EQ(router.handleRpc(getRpc(interfaceFilter("<Name>Cellular1/0/0</Name>"))),
              interfaceData("<Interface><IfIndex>3</IfIndex><Name>Cellular1/0/0</Name><AdminStatus>1</AdminStatus>"
                            "</Interface>"));
    // An interface that does not exist yields empty data, not an rpc-error.
    EXPECT_EQ(router.handleRpc(getRpc(interfaceFilter("<Name>Eth-channel1/0/0:0</Name>"))),
              std::string(replyStart) + "<data/></rpc-reply>");
    ASSERT_TRUE(succeeds(sendModuleRequest(router, cellularInit)));
    // Naming IfIndex beside the Name limits the answer to these two leaves, so AdminStatus is
    // absent here although the query by Name alone returned it.
    EXPECT_EQ(router.handleRpc(getRpc(interfaceFilter("<Name>Eth-channel1/0/0:0</Name><IfIndex/>"))),
              interfaceData("<Interface><IfIndex>4</IfIndex><Name>Eth-channel1/0/0:0</Name></Interface>"));
}

TEST(NetconfRpc, GetWithoutAFilterAnswersTheWholeInterfaceTable)
{
    // With this option false the table holds only the two Gigabit interfaces, without the cellular
    // row that has index 3 on a default router.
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
    // The cellular interface does exist, but the planned miss makes the reply look the same as for
    // an absent one.
    plan.missLookups.push_back({cellularName, 0});
    router.setFaults(plan);
    EXPECT_EQ(router.handleRpc(getRpc(interfaceFilter("<Name>Cellular1/0/0</Name>"))),
              std::string(replyStart) + "<data/></rpc-reply>");
}

TEST(NetconfRpc, EditConfigAnswersOkOrTheRpcError)
{
    Router router;
    // 3 is the cellular index of a default router. handleRpc is given no default operation, so the
    // create on top decides.
    std::string create = fill(cellularInit, 3);
    EXPECT_EQ(router.handleRpc(create),
              "<rpc-reply xmlns='urn:ietf:params:xml:ns:netconf:base:1.0' message-id='101'><ok/></rpc-reply>");
    EXPECT_EQ(router.lookupIfIndex(channelName), 4u);
    // The same text again hits the existing row, and the message names its keys, IfIndex and
    // ChannelNum.
    EXPECT_EQ(router.handleRpc(create),
              "<rpc-reply xmlns='urn:ietf:params:xml:ns:netconf:base:1.0' message-id='101'><rpc-error>"
              "<error-type>application</error-type><error-tag>data-exists</error-tag>"
              "<error-severity>error</error-severity>"
              "<error-path>/rpc/edit-config/config/top/Ifmgr/CellularChannel/Interface</error-path>"
              "<error-message xml:lang='en'>Interface with IfIndex 3, ChannelNum 0 exists</error-message>"
              "</rpc-error></rpc-reply>");
    // The refused request is logged as well as the accepted one.
    EXPECT_EQ(router.requestLog().size(), 2u);
}

TEST(NetconfRpc, ARequestThatIsNoRpcGetsAnErrorWithoutMessageId)
{
    Router router;
    // The text breaks off inside the start tag, so even though an id can be seen in it, the reply
    // carries none.
    std::string reply = router.handleRpc("<rpc message-id='1'");
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(reply.rfind("<rpc-reply xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'><rpc-error>", 0), 0u) << reply;
    EXPECT_NE(reply.find("<error-tag>malformed-message</error-tag>"), std::string::npos) << reply;
}

TEST(NetconfRpc, OtherOperationsAreNotSupported)
{
    Router router;
    std::string reply = router.handleRpc("<rpc message-id='9' xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'>"
                                         "<lock><target><running/></target></lock></rpc>");
    // This rpc is well formed, so its id is echoed even though the operation is refused.
    EXPECT_NE(reply.find("message-id='9'"), std::string::npos) << reply;
    EXPECT_NE(reply.find("<error-tag>operation-not-supported</error-tag>"), std::string::npos) << reply;
}

} // namespace
} // namespace qx::sim::test
