// Served routers and an in-process one on one state file: each qxcomware-sim
// process applies its requests under the file's lock, so none of the
// requests of the others is lost.
#include <sys/wait.h>

#include <string>
#include <vector>

#include "servedProcess.h"
#include "simTestSupport.h"

namespace qx::sim::test {
namespace {

// Starts eight served processes on one state file, each fed a hello and five edits, while a router
// in the test process edits the same file. Each edit has a group number of its own, so a lost
// request shows as a missing row. The replies are collected before the file is loaded, because
// only then have the servers finished writing.
constexpr int kServers = 8;
constexpr int kRowsEach = 5;

std::string groupRuleRpc(int number)
{
    return editRpc("<DDR> <DiaGroupRule> <GroupRule> <GroupNumber>" + std::to_string(number) +
                   "</GroupNumber> <IpProtocol>1</IpProtocol> </GroupRule> </DiaGroupRule> </DDR>");
}

size_t countOf(const std::string &text, const std::string &part)
{
    // The search resumes one character after each hit, which would also count overlapping matches;
    // "<ok/>" cannot overlap itself.
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(ServedStateFile, ParallelServersAndARouterInProcessLoseNoRequest)
{
    ScratchDir dir;
    const std::string path = dir.file("router.json");
    std::vector<ServedProcess> servers;
    for (int server = 0; server < kServers; ++server) {
        std::string session = std::string(kClientHello) + kEndOfMessage;
        for (int row = 0; row < kRowsEach; ++row) {
            // Server 0 sends groups 1 to 5 and server 7 sends 36 to 40, clear of the 200 to 204
            // sent in process.
            session += groupRuleRpc(1 + server * kRowsEach + row) + kEndOfMessage;
        }
        servers.push_back(startServed({"--state", path}, session));
    }
    Router local;
    std::string error;
    ASSERT_TRUE(local.useStateFile(path, error)) << error;
    for (int row = 0; row < kRowsEach; ++row) {
        EXPECT_TRUE(succeeds(local.editConfig(groupRuleRpc(200 + row), EditOp::Merge)));
    }

    for (ServedProcess &server : servers) {
        int status = -1;
        std::string replies = finishServed(server, status);
        EXPECT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(countOf(replies, "<ok/>"), static_cast<size_t>(kRowsEach)) << replies;
    }

    Router after;
    ASSERT_TRUE(after.loadState(path, error)) << error;
    // Nine writers with five rows each must leave 45 rows.
    EXPECT_EQ(after.rows("DDR/DiaGroupRule/GroupRule").size(), static_cast<size_t>((kServers + 1) * kRowsEach));
}

} // namespace
} // namespace qx::sim::test
