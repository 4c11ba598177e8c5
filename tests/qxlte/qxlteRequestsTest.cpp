// The eight requests come from the module's own senders, for the indexes
// asked, in the order the module sends them.
#include <gtest/gtest.h>

#include <sstream>

#include "qxlteProcess.h"

namespace qx::cli::test {
namespace {

// Runs `qxlte requests` as a child process and checks its printed output for one accepted pair of
// indexes and for three refused argument lists. The accepted run is read as pairs of lines, a
// heading and then its request, and each pair is matched in turn against a row of the expected
// table, so a missing, extra or reordered request fails. Channel index 7 and cellular index 9
// differ so that a swapped index shows up.
struct ExpectedRequest {
    const char *heading;
    const char *indexLeaf; // an element that carries the index this request must hold
    bool cellularIndex;
};

// Each leaf string includes the element that follows the index, so the number has to stand at that
// place in the request. The first two rows share a leaf and differ only in their heading: the
// remove comes before the create.
const ExpectedRequest kInOrder[] = {
    {"# QX_NETCONF_CELLULAR_DEL_XML  (edit operation remove)", "<IfIndex>9</IfIndex> <CreateMode>", true},
    {"# QX_NETCONF_CELLULAR_INIT_XML  (edit operation create)", "<IfIndex>9</IfIndex> <CreateMode>", true},
    {"# QX_NETCONF_DDR_INIT_XML  (edit operation create)", "<IfIndex>7</IfIndex> <Enable>1", false},
    {"# QX_NETCONF_CHANNEL_INIT_XML  (edit operation create)", "<IfIndex>7</IfIndex> <Time>10", false},
    {"# QX_NETCONF_SECURITY_INIT_XML  (edit operation create)", "<IfIndex>7</IfIndex> </Interface>", false},
    {"# QX_NETCONF_CHANNEL_DOWN_XML  (edit operation merge)", "<IfIndex>7</IfIndex> <AdminStatus>2", false},
    {"# QX_NETCONF_CHANNEL_UP_XML  (edit operation create)", "<IfIndex>7</IfIndex> <AdminStatus>1", false},
    {"# QX_NETCONF_CHANNEL_EDIT_XML  (edit operation merge)", "<IfIndex>7</IfIndex> <AllocEnable>true", false},
};

TEST(QxlteRequests, PrintsTheEightRequestsForTheGivenIndexes)
{
    Qxlte qxlte;
    std::vector<std::string> args = {"requests", "--channel-index", "7", "--cellular-index", "9"};
    Outcome outcome = qxlte.run(args);
    ASSERT_EQ(outcome.status, 0) << describe(args, outcome);

    std::istringstream lines(outcome.out);
    std::string heading, request;
    for (const ExpectedRequest &expected : kInOrder) {
        // ASSERT ends the test when the output runs short, since the later rows would have no pair
        // left to read.
        ASSERT_TRUE(std::getline(lines, heading) && std::getline(lines, request)) << outcome.out;
        EXPECT_EQ(heading, expected.heading);
        EXPECT_EQ(request.rfind("<rpc message-id='101' ", 0), 0u) << request;
        EXPECT_EQ(request.substr(request.size() - 6), "</rpc>") << request;
        EXPECT_NE(request.find(expected.indexLeaf), std::string::npos) << heading << "\n" << request;
        // The closing "<" makes the match exact: "<IfIndex>7<" is not found in an index such as
        // 70.
        const char *otherIndex = expected.cellularIndex ? "<IfIndex>7<" : "<IfIndex>9<";
        EXPECT_EQ(request.find(otherIndex), std::string::npos) << heading << "\n" << request;
    }
    EXPECT_FALSE(std::getline(lines, heading)) << "more than eight requests:\n" << outcome.out;
    // Printing leaves no state behind; snapshot skips lock files, so one of those would not count.
    EXPECT_TRUE(snapshot(qxlte.stateDir()).empty());
}

// The refused cases are two equal indexes (3 and 3), a channel index of 1 alone and a cellular
// index of 0 alone. Standard output must stay empty, so a refusal may not come after some requests
// were already printed.
TEST(QxlteRequests, AnIndexTheRouterCannotGiveIsRefused)
{
    Qxlte qxlte;
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"requests", "--channel-index", "3", "--cellular-index", "3"},
          std::vector<std::string>{"requests", "--channel-index", "1"},
          std::vector<std::string>{"requests", "--cellular-index", "0"}}) {
        Outcome outcome = qxlte.run(args);
        EXPECT_NE(outcome.status, 0) << describe(args, outcome);
        EXPECT_EQ(outcome.out, "") << describe(args, outcome);
        EXPECT_NE(outcome.err.find("qxlte: "), std::string::npos) << describe(args, outcome);
    }
}

} // namespace
} // namespace qx::cli::test
