// get with a subtree filter on one of the router's tables, answered from the
// model after the module's whole initialization.
#include "simTestSupport.h"

namespace qx::sim::test {
namespace {

constexpr const char *replyStart = "<rpc-reply xmlns='urn:ietf:params:xml:ns:netconf:base:1.0' message-id='7'>";
constexpr const char *noData = "<data/>";

std::string getRpc(const std::string &top)
{
    return "<rpc message-id='7' xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'><get><filter type='subtree'>" + top +
           "</filter></get></rpc>";
}

std::string top(const std::string &inside, const std::string &ns = QX_COMWARE_DATA_NS_DEFAULT)
{
    return "<top xmlns='" + ns + "'>" + inside + "</top>";
}

std::string reply(const std::string &data)
{
    return std::string(replyStart) + data + "</rpc-reply>";
}

std::string tableData(const std::string &module, const std::string &table, const std::string &rows)
{
    return "<data>" + top("<" + module + "><" + table + ">" + rows + "</" + table + "></" + module + ">") + "</data>";
}

struct TableGetCase {
    const char *what;
    std::string filter; // below top
    std::string data;   // the data element answered
};

TEST(TableGet, AnswersTheRowsOfTheTableTheFilterNames)
{
    Router router;
    runInitialization(router); // channel interface 4 on cellular 3
    const std::string zoneRow = "<Interface><ZoneName>Trust</ZoneName><IfIndex>4</IfIndex></Interface>";
    const TableGetCase cases[] = {
        {"a whole table, stopping at the table", "<DDR><DDRCircularEnable/></DDR>",
         tableData("DDR", "DDRCircularEnable",
                   "<CircularEnable><IfIndex>4</IfIndex><Enable>1</Enable></CircularEnable>")},
        {"a whole table, stopping at the row", "<SecurityZone><Interfaces><Interface/></Interfaces></SecurityZone>",
         tableData("SecurityZone", "Interfaces", zoneRow)},
        {"rows in key order, numbers as numbers", "<DDR><DiaGroupRule/></DDR>",
         tableData("DDR", "DiaGroupRule",
                   "<GroupRule><GroupNumber>1</GroupNumber><IpProtocol>0</IpProtocol><IpPermit>true</IpPermit>"
                   "</GroupRule><GroupRule><GroupNumber>1</GroupNumber><IpProtocol>1</IpProtocol>"
                   "<IpPermit>true</IpPermit></GroupRule>")},
        {"the cellular channel of the interface group, leaves in the schema's order",
         "<Ifmgr><CellularChannel/></Ifmgr>",
         tableData("Ifmgr", "CellularChannel",
                   "<Interface><IfIndex>3</IfIndex><ChannelNum>0</ChannelNum><CreateMode>2</CreateMode></Interface>")},
        {"a content match with a selection: the matched and the selected leaves",
         "<SecurityZone><ServiceManageProtocols><ServiceManageProtocol><Direction>true</Direction><IfName/>"
         "</ServiceManageProtocol></ServiceManageProtocols></SecurityZone>",
         tableData("SecurityZone", "ServiceManageProtocols",
                   "<ServiceManageProtocol><IfName>Eth-channel1/0/0:0</IfName><Direction>true</Direction>"
                   "</ServiceManageProtocol>")},
        {"a content match compares canonical values",
         "<DDR><DDRDialNumber><DialNumber><IfIndex>004</IfIndex><Num/></DialNumber></DDRDialNumber></DDR>",
         tableData("DDR", "DDRDialNumber", "<DialNumber><IfIndex>4</IfIndex><Num>*99#</Num></DialNumber>")},
        {"a content match no row has",
         "<DDR><DDRAutodial><Autodial><IfIndex>9</IfIndex></Autodial></DDRAutodial></DDR>", noData},
        {"a value the leaf cannot hold matches nothing",
         "<DDR><DDRAutodial><Autodial><Time>soon</Time></Autodial></DDRAutodial></DDR>", noData},
        {"two content matches of one leaf that disagree",
         "<DDR><IfDiaGroup><DiaGroup><Num>1</Num><Num>2</Num></DiaGroup></IfDiaGroup></DDR>", noData},
        {"a row element the table has not selects nothing",
         "<DDR><DDRCircularEnable><Autodial/></DDRCircularEnable></DDR>", noData},
    };
    for (const TableGetCase &entry : cases) {
        EXPECT_EQ(router.handleRpc(getRpc(top(entry.filter))), reply(entry.data)) << entry.what;
    }
}

TEST(TableGet, AnEmptyTableOrAnotherNamespaceAnswersNoData)
{
    Router router;
    EXPECT_EQ(router.handleRpc(getRpc(top("<DDR><DDRCircularEnable/></DDR>"))), reply(noData));
    runInitialization(router);
    EXPECT_EQ(router.handleRpc(getRpc(top("<DDR><DDRCircularEnable/></DDR>", "urn:example:other"))), reply(noData));
}

TEST(TableGet, AnUnknownLeafIsRefusedWithItsPath)
{
    Router router;
    std::string answer = router.handleRpc(getRpc(top("<DDR><DDRCircularEnable><CircularEnable><Speed/></CircularEnable>"
                                                     "</DDRCircularEnable></DDR>")));
    EXPECT_NE(answer.find("<error-tag>unknown-element</error-tag>"), std::string::npos) << answer;
    EXPECT_NE(answer.find("<error-path>/rpc/get/filter/top/DDR/DDRCircularEnable/CircularEnable/Speed</error-path>"),
              std::string::npos)
        << answer;
}

TEST(TableGet, TheInterfaceTableIsAnsweredAsTheLookupsHaveIt)
{
    Router router(qx::sim::BootOptions{false});
    EXPECT_EQ(router.handleRpc(getRpc(top("<Ifmgr><Interfaces/></Ifmgr>"))),
              reply(tableData("Ifmgr", "Interfaces",
                              "<Interface><IfIndex>1</IfIndex><Name>GigabitEthernet1/0/0</Name><AdminStatus>1"
                              "</AdminStatus></Interface><Interface><IfIndex>2</IfIndex><Name>GigabitEthernet1/0/1"
                              "</Name><AdminStatus>1</AdminStatus></Interface>")));
}

} // namespace
} // namespace qx::sim::test
