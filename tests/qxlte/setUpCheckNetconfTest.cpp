// The NETCONF device's tables and the set-up check over real SSH: OpenSSH's
// sshd serves the simulated router (qxcomware-sim), and qxlte's device runs
// in this process.
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>

#include "NetconfDevice.h"
#include "LogSink.h"
#include "SetUpCheck.h"
#include "SimulatedRouter.h"
#include "qxComwareSim/Channel.h"
#include "qxComwareSim/Router.h"
#include "quorvexAgentCore.h"
#include "qxCtrlLte.h"
#include "quorvexComwareChannel.h"
#include "sshdServer.h"

namespace qx::cli::test {
namespace {

using qx::agent::test::kServedBoot;
using qx::agent::test::SshdServer;

// The module's and the channel's log lines are not what these tests look at.
class QuietLog : public ::testing::Environment {
  public:
    void SetUp() override
    {
        installLogSink(QX_AGENT_LOG_THRESHOLD_OFF);
    }
};
// Registered during static initialization, before the tests run. GoogleTest owns the environment
// and deletes it, so nothing here may do so; the pointer exists only to give the registration a
// place to run.
const ::testing::Environment *const kQuietLog = ::testing::AddGlobalTestEnvironment(new QuietLog);

// Each path has the three parts MODULE/TABLE/ROW that readTable asks for. Both sides of the
// comparison walk this one list, so a table added here is compared on both.
constexpr const char *kTables[] = {
    "Ifmgr/Interfaces/Interface",
    "Ifmgr/CellularChannel/Interface",
    "DHCPC/DHCPAlloc/Alloc",
    "DDR/DDRCircularEnable/CircularEnable",
    "DDR/IfDiaGroup/DiaGroup",
    "DDR/DiaGroupRule/GroupRule",
    "DDR/DDRDialNumber/DialNumber",
    "DDR/DDRAutodial/Autodial",
    "SecurityZone/Interfaces/Interface",
    "SecurityZone/ServiceManageProtocols/ServiceManageProtocol",
};

// Called directly, without an event loop: no descriptor, no events, no argument. It is not told
// which router to use, so the wanted router has to be opened before the call.
void runMonitorCallback()
{
    QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
}

std::string currentUser()
{
    const passwd *entry = getpwuid(getuid());
    return entry != nullptr ? entry->pw_name : "";
}

std::unique_ptr<NetconfRouter> openRouter(const SshdServer &server)
{
    NetconfOptions options;
    options.identityFile = server.identityFile();
    options.knownHostsFile = server.knownHostsFile();
    return std::make_unique<NetconfRouter>("netconf://" + currentUser() + "@127.0.0.1:" + std::to_string(server.port()),
                                           options);
}

QX_COMWARE_CHANNEL_COUNTS channelCounts()
{
    QX_COMWARE_CHANNEL_COUNTS counts = {};
    QX_ComwareChannelGetCounts(&counts);
    return counts;
}

// LastLookup is compared besides the four totals, so a change in the last lookup shows even where
// the totals agree.
bool sameCounts(const QX_COMWARE_CHANNEL_COUNTS &a, const QX_COMWARE_CHANNEL_COUNTS &b)
{
    return a.LookupsDone == b.LookupsDone && a.LookupsFailed == b.LookupsFailed && a.RequestsSent == b.RequestsSent &&
           a.RequestsNotSent == b.RequestsNotSent && a.LastLookup == b.LastLookup;
}

// The tables of the embedded simulated router, booted as the served one, after the callback.
std::map<std::string, std::vector<TableRow>> embeddedTablesAfterCallback()
{
    // The router comes before the callback, which sets up whatever router is then in place, and it
    // lives until the rows have been copied into the map.
    auto router = SimulatedRouter::inMemory(kServedBoot);
    runMonitorCallback();
    std::map<std::string, std::vector<TableRow>> tables;
    for (const char *path : kTables) {
        TableRead read = router->readTable(path);
        EXPECT_TRUE(read.read) << path;
        tables[path] = read.rows;
    }
    EXPECT_EQ(checkSetUp(*router).status, SetUpStatus::Complete);
    return tables;
}

TEST(SetUpCheckOverNetconf, ReadsTheSameRowsAsTheEmbeddedSimulatorWithoutCountingAsCalls)
{
    // The embedded router is finished with and released before the served one is opened, so the
    // later callback cannot reach it.
    std::map<std::string, std::vector<TableRow>> embedded = embeddedTablesAfterCallback();
    auto server = SshdServer::start();
    ASSERT_NE(server, nullptr);
    auto router = openRouter(*server);
    runMonitorCallback();
    // Taken after the callback, so that only the table reads lie between the two snapshots.
    QX_COMWARE_CHANNEL_COUNTS before = channelCounts();
    for (const char *path : kTables) {
        TableRead read = router->readTable(path);
        ASSERT_TRUE(read.read) << path << ": " << read.problem;
        // Two empty tables would also compare equal, so the rows must be there as well as match.
        EXPECT_FALSE(read.rows.empty()) << path;
        EXPECT_EQ(read.rows, embedded[path]) << path;
    }
    EXPECT_TRUE(sameCounts(channelCounts(), before));
    SetUpState state = checkSetUp(*router);
    EXPECT_EQ(state.status, SetUpStatus::Complete) << setUpSummary(state);
}

TEST(SetUpCheckOverNetconf, AHalfDoneSetUpNamesTheSamePiecesAsOnTheSimulator)
{
    // The third request of the initialization fails and ends it. The channel interface has been
    // made by then, but the three pieces that follow are not, which gives half-done rather than
    // not created.
    auto server = SshdServer::start({"--faults", "fail-request=3"});
    ASSERT_NE(server, nullptr);
    auto router = openRouter(*server);
    runMonitorCallback();
    SetUpState state = checkSetUp(*router);
    EXPECT_EQ(state.status, SetUpStatus::HalfDone) << setUpSummary(state);
    EXPECT_EQ(state.missing, (std::vector<std::string>{"DDRCircularEnable", "security zone", "management services"}));
}

TEST(SetUpCheckOverNetconf, TheNameOfNoTableIsNotSent)
{
    auto server = SshdServer::start();
    ASSERT_NE(server, nullptr);
    auto router = openRouter(*server);
    // One path has two parts, one has an empty middle part and one has four parts.
    for (const char *path : {"DDR/DDRCircularEnable", "DDR//CircularEnable", "a/b/c/d"}) {
        TableRead read = router->readTable(path);
        EXPECT_FALSE(read.read) << path;
        EXPECT_EQ(read.problem, "'" + std::string(path) + "' names no table (MODULE/TABLE/ROW)");
    }
    // The server's own record shows that the paths were turned down before anything went out; the
    // problem text alone would not prove it.
    EXPECT_TRUE(server->receivedRpcs().empty());
}

// The problem is the start of the expected text after the table's path, not the whole of it.
struct UnreadableCase {
    const char *misbehaviour; // of the get, the session's second rpc after the lookup
    const char *problem;
};

TEST(SetUpCheckOverNetconf, ARouterThatDoesNotAnswerTheGetWithDataCannotBeRead)
{
    const UnreadableCase cases[] = {
        {"refuse-at=2:access-denied", "the router refused the get: access-denied"},
        {"ok-at=2", "the router's reply holds no data"},
        {"garble-at=2", "no usable answer: a reply that cannot be read"},
    };
    for (const UnreadableCase &entry : cases) {
        // The served router starts set up, so that the check gets to the tables.
        {
            // The set-up is made on an embedded router first, because the misbehaving server would
            // spoil its own set-up: the fault is tied to the second rpc of the session.
            auto set = SimulatedRouter::inMemory(kServedBoot);
            runMonitorCallback();
            auto server = SshdServer::start({"--misbehave", entry.misbehaviour});
            ASSERT_NE(server, nullptr);
            std::string error;
            // channelRouter() gives the router the callback has just set up, so it is saved while
            // set still holds it. The embedded router is let go before openRouter puts the served
            // one in its place.
            ASSERT_TRUE(qx::sim::channelRouter()->saveState(server->stateFile(), error)) << error;
            set.reset();

            auto router = openRouter(*server);
            SetUpState state = checkSetUp(*router);
            EXPECT_EQ(state.status, SetUpStatus::Unreadable) << entry.misbehaviour;
            // rfind with position 0 can match only at the start, so this is a prefix test: 0 means
            // the problem begins with the table and the reason, and more detail may follow.
            EXPECT_EQ(state.problem.rfind(std::string("DDR/DDRCircularEnable/CircularEnable: ") + entry.problem, 0), 0u)
                << entry.misbehaviour << ": " << state.problem;
            // No hold-off: the next lookup is asked and answered.
            QX_COMWARE_CHANNEL_COUNTS before = channelCounts();
            InterfaceLookup channel = router->lookUp(QXCTRL_LTE_CHANNEL_IF_NAME);
            EXPECT_TRUE(channel.asked) << entry.misbehaviour;
            EXPECT_EQ(channel.ifIndex, 5u) << entry.misbehaviour;
            // Compared with the count before the lookup, since failures from earlier cases may
            // already be in the total.
            EXPECT_EQ(channelCounts().LookupsFailed, before.LookupsFailed) << entry.misbehaviour;
        }
    }
}

} // namespace
} // namespace qx::cli::test
