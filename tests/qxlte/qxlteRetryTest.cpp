// qxlte apply compares with what the device last accepted in full, not with
// what is stored: after a disable the router refused, or one killed at any
// of its file writes, the same apply applies again, and once the router has
// it, the next says so and sends nothing. Monitor retries the same way
// before each tick, so a restore that failed part-way heals on the next.
#include <signal.h>

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qxlteProcess.h"

namespace qx::cli::test {
namespace {

using Args = std::vector<std::string>;

const Args kDisable = {"apply", "--disable"};
// No apply comes near it: only a shim that stopped killing ends the loop.
constexpr int kMaxWritePoints = 200;

const char kAppliedRecord[] = "/applied/sim/Eth-channel1%2F0%2F0%3A0.json";

bool holds(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// LTE enabled and the router set up by the monitor callback.
void setUpEnabledRouter(const Qxlte &qxlte)
{
    for (const Args &step : {Args{"apply", "--enable"}, Args{"monitor", "--count", "1", "--interval", "1"}}) {
        Outcome done = qxlte.run(step);
        ASSERT_EQ(done.status, 0) << describe(step, done);
    }
}

// The router as a healthy disable leaves it.
std::string disabledRouterState()
{
    Qxlte reference;
    setUpEnabledRouter(reference);
    Outcome done = reference.run(kDisable);
    EXPECT_EQ(done.status, 0) << describe(kDisable, done);
    return readFile(reference.stateDir() + "/router.json");
}

// What the device's applied record says: how the last attempt ended ("" with
// no record), and whether the device accepted the disable in full.
struct AppliedRecordView {
    std::string state;
    bool disabled = false;
};

AppliedRecordView appliedRecordOf(const Qxlte &qxlte)
{
    std::string text = readFile(qxlte.stateDir() + kAppliedRecord);
    json_object *record = json_tokener_parse(text.c_str());
    json_object *member = nullptr;
    AppliedRecordView view;
    if (record != nullptr && json_object_object_get_ex(record, "state", &member)) {
        view.state = json_object_get_string(member);
    }
    json_object *enable = nullptr;
    if (record != nullptr && json_object_object_get_ex(record, "applied", &member) &&
        json_object_object_get_ex(member, "lteEnable", &enable)) {
        view.disabled = view.state == "applied" && !json_object_get_boolean(enable);
    }
    json_object_put(record);
    return view;
}

// After a first attempt that did not finish on the device: the same apply
// applies it (or, when the record already says the device has it, leaves the
// device alone), the router ends disabled, and the next apply sends nothing.
void expectRetryApplies(const Qxlte &qxlte, const std::string &disabledRouter, bool deviceHasIt)
{
    Outcome retry = qxlte.run(kDisable);
    EXPECT_EQ(retry.status, 0) << describe(kDisable, retry);
    if (deviceHasIt) {
        EXPECT_TRUE(holds(retry.out, "-> the same for the device")) << describe(kDisable, retry);
    } else {
        EXPECT_TRUE(holds(retry.out, "-> changed")) << describe(kDisable, retry);
        EXPECT_TRUE(holds(retry.out, "1 NETCONF request sent: 1 accepted")) << describe(kDisable, retry);
        EXPECT_TRUE(holds(retry.out, "QX_NETCONF_CHANNEL_DOWN_XML  edit operation merge  ok"))
            << describe(kDisable, retry);
    }
    EXPECT_EQ(readFile(qxlte.stateDir() + "/router.json"), disabledRouter) << "the router ends disabled";
    EXPECT_EQ(appliedRecordOf(qxlte).state, "applied");
    EXPECT_TRUE(appliedRecordOf(qxlte).disabled);

    Outcome again = qxlte.run(kDisable);
    EXPECT_EQ(again.status, 0) << describe(kDisable, again);
    EXPECT_TRUE(holds(again.out, "-> the same for the device")) << describe(kDisable, again);
    EXPECT_TRUE(holds(again.out, "applied:    nothing")) << describe(kDisable, again);
    EXPECT_EQ(readFile(qxlte.stateDir() + "/router.json"), disabledRouter);
}

TEST(QxlteRetry, ADisableTheRouterRefusedIsAppliedByTheSameApply)
{
    const std::string disabledRouter = disabledRouterState();
    Qxlte qxlte;
    ASSERT_NO_FATAL_FAILURE(setUpEnabledRouter(qxlte));
    Args refused = {"--sim-faults", "fail-request=1", "apply", "--disable"};
    Outcome first = qxlte.run(refused);
    ASSERT_EQ(first.status, 1) << describe(refused, first);
    EXPECT_NE(readFile(qxlte.stateDir() + "/router.json"), disabledRouter);
    EXPECT_EQ(appliedRecordOf(qxlte).state, "failed");
    expectRetryApplies(qxlte, disabledRouter, false);
}

// Each fsync and rename of the apply in turn: the process is killed there
// (SIGKILL, by the preloaded killAtWrite.c), then the same apply is run as
// a user would after the crash.
TEST(QxlteRetry, ADisableKilledAtAnyWriteIsAppliedByTheNextApply)
{
    const std::string disabledRouter = disabledRouterState();
    int killedAt = 0;
    for (int n = 1; n <= kMaxWritePoints; ++n) {
        SCOPED_TRACE("killed at write " + std::to_string(n));
        Qxlte qxlte;
        ASSERT_NO_FATAL_FAILURE(setUpEnabledRouter(qxlte));
        Outcome first =
            qxlte.run(kDisable, {},
                      {{"LD_PRELOAD", QXLTE_KILL_AT_WRITE_PRELOAD}, {"QXLTE_TEST_KILL_AT_WRITE", std::to_string(n)}});
        if (first.status != 128 + SIGKILL) {
            // The apply made fewer writes than N: it ran to its end.
            EXPECT_EQ(first.status, 0) << describe(kDisable, first);
            EXPECT_EQ(readFile(qxlte.stateDir() + "/router.json"), disabledRouter);
            break;
        }
        killedAt = n;
        expectRetryApplies(qxlte, disabledRouter, appliedRecordOf(qxlte).disabled);
    }
    RecordProperty("write_points", killedAt);
    std::printf("the disable was killed at each of its %d writes\n", killedAt);
    EXPECT_GE(killedAt, 3) << "the shim killed no apply: the stored file, the router and the applied record are "
                              "each written";
    EXPECT_LT(killedAt, kMaxWritePoints) << "every run was killed";
}

struct RestoreFault {
    const char *name;
    const char *fault; // the restore sends the channel down, up, and its edit
};

const RestoreFault kRestoreFaults[] = {
    {"ChannelDownRefused", "fail-request=1"},
    {"ChannelUpRefusedWithTheChannelDown", "fail-request=2"},
    {"EditRefused", "fail-request=3"},
};

// A request of monitor's restore refused: the first tick applies the stored
// configuration again and the router ends as it was set up; the run still
// fails, for the restore did; the next apply finds nothing the device needs.
TEST(QxlteMonitorHeal, ARestoreRefusedPartWayIsAppliedAgainByTheFirstTick)
{
    for (const RestoreFault &row : kRestoreFaults) {
        SCOPED_TRACE(row.name);
        Qxlte qxlte;
        ASSERT_NO_FATAL_FAILURE(setUpEnabledRouter(qxlte));
        const std::string setUpRouter = readFile(qxlte.stateDir() + "/router.json");
        Args monitor = {"--sim-faults", row.fault, "monitor", "--count", "2", "--interval", "1"};
        Outcome healed = qxlte.run(monitor);
        EXPECT_EQ(healed.status, 1) << describe(monitor, healed);
        EXPECT_TRUE(holds(healed.err, "a restore failed")) << describe(monitor, healed);
        EXPECT_TRUE(holds(healed.out, "tick 1: re-applied Eth-channel1/0/0:0 (not yet applied on this device): "
                                      "QXCtrl_LteEnableIpv4 returned 0, 3 NETCONF requests sent: 3 accepted"))
            << describe(monitor, healed);
        EXPECT_FALSE(holds(healed.out, "tick 2: re-applied")) << "applied once: " << describe(monitor, healed);
        EXPECT_EQ(readFile(qxlte.stateDir() + "/router.json"), setUpRouter) << "the channel is up again";
        EXPECT_EQ(appliedRecordOf(qxlte).state, "applied");

        Args enable = {"apply", "--enable"};
        Outcome again = qxlte.run(enable);
        EXPECT_EQ(again.status, 0) << describe(enable, again);
        EXPECT_TRUE(holds(again.out, "-> the same for the device")) << describe(enable, again);
        EXPECT_TRUE(holds(again.out, "applied:    nothing")) << describe(enable, again);
    }
}

// Going back to the configuration the device last accepted in full, after
// an attempt at another that changed the router part-way (a forced enable
// whose channel up was refused after its channel down; a disable killed
// after the router had it): the router's channel is down, so the apply must
// bring it up, not find the device already has it. Fails now: apply compares
// with the record's last accepted configuration whatever the last attempt
// left, says "the same for the device" and exits 0 with the channel down.
TEST(QxlteRetry, GoingBackAfterAnAttemptThatChangedTheRouterPartWayAppliesAgain)
{
    const Args enable = {"apply", "--enable"};
    auto expectBackUp = [&enable](const Qxlte &qxlte, const std::string &setUpRouter) {
        ASSERT_NE(readFile(qxlte.stateDir() + "/router.json"), setUpRouter) << "the attempt changed nothing";
        Outcome back = qxlte.run(enable);
        EXPECT_EQ(back.status, 0) << describe(enable, back);
        EXPECT_EQ(readFile(qxlte.stateDir() + "/router.json"), setUpRouter)
            << "the channel is still down: " << describe(enable, back);
    };
    {
        SCOPED_TRACE("a forced enable refused part-way");
        Qxlte qxlte;
        ASSERT_NO_FATAL_FAILURE(setUpEnabledRouter(qxlte));
        const std::string setUpRouter = readFile(qxlte.stateDir() + "/router.json");
        Args forced = {"--sim-faults", "fail-request=2", "apply", "--force", "--enable"};
        Outcome first = qxlte.run(forced);
        ASSERT_EQ(first.status, 1) << describe(forced, first);
        expectBackUp(qxlte, setUpRouter);
    }
    for (int n = 1; n <= kMaxWritePoints; ++n) {
        SCOPED_TRACE("a disable killed at write " + std::to_string(n));
        Qxlte qxlte;
        ASSERT_NO_FATAL_FAILURE(setUpEnabledRouter(qxlte));
        const std::string setUpRouter = readFile(qxlte.stateDir() + "/router.json");
        Outcome first =
            qxlte.run(kDisable, {},
                      {{"LD_PRELOAD", QXLTE_KILL_AT_WRITE_PRELOAD}, {"QXLTE_TEST_KILL_AT_WRITE", std::to_string(n)}});
        if (first.status != 128 + SIGKILL) {
            break;
        }
        if (readFile(qxlte.stateDir() + "/router.json") != setUpRouter && !appliedRecordOf(qxlte).disabled) {
            expectBackUp(qxlte, setUpRouter);
        }
    }
}

} // namespace
} // namespace qx::cli::test
