// qxlte over NETCONF and time: a stop signal ends monitor at once whatever
// the router does, a command ends within its deadline however slowly the
// router answers, and one refused lookup never makes monitor rebuild a
// router that is set up.
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

#include "qxComwareSim/Options.h"
#include "qxComwareSim/Router.h"
#include "qxlteProcess.h"
#include "servedRouter.h"
#include "sshdServer.h"

namespace qx::cli::test {
namespace {

// A monitor stopped during a router's silence ends within this: the stop signal
// cancels the wait, so it must not wait for the 30 s reply time-out.
constexpr std::chrono::milliseconds kShutdownBound{2000};

size_t editsIn(const std::vector<std::string> &rpcs)
{
    size_t edits = 0;
    for (const std::string &rpc : rpcs) {
        edits += rpc.find("<edit-config>") != std::string::npos ? 1 : 0;
    }
    return edits;
}

// A router that never answers: the module's callback waits in its first
// lookup (the reply bound is the default 30 s) when SIGTERM comes.
TEST(QxlteMonitorStop, SigtermDuringASilentRoutersWaitEndsMonitorAtOnce)
{
    auto server = qx::agent::test::SshdServer::start({"--misbehave", "stall-at=1"});
    ASSERT_NE(server, nullptr);
    std::vector<std::string> args = deviceArgs(*server, {"monitor", "--interval", "1000", "--no-restore"});
    Qxlte qxlte;
    Qxlte::Background monitor = qxlte.start(args);
    ASSERT_TRUE(Qxlte::waitForOutput(monitor, "device:"));
    // Wait (bounded) until the router holds the first rpc: the callback is in its wait.
    for (int i = 0; i < 1000 && server->receivedRpcs().empty(); i++) {
        usleep(10000);
    }
    ASSERT_FALSE(server->receivedRpcs().empty()) << "the callback never asked";
    auto signalled = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(monitor.pid, SIGTERM), 0);
    Outcome stopped = Qxlte::finish(monitor);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalled);
    std::printf("monitor ended %lld ms after SIGTERM\n", static_cast<long long>(took.count()));
    EXPECT_LT(took, kShutdownBound) << describe(args, stopped);
    EXPECT_NE(stopped.out.find("stopped by SIGTERM after 1 tick; the call under way was cancelled"), std::string::npos)
        << describe(args, stopped);
    EXPECT_EQ(stopped.status, 128 + SIGTERM) << "the tick's lookup was cut short: " << describe(args, stopped);
    EXPECT_EQ(editsIn(server->receivedRpcs()), 0U);
}

// Every rpc answered a little under the reply bound: the deadline ends the
// command, and the calls after it fail at once without reaching the router.
TEST(QxlteDeadline, ApplyAgainstARouterAnsweringJustUnderTheReplyBoundEndsAtItsDeadline)
{
    constexpr int kDelayMs = 1000;
    constexpr int kDeadlineMs = 2000;
    auto server = qx::agent::test::SshdServer::start({"--misbehave", "delay-every=" + std::to_string(kDelayMs)});
    ASSERT_NE(server, nullptr);
    Qxlte qxlte;
    setUpServedRouter(*server, qxlte);
    // Forced on a set-up router: lookups, then the link down, up and the edit.
    std::vector<std::string> args =
        deviceArgs(*server, {"--reply-timeout", std::to_string(kDelayMs + 500), "--deadline",
                             std::to_string(kDeadlineMs), "apply", "--force", "--enable"});
    Outcome applied = qxlte.run(args);
    EXPECT_EQ(applied.status, 1) << describe(args, applied);
    // At most what fits in the deadline reached the router, and one more in flight.
    EXPECT_LE(server->receivedRpcs().size(), static_cast<size_t>(kDeadlineMs / kDelayMs + 1))
        << describe(args, applied);
}

// One lookup refused (resource-denied) at the callback's first call on a
// router that is fully set up: nothing is rebuilt, no edit goes out, and the
// channel interface keeps its IfIndex.
TEST(QxlteMonitorRefusedLookup, LeavesASetUpRouterAlone)
{
    auto server = qx::agent::test::SshdServer::start({"--misbehave", "refuse-at=1:resource-denied"});
    ASSERT_NE(server, nullptr);
    Qxlte setUp;
    setUpServedRouter(*server, setUp);
    const std::string before = server->servedStateJson();

    std::vector<std::string> args = deviceArgs(*server, {"monitor", "--count", "1", "--interval", "1", "--no-restore"});
    Outcome ticked = setUp.run(args);
    EXPECT_EQ(ticked.status, 1) << "a lookup failed: " << describe(args, ticked);
    EXPECT_EQ(editsIn(server->receivedRpcs()), 0U) << describe(args, ticked);
    EXPECT_EQ(server->servedStateJson(), before) << "the IfIndexes stay";
}

} // namespace
} // namespace qx::cli::test
