// Served routers and an in-process one on one state file: each qxcomware-sim
// process applies its requests under the file's lock, so none of the
// requests of the others is lost.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qxPosix/Io.h"
#include "simTestSupport.h"

namespace qx::sim::test {
namespace {

constexpr int kServers = 8;
constexpr int kRowsEach = 5;
constexpr char kEndOfMessage[] = "]]>]]>";
constexpr char kClientHello[] = "<hello xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'><capabilities>"
                                "<capability>urn:ietf:params:netconf:base:1.0</capability></capabilities></hello>";
constexpr size_t kReplyLimit = 1 << 20;

std::string groupRuleRpc(int number)
{
    return editRpc("<DDR> <DiaGroupRule> <GroupRule> <GroupNumber>" + std::to_string(number) +
                   "</GroupNumber> <IpProtocol>1</IpProtocol> </GroupRule> </DiaGroupRule> </DDR>");
}

struct Server {
    pid_t pid = -1;
    int out = -1;
};

// qxcomware-sim on the state file, its whole session written to its input at
// once (small enough for the pipe) and the input closed.
Server startServer(const std::string &statePath, const std::string &session)
{
    int in[2], out[2];
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    Server server;
    server.pid = fork();
    if (server.pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        execl(QX_TEST_COMWARE_SIM_SERVER, "qxcomware-sim", "--base10-only", "--state", statePath.c_str(),
              static_cast<char *>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    EXPECT_EQ(qx::posix::writeAll(in[1], session), 0);
    close(in[1]);
    server.out = out[0];
    return server;
}

size_t countOf(const std::string &text, const std::string &part)
{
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
    std::vector<Server> servers;
    for (int server = 0; server < kServers; ++server) {
        std::string session = std::string(kClientHello) + kEndOfMessage;
        for (int row = 0; row < kRowsEach; ++row) {
            session += groupRuleRpc(1 + server * kRowsEach + row) + kEndOfMessage;
        }
        servers.push_back(startServer(path, session));
    }
    Router local;
    std::string error;
    ASSERT_TRUE(local.useStateFile(path, error)) << error;
    for (int row = 0; row < kRowsEach; ++row) {
        EXPECT_TRUE(succeeds(local.editConfig(groupRuleRpc(200 + row), EditOp::Merge)));
    }

    for (Server &server : servers) {
        std::string replies;
        EXPECT_EQ(qx::posix::readAll(server.out, replies, kReplyLimit), 0);
        close(server.out);
        int status = -1;
        ASSERT_EQ(waitpid(server.pid, &status, 0), server.pid);
        EXPECT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(countOf(replies, "<ok/>"), static_cast<size_t>(kRowsEach)) << replies;
    }

    Router after;
    ASSERT_TRUE(after.loadState(path, error)) << error;
    EXPECT_EQ(after.rows("DDR/DiaGroupRule/GroupRule").size(), static_cast<size_t>((kServers + 1) * kRowsEach));
}

} // namespace
} // namespace qx::sim::test
