// qxlte over NETCONF against a router that cannot be asked: a lookup that
// got no usable answer is never shown as a missing interface, and the
// command fails.
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "qxlteProcess.h"
#include "sshdServer.h"

namespace qx::cli::test {
namespace {

struct UnreadableCase {
    const char *name;
    const char *misbehave; // from the first rpc on, on every session
    bool shortReplyBound;  // for the router that never answers
};

const UnreadableCase kUnreadable[] = {
    {"GarbledReply", "garble-at=1", false},
    {"ReplyToAnotherMessageId", "wrong-id-at=1", false},
    {"SessionLost", "exit-at=1", false},
    {"NoReplyInTime", "stall-at=1", true},
};

std::vector<std::string> deviceArgs(const qx::agent::test::SshdServer &server)
{
    const passwd *user = getpwuid(getuid());
    std::string target = std::string("netconf://") + (user != nullptr ? user->pw_name : "") +
                         "@127.0.0.1:" + std::to_string(server.port());
    return {"--device", target, "--identity", server.identityFile(), "--known-hosts", server.knownHostsFile()};
}

// apply's first lookup gets no usable answer: the module takes it for a
// missing interface and returns success; qxlte fails and does not say the
// interfaces do not exist.
TEST(QxlteApplyUnreadable, FailsAndNeverSaysTheInterfacesDoNotExist)
{
    auto server = qx::agent::test::SshdServer::start({"--misbehave", "garble-at=1"});
    ASSERT_NE(server, nullptr);
    std::vector<std::string> args = deviceArgs(*server);
    args.insert(args.end(), {"apply", "--enable"});
    Qxlte qxlte;
    Outcome applied = qxlte.run(args);
    EXPECT_EQ(applied.status, 1) << describe(args, applied);
    EXPECT_EQ(applied.out.find("do not exist yet"), std::string::npos) << applied.out;
    EXPECT_NE(applied.out.find("lookup failed"), std::string::npos) << applied.out;
}

// The router refuses the third edit of the set-up: the tick's summary counts
// it among the requests sent, and monitor fails.
TEST(QxlteMonitorRefused, CountsTheRefusedRequestAndFails)
{
    auto server = qx::agent::test::SshdServer::start({"--faults", "fail-request=3"});
    ASSERT_NE(server, nullptr);
    std::vector<std::string> args = deviceArgs(*server);
    args.insert(args.end(), {"monitor", "--count", "1", "--interval", "1", "--no-restore"});
    Qxlte qxlte;
    Outcome monitored = qxlte.run(args);
    EXPECT_EQ(monitored.status, 1) << describe(args, monitored);
    EXPECT_NE(monitored.out.find("tick 1: 4 NETCONF requests sent: 3 accepted, 1 refused"), std::string::npos)
        << monitored.out;
    EXPECT_EQ(monitored.out.find(" done"), std::string::npos) << monitored.out;
}

class QxlteShowUnreadable : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(QxlteShowUnreadable, SaysCouldNotBeReadAndFails)
{
    auto server = qx::agent::test::SshdServer::start({"--misbehave", GetParam().misbehave});
    ASSERT_NE(server, nullptr);
    std::vector<std::string> args = deviceArgs(*server);
    if (GetParam().shortReplyBound) {
        args.insert(args.end(), {"--reply-timeout", "1000"});
    }
    args.push_back("show");
    Qxlte qxlte;
    Outcome shown = qxlte.run(args);
    EXPECT_EQ(shown.status, 1) << describe(args, shown);
    EXPECT_NE(shown.out.find("Cellular1/0/0       could not be read"), std::string::npos) << shown.out;
    EXPECT_EQ(shown.out.find("absent"), std::string::npos) << shown.out;
    EXPECT_NE(shown.err.find("the device could not be read: 2 lookups failed"), std::string::npos) << shown.err;
}

INSTANTIATE_TEST_SUITE_P(QxlteOverNetconf, QxlteShowUnreadable, testing::ValuesIn(kUnreadable),
                         [](const testing::TestParamInfo<UnreadableCase> &testInfo) { return testInfo.param.name; });

} // namespace
} // namespace qx::cli::test
