// get and get-config, with or without a subtree filter on the router's
// tables, answered from the model after the module's whole initialization.
#include "simTestSupport.h"

namespace qx::sim::test {
namespace {

// Replies are compared as whole strings, so the quotes, the attribute order and the message-id
// here have to match the answer byte for byte. The id 7 is the one the requests in these tests
// carry; change it in both places or in neither.
constexpr const char *replyStart = "<rpc-reply xmlns='urn:ietf:params:xml:ns:netconf:base:1.0' message-id='7'>";
// The expected answer when nothing is selected: an empty data element in its short form, with no
// top, module or table element left inside it.
constexpr const char *noData = "<data/>";

// The argument goes into the filter as it stands. It is usually what top() returns, but it may be
// another tree or an empty string, and an empty filter is expected to select nothing while a
// filter holding an empty top selects everything.
std::string getRpc(const std::string &top)
{
    return "<rpc message-id='7' xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'><get><filter type='subtree'>" + top +
           "</filter></get></rpc>";
}

// The namespace is declared as the default one, so the elements passed in need no prefix and
// belong to it as well. Callers that leave out the second argument get the data namespace, which
// the answers to get use.
std::string top(const std::string &inside, const std::string &ns = QX_COMWARE_DATA_NS_DEFAULT)
{
    return "<top xmlns='" + ns + "'>" + inside + "</top>";
}

std::string reply(const std::string &data)
{
    return std::string(replyStart) + data + "</rpc-reply>";
}

// Builds the answer for one table of one module, always in the data namespace. Expectations with
// several tables or modules, and those of get-config, are put together by hand instead.
std::string tableData(const std::string &module, const std::string &table, const std::string &rows)
{
    return "<data>" + top("<" + module + "><" + table + ">" + rows + "</" + table + "></" + module + ">") + "</data>";
}

// One filter with its expected answer. The test wraps the filter in top and the get request, and
// the data in the reply, so a case holds only what differs.
struct TableGetCase {
    const char *what;
    std::string filter; // below top
    std::string data;   // the data element answered
};

TEST(TableGet, AnswersTheRowsOfTheTableTheFilterNames)
{
    Router router;
    runInitialization(router); // channel interface 4 on cellular 3
    // The row the initialization leaves for the channel interface, hence index 4 and not 3, which
    // is the cellular interface below it. ZoneName comes before IfIndex because the comparison is
    // sensitive to the order of the leaves.
    const std::string zoneRow = "<Interface><ZoneName>Trust</ZoneName><IfIndex>4</IfIndex></Interface>";
    // An empty leaf in a filter selects that leaf and a leaf with text matches on it. With
    // Direction true and an empty IfName, the one row whose Direction is true is answered with
    // those two leaves, IfName first although the filter names Direction first. The text 004 finds
    // index 4, since both sides are compared in canonical form, and the answer prints 4.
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
    // The requests only read, so the cases share one initialized router and do not depend on their
    // order.
    for (const TableGetCase &entry : cases) {
        EXPECT_EQ(router.handleRpc(getRpc(top(entry.filter))), reply(entry.data)) << entry.what;
    }
}

TEST(TableGet, AnEmptyTableOrAnotherNamespaceAnswersNoData)
{
    Router router;
    // This has to come before the initialization: the table is known but still has no rows, and
    // that is expected to give the same answer as a filter that matches nothing, not an error.
    EXPECT_EQ(router.handleRpc(getRpc(top("<DDR><DDRCircularEnable/></DDR>"))), reply(noData));
    runInitialization(router);
    // The same filter in the data namespace finds a row by now, as the first case of the test
    // above shows, so only the foreign namespace can explain the empty answer.
    EXPECT_EQ(router.handleRpc(getRpc(top("<DDR><DDRCircularEnable/></DDR>", "urn:example:other"))), reply(noData));
}

TEST(TableGet, AnUnknownLeafIsRefusedWithItsPath)
{
    // The router is left uninitialized, so the refusal is expected even though the table has no
    // row the leaf could be looked up in.
    Router router;
    // Speed sits under the right row element, CircularEnable. That is what sets it apart from a
    // wrong row element, which selects nothing and raises no error.
    std::string answer = router.handleRpc(getRpc(top("<DDR><DDRCircularEnable><CircularEnable><Speed/></CircularEnable>"
                                                     "</DDRCircularEnable></DDR>")));
    EXPECT_NE(answer.find("<error-tag>unknown-element</error-tag>"), std::string::npos) << answer;
    // The path runs from rpc through the filter down to the leaf itself, with plain element names
    // and no prefixes or row numbers.
    EXPECT_NE(answer.find("<error-path>/rpc/get/filter/top/DDR/DDRCircularEnable/CircularEnable/Speed</error-path>"),
              std::string::npos)
        << answer;
}

TEST(TableGet, TheInterfaceTableIsAnsweredAsTheLookupsHaveIt)
{
    // No initialization runs here either. With this boot option the table is expected to hold
    // interfaces 1 and 2 only, while after the initialization rows 3 and 4 follow them.
    Router router(qx::sim::BootOptions{false});
    EXPECT_EQ(router.handleRpc(getRpc(top("<Ifmgr><Interfaces/></Ifmgr>"))),
              reply(tableData("Ifmgr", "Interfaces",
                              "<Interface><IfIndex>1</IfIndex><Name>GigabitEthernet1/0/0</Name><AdminStatus>1"
                              "</AdminStatus></Interface><Interface><IfIndex>2</IfIndex><Name>GigabitEthernet1/0/1"
                              "</Name><AdminStatus>1</AdminStatus></Interface>")));
}

// Differs from top() only in the namespace. It serves both for the filters of get-config and for
// its expected answers, as that operation works in the configuration namespace on both sides.
std::string configTop(const std::string &inside)
{
    return top(inside, QX_COMWARE_CONFIG_NS_DEFAULT);
}

// The parameters are inserted unchanged, source and filter alike, so a test can leave one out,
// repeat it or add an unknown one. An empty string gives a get-config with no children.
std::string getConfigRpc(const std::string &parameters)
{
    return "<rpc message-id='7' xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'><get-config>" + parameters +
           "</get-config></rpc>";
}

const std::string runningSource = "<source><running/></source>";

// Takes the whole content of the filter, with its top element, so the caller decides on the
// namespace: configTop() for a filter that should match, top() for one that should not.
std::string subtree(const std::string &inside)
{
    return "<filter type='subtree'>" + inside + "</filter>";
}

// The tables after the initialization, as both answers hold them; the
// interface table's Name is state, left out of get-config.
const std::string ddrTables =
    "<DDR><DDRAutodial><Autodial><IfIndex>4</IfIndex><Time>10</Time></Autodial></DDRAutodial><DDRCircularEnable>"
    "<CircularEnable><IfIndex>4</IfIndex><Enable>1</Enable></CircularEnable></DDRCircularEnable><DDRDialNumber>"
    "<DialNumber><IfIndex>4</IfIndex><Num>*99#</Num><AutoDial>1</AutoDial></DialNumber></DDRDialNumber>"
    "<DiaGroupRule><GroupRule><GroupNumber>1</GroupNumber><IpProtocol>0</IpProtocol><IpPermit>true</IpPermit>"
    "</GroupRule><GroupRule><GroupNumber>1</GroupNumber><IpProtocol>1</IpProtocol><IpPermit>true</IpPermit>"
    "</GroupRule></DiaGroupRule><IfDiaGroup><DiaGroup><IfIndex>4</IfIndex><Num>1</Num></DiaGroup></IfDiaGroup></DDR>";
// Follows ddrTables in the full answers because modules are answered in path order, DDR, DHCPC,
// Ifmgr, SecurityZone, whatever order a filter names them in.
const std::string dhcpTable =
    "<DHCPC><DHCPAlloc><Alloc><IfIndex>4</IfIndex><AllocEnable>true</AllocEnable></Alloc></DHCPAlloc></DHCPC>";
// Kept without its Ifmgr element, unlike the DDR and DHCPC texts, because the interface table
// beside it differs between get and get-config. The tests add the Ifmgr element around both, with
// CellularChannel first in path order.
const std::string channelTable = "<CellularChannel><Interface><IfIndex>3</IfIndex><ChannelNum>0</ChannelNum>"
                                 "<CreateMode>2</CreateMode></Interface></CellularChannel>";
// Rows 1 and 2 are there without any initialization. Row 3 is the cellular interface and row 4 the
// channel on it, whose name the service-manage rows repeat as their IfName.
const std::string interfaceState =
    "<Interfaces><Interface><IfIndex>1</IfIndex><Name>GigabitEthernet1/0/0</Name><AdminStatus>1</AdminStatus>"
    "</Interface><Interface><IfIndex>2</IfIndex><Name>GigabitEthernet1/0/1</Name><AdminStatus>1</AdminStatus>"
    "</Interface><Interface><IfIndex>3</IfIndex><Name>Cellular1/0/0</Name><AdminStatus>1</AdminStatus></Interface>"
    "<Interface><IfIndex>4</IfIndex><Name>Eth-channel1/0/0:0</Name><AdminStatus>1</AdminStatus></Interface>"
    "</Interfaces>";
// The same four rows as interfaceState with Name taken out. A change to the interfaces of the
// model has to be made in both texts.
const std::string interfaceConfig =
    "<Interfaces><Interface><IfIndex>1</IfIndex><AdminStatus>1</AdminStatus></Interface><Interface><IfIndex>2"
    "</IfIndex><AdminStatus>1</AdminStatus></Interface><Interface><IfIndex>3</IfIndex><AdminStatus>1</AdminStatus>"
    "</Interface><Interface><IfIndex>4</IfIndex><AdminStatus>1</AdminStatus></Interface></Interfaces>";
// The Interfaces table of SecurityZone, not the one of Ifmgr. Both use the element names
// Interfaces and Interface, and only the module around them tells them apart.
const std::string zoneTable = "<Interfaces><Interface><ZoneName>Trust</ZoneName><IfIndex>4</IfIndex></Interface>"
                              "</Interfaces>";
// The row for Direction false holds nine protocol leaves. The row for Direction true below holds
// five of them and lacks SNMP and the three NETCONF leaves, which are then absent from the answer,
// not empty. A filter that selects SNMP alone therefore answers just this row.
const std::string protocolsOut = "<ServiceManageProtocol><IfName>Eth-channel1/0/0:0</IfName><Direction>false"
                                 "</Direction><HTTP>false</HTTP><HTTPS>false</HTTPS><NETCONF-HTTP>false</NETCONF-HTTP>"
                                 "<NETCONF-HTTPS>false</NETCONF-HTTPS><NETCONF-SSH>false</NETCONF-SSH><PING>false"
                                 "</PING><SNMP>false</SNMP><SSH>false</SSH><TELNET>false</TELNET>"
                                 "</ServiceManageProtocol>";
const std::string protocolsIn = "<ServiceManageProtocol><IfName>Eth-channel1/0/0:0</IfName><Direction>true"
                                "</Direction><HTTP>false</HTTP><HTTPS>false</HTTPS><PING>false</PING><SSH>false</SSH>"
                                "<TELNET>false</TELNET></ServiceManageProtocol>";
// Built from the strings above, so it has to stay below them: objects at namespace scope are
// initialized in the order they are written. The false row stands before the true one, as in the
// answer.
const std::string zoneTables = "<SecurityZone>" + zoneTable + "<ServiceManageProtocols>" + protocolsOut + protocolsIn +
                               "</ServiceManageProtocols></SecurityZone>";

TEST(TableGet, GetAnswersEveryTableWithItsStateAndGetConfigEveryWritableLeaf)
{
    Router router;
    runInitialization(router);
    // The two expected answers differ in two things, the namespace of top and the interface table.
    // The other tables are the same text in both.
    const std::string state =
        "<data>" + top(ddrTables + dhcpTable + "<Ifmgr>" + channelTable + interfaceState + "</Ifmgr>" + zoneTables) +
        "</data>";
    const std::string config =
        "<data>" +
        configTop(ddrTables + dhcpTable + "<Ifmgr>" + channelTable + interfaceConfig + "</Ifmgr>" + zoneTables) +
        "</data>";
    // Without a filter the whole model is answered. The request below with an empty top has to
    // give the same text, since a top that names no module narrows nothing.
    EXPECT_EQ(router.handleRpc("<rpc message-id='7' xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'><get/></rpc>"),
              reply(state));
    EXPECT_EQ(router.handleRpc(getRpc(top(""))), reply(state)) << "a filter of top alone";
    EXPECT_EQ(router.handleRpc(getConfigRpc(runningSource)), reply(config));
    // A top with nothing inside also selects everything here, but it has to be in the
    // configuration namespace. The same filter form in the data namespace selects nothing, as a
    // case of the next test shows.
    EXPECT_EQ(router.handleRpc(getConfigRpc(runningSource + subtree(configTop("")))), reply(config));
}

// Holds a whole request, unlike TableGetCase, because these cases mix get with get-config and some
// filters have no top at all.
struct FilterCase {
    const char *what;
    std::string rpc;
    std::string data; // the data element answered
};

TEST(TableGet, AFilterSelectsAnySetOfTablesAnsweredInPathOrder)
{
    Router router;
    runInitialization(router);
    // When a table has two row filters, each row gets the leaves of the filter it matches: the
    // false row answers SNMP, the true row PING, and neither gets the other's leaf. IfName appears
    // in both although no filter names it, since selected rows bring their keys along. For
    // get-config a read-only leaf counts as not there, so matching on Name or selecting it alone
    // gives no data.
    const FilterCase cases[] = {
        {"two modules, in path order whatever the filter's",
         getRpc(top("<SecurityZone><Interfaces/></SecurityZone><DHCPC/>")),
         "<data>" + top(dhcpTable + "<SecurityZone>" + zoneTable + "</SecurityZone>") + "</data>"},
        {"two tables of one module, one row of one of them",
         getRpc(top("<Ifmgr><Interfaces><Interface><Name>Cellular1/0/0</Name></Interface></Interfaces>"
                    "<CellularChannel/></Ifmgr>")),
         "<data>" +
             top("<Ifmgr>" + channelTable +
                 "<Interfaces><Interface><IfIndex>3</IfIndex><Name>Cellular1/0/0</Name><AdminStatus>1</AdminStatus>"
                 "</Interface></Interfaces></Ifmgr>") +
             "</data>"},
        {"two row filters of one table: each row with what its own filter selects",
         getRpc(top("<SecurityZone><ServiceManageProtocols><ServiceManageProtocol><Direction>true</Direction><PING/>"
                    "</ServiceManageProtocol><ServiceManageProtocol><Direction>false</Direction><SNMP/>"
                    "</ServiceManageProtocol></ServiceManageProtocols></SecurityZone>")),
         tableData("SecurityZone", "ServiceManageProtocols",
                   "<ServiceManageProtocol><IfName>Eth-channel1/0/0:0</IfName><Direction>false</Direction><SNMP>false"
                   "</SNMP></ServiceManageProtocol><ServiceManageProtocol><IfName>Eth-channel1/0/0:0</IfName>"
                   "<Direction>true</Direction><PING>false</PING></ServiceManageProtocol>")},
        {"a selection answers the rows holding the leaf, with their keys",
         getRpc(top("<SecurityZone><ServiceManageProtocols><ServiceManageProtocol><SNMP/></ServiceManageProtocol>"
                    "</ServiceManageProtocols></SecurityZone>")),
         tableData("SecurityZone", "ServiceManageProtocols",
                   "<ServiceManageProtocol><IfName>Eth-channel1/0/0:0</IfName><Direction>false</Direction><SNMP>false"
                   "</SNMP></ServiceManageProtocol>")},
        {"a filter naming nothing of the router", getRpc(top("<Routing/><Ifmgr><Ports/></Ifmgr>")), noData},
        {"a filter on another module's tree",
         getRpc("<netconf-state xmlns='urn:ietf:params:xml:ns:yang:ietf-netconf-monitoring'><schemas/>"
                "</netconf-state>"),
         noData},
        {"an empty filter", getRpc(""), noData},
        {"get-config of one table: its writable leaves",
         getConfigRpc(runningSource + subtree(configTop("<Ifmgr><Interfaces/></Ifmgr>"))),
         "<data>" + configTop("<Ifmgr>" + interfaceConfig + "</Ifmgr>") + "</data>"},
        {"get-config matching a read-only leaf matches nothing",
         getConfigRpc(runningSource +
                      subtree(configTop("<Ifmgr><Interfaces><Interface><Name>Cellular1/0/0</Name></Interface>"
                                        "</Interfaces></Ifmgr>"))),
         noData},
        {"get-config selecting a read-only leaf alone selects nothing",
         getConfigRpc(runningSource +
                      subtree(configTop("<Ifmgr><Interfaces><Interface><Name/></Interface></Interfaces></Ifmgr>"))),
         noData},
        {"get-config with a filter in the data namespace",
         getConfigRpc(runningSource + subtree(top("<Ifmgr><Interfaces/></Ifmgr>"))), noData},
    };
    for (const FilterCase &entry : cases) {
        EXPECT_EQ(router.handleRpc(entry.rpc), reply(entry.data)) << entry.what;
    }
}

// The error text starts at the error-tag, so what precedes it inside rpc-error is not checked.
// Cases that give only the tag also leave open what follows it.
struct RefusedGetCase {
    const char *what;
    std::string rpc;
    std::string error; // from the error-tag on
};

TEST(TableGet, RefusedParametersNameTheirElement)
{
    // No initialization is needed, as these requests are refused for their parameters and not for
    // what the tables hold.
    Router router;
    const RefusedGetCase cases[] = {
        {"get-config of the candidate", getConfigRpc("<source><candidate/></source>"),
         "<error-tag>invalid-value</error-tag><error-severity>error</error-severity>"
         "<error-path>/rpc/get-config/source/candidate</error-path>"},
        {"get-config without a source", getConfigRpc(""),
         "<error-tag>missing-element</error-tag><error-severity>error</error-severity>"
         "<error-path>/rpc/get-config</error-path><error-message xml:lang='en'>get-config needs a source"
         "</error-message><error-info><bad-element>source</bad-element></error-info>"},
        {"get-config with two sources", getConfigRpc(runningSource + runningSource),
         "<error-tag>bad-element</error-tag>"},
        {"get-config with a parameter it does not take", getConfigRpc(runningSource + "<with-defaults/>"),
         "<error-tag>unknown-element</error-tag><error-severity>error</error-severity>"
         "<error-path>/rpc/get-config/with-defaults</error-path>"},
        {"get with two filters",
         "<rpc message-id='7' xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'><get><filter/><filter/></get></rpc>",
         "<error-tag>bad-element</error-tag>"},
        {"an xpath filter",
         "<rpc message-id='7' xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'><get>"
         "<filter type='xpath' select='/top'/></get></rpc>",
         "<error-tag>operation-not-supported</error-tag>"},
    };
    for (const RefusedGetCase &entry : cases) {
        std::string answer = router.handleRpc(entry.rpc);
        // Searching backwards from position 0 can only find the text at the very start, so this is
        // a prefix test: it gives 0 on a match and npos otherwise. It also pins that rpc-error
        // comes first in the reply, with no data before it.
        EXPECT_EQ(answer.rfind(std::string(replyStart) + "<rpc-error>", 0), 0u) << entry.what << "\n" << answer;
        EXPECT_NE(answer.find(entry.error), std::string::npos) << entry.what << "\n" << answer;
    }
}

} // namespace
} // namespace qx::sim::test
