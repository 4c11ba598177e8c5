// One writer at a time on a state directory: parallel applies and monitors
// serialize and lose nothing, and a second monitor refuses to start, naming
// the pid of the one that runs.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <regex>
#include <set>
#include <thread>

#include "qxComwareSim/Router.h"
#include "qxPosix/FileLock.h"
#include "qxlteProcess.h"

namespace qx::cli::test {
namespace {

constexpr int kParallelApplies = 20;
constexpr int kParallelMonitors = 10;
constexpr char kChannel[] = "Eth-channel1/0/0:0";
constexpr char kStoredFile[] = "Eth-channel1%2F0%2F0%3A0";

std::unique_ptr<qx::sim::Router> loadRouter(const std::string &path)
{
    auto router = std::make_unique<qx::sim::Router>();
    std::string error;
    EXPECT_TRUE(router->loadState(path, error)) << error;
    return router;
}

std::string adminStatusOf(const qx::sim::Router &router, const std::string &name)
{
    for (const qx::sim::InterfaceInfo &info : router.interfaces()) {
        if (info.name == name) {
            return std::to_string(info.adminStatus);
        }
    }
    return "absent";
}

// The pid named in "another monitor runs on state directory DIR (pid N)".
pid_t refusingHolder(const Outcome &outcome, const std::string &stateDir)
{
    std::smatch match;
    const std::regex refusal("qxlte: another monitor runs on state directory (.*) \\(pid ([0-9]+)\\)\n");
    if (!std::regex_search(outcome.err, match, refusal) || match[1] != stateDir) {
        return 0;
    }
    return static_cast<pid_t>(std::stol(match[2]));
}

TEST(QxlteConcurrency, ParallelAppliesAndMonitorsLoseNothing)
{
    Qxlte qxlte;
    struct Run {
        std::vector<std::string> args;
        Outcome outcome;
    };
    std::vector<Run> runs;
    runs.reserve(kParallelApplies + kParallelMonitors);
    for (int i = 0; i < kParallelApplies; ++i) {
        runs.push_back({{"apply", i % 2 == 0 ? "--enable" : "--disable", "--apn", "apn" + std::to_string(i)}, {}});
    }
    for (int i = 0; i < kParallelMonitors; ++i) {
        runs.push_back({{"monitor", "--count", "1"}, {}});
    }
    std::vector<std::thread> threads;
    threads.reserve(runs.size());
    for (Run &run : runs) {
        threads.emplace_back([&qxlte, &run] { run.outcome = qxlte.run(run.args); });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }

    size_t monitorsRan = 0;
    for (const Run &run : runs) {
        if (run.args[0] == "apply") {
            EXPECT_EQ(run.outcome.status, 0) << describe(run.args, run.outcome);
        } else if (run.outcome.status == 0) {
            EXPECT_NE(run.outcome.out.find("stopped after 1 tick"), std::string::npos) << run.outcome.out;
            ++monitorsRan;
        } else {
            // Refused while another ran: exit 1, naming a pid (which is gone by now).
            EXPECT_EQ(run.outcome.status, 1) << describe(run.args, run.outcome);
            EXPECT_GT(refusingHolder(run.outcome, qxlte.stateDir()), 0) << describe(run.args, run.outcome);
        }
    }
    EXPECT_GE(monitorsRan, 1u);

    // The last configuration stored, applied in series on a fresh router,
    // gives the same router: nothing of the set-up was lost on the way.
    const std::string stored = readFile(qxlte.interfaceFile(kStoredFile));
    const bool enabled = stored.find("\"lteEnable\": true") != std::string::npos;
    ASSERT_TRUE(enabled || stored.find("\"lteEnable\": false") != std::string::npos) << stored;
    std::unique_ptr<qx::sim::Router> router = loadRouter(qxlte.stateDir() + "/router.json");
    EXPECT_EQ(adminStatusOf(*router, kChannel), enabled ? "1" : "2") << stored;

    Qxlte serial;
    std::smatch apn;
    ASSERT_TRUE(std::regex_search(stored, apn, std::regex("\"apn\": \"(apn[0-9]+)\""))) << stored;
    std::vector<std::string> apply = {"apply", enabled ? "--enable" : "--disable", "--apn", apn[1]};
    ASSERT_EQ(serial.run(apply).status, 0);
    ASSERT_EQ(serial.run({"monitor", "--count", "1"}).status, 0);
    EXPECT_EQ(router->stateJson(), loadRouter(serial.stateDir() + "/router.json")->stateJson());
    EXPECT_EQ(readFile(serial.interfaceFile(kStoredFile)), stored);
}

// The monitor holds the state directory for its ticks only: an apply runs
// between them, while a second monitor is refused for as long as it runs.
TEST(QxlteConcurrency, ASecondMonitorRefusesNamingTheFirst)
{
    Qxlte qxlte;
    Qxlte::Background first = qxlte.start({"monitor", "--interval", "3600000"});
    ASSERT_TRUE(Qxlte::waitForOutput(first, "tick 1:")) << first.out;

    for (int attempt = 0; attempt < 2; ++attempt) {
        std::vector<std::string> second = {"monitor", "--count", "1"};
        Outcome refused = qxlte.run(second);
        EXPECT_EQ(refused.status, 1) << describe(second, refused);
        EXPECT_EQ(refusingHolder(refused, qxlte.stateDir()), first.pid) << describe(second, refused);
        EXPECT_EQ(refused.out, "") << "a refused monitor did something";
    }
    std::vector<std::string> apply = {"apply", "--enable"};
    Outcome applied = qxlte.run(apply);
    EXPECT_EQ(applied.status, 0) << describe(apply, applied);

    ASSERT_EQ(kill(first.pid, SIGTERM), 0);
    Outcome ended = Qxlte::finish(first);
    EXPECT_EQ(ended.status, 0) << ended.out;
    Outcome after = qxlte.run({"monitor", "--count", "1"});
    EXPECT_EQ(after.status, 0) << describe({"monitor", "--count", "1"}, after);
}

// A monitor tick waiting for the state directory does not watch the stop
// signals: the first SIGINT is noted and the wait goes on; a second one ends
// the monitor at once, as 128 + SIGINT, whatever it was doing.
TEST(QxlteConcurrency, ASecondSigintEndsAMonitorWaitingForTheStateDirectory)
{
    Qxlte qxlte;
    qx::posix::FileLock held;
    ASSERT_TRUE(
        qx::posix::FileLock::acquire(qxlte.stateDir() + "/qxlte.lock", 0600, std::chrono::milliseconds(0), held).ok());
    Qxlte::Background monitor = qxlte.start({"monitor", "--count", "1"});
    // monitor.lock names the monitor once its signal handlers are in place.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (qx::posix::FileLock::holderOf(qxlte.stateDir() + "/monitor.lock") != monitor.pid &&
           std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(qx::posix::FileLock::holderOf(qxlte.stateDir() + "/monitor.lock"), monitor.pid);

    ASSERT_EQ(kill(monitor.pid, SIGINT), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = 0;
    ASSERT_EQ(waitpid(monitor.pid, &status, WNOHANG), 0) << "the first SIGINT ended the lock wait";
    ASSERT_EQ(kill(monitor.pid, SIGINT), 0);
    const auto signalled = std::chrono::steady_clock::now();
    Outcome ended = Qxlte::finish(monitor);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalled);
    EXPECT_EQ(ended.status, 128 + SIGINT) << ended.out;
    EXPECT_LT(took.count(), 30000) << "the second SIGINT waited for the lock's 60 s bound";
}

} // namespace
} // namespace qx::cli::test
