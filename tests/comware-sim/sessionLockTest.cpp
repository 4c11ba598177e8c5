// Locks and sessions of routers in this process: two routers on one state
// file stand for two server processes (their liveness files are locked and
// looked at just the same), the session table beside the file is read with
// suspicion, and without a state file a router keeps its sessions itself.
#include <unistd.h>

#include <string>
#include <vector>

#include "sessionRequests.h"
#include "simTestSupport.h"

namespace qx::sim::test {
namespace {

// Checks who may change running, lock it, kill a session or reboot while several sessions exist.
// Most tests build on a fixture with three routers on one state file, send rpcs under a session id
// and compare the reply's outcome, then often let another router show the effect. Two files matter
// there: the state file, and the session table beside it that names the sessions and the lock
// holder. The tests are sequences, so a step relies on the lock and sessions left by the steps
// before it. The last test repeats the main rules on a single router that has no state file.
constexpr uint32_t kFirst = 101;
constexpr uint32_t kSecond = 202;

// Spells out the whole element, so a match proves both the session number and that error-info
// holds nothing else.
std::string sessionInfo(uint32_t session)
{
    return "<error-info><session-id>" + std::to_string(session) + "</session-id></error-info>";
}

// Routers on one state file: two served sessions and the in-process one.
class SharedStateFile : public ::testing::Test {
  protected:
    // Only first_ and second_ open a session; local_ shares the file but stays without one, so its
    // calls carry no session id. A fatal failure here keeps the test body from running.
    void SetUp() override
    {
        std::string error;
        for (Router *router : {&first_, &second_, &local_}) {
            ASSERT_TRUE(router->useStateFile(path_, error)) << error;
        }
        ASSERT_TRUE(first_.openSession(kFirst, error)) << error;
        ASSERT_TRUE(second_.openSession(kSecond, error)) << error;
    }

    // The order of these members matters: path_ is built from dir_, and the routers are destroyed
    // before dir_ removes the folder they work in.
    ScratchDir dir_;
    const std::string path_ = dir_.file("router.json");
    Router first_, second_, local_;
};

TEST_F(SharedStateFile, TheLockHolderAloneChangesRunningUntilItUnlocks)
{
    // One request and the reply it must get. The session is passed to handleRpc, and infoSession
    // is checked apart from the outcome because not every refusal names the holder in error-info.
    struct Step {
        const char *what;
        Router *router;
        uint32_t session; // 0: the in-process router's own calls
        std::string rpc;
        const char *outcome;
        uint32_t infoSession; // the session-id error-info must name; 0: no error-info
    };
    // The order is part of the test: session 101 holds the lock from the first step to its unlock,
    // then nobody does, and at the end session 202 does.
    const std::vector<Step> steps = {
        {"first locks", &first_, kFirst, kLock, "ok", 0},
        {"second is denied the lock", &second_, kSecond, kLock, "lock-denied", kFirst},
        {"the holder is denied it again", &first_, kFirst, kLock, "lock-denied", kFirst},
        {"second cannot edit", &second_, kSecond, groupRuleRpc(1), "in-use", 0},
        {"the in-process router cannot edit", &local_, 0, groupRuleRpc(2), "in-use", 0},
        {"the holder edits", &first_, kFirst, groupRuleRpc(3), "ok", 0},
        {"second cannot unlock it", &second_, kSecond, kUnlock, "operation-failed", 0},
        {"the holder unlocks", &first_, kFirst, kUnlock, "ok", 0},
        {"nothing is left to unlock", &first_, kFirst, kUnlock, "operation-failed", 0},
        {"second edits", &second_, kSecond, groupRuleRpc(4), "ok", 0},
        {"the in-process router edits", &local_, 0, groupRuleRpc(5), "ok", 0},
        {"second locks", &second_, kSecond, kLock, "ok", 0},
        {"first is denied it", &first_, kFirst, kLock, "lock-denied", kSecond},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        // Session 0 selects the overload without a session id, which is how the in-process router
        // is called.
        std::string reply =
            step.session == 0 ? step.router->handleRpc(step.rpc) : step.router->handleRpc(step.rpc, step.session);
        EXPECT_EQ(outcomeOf(reply), step.outcome) << reply;
        // Checked in both directions: a lock-denied reply must carry error-info, and every other
        // outcome here must come without it.
        EXPECT_EQ(holds(reply, "<error-info>"), step.infoSession != 0) << reply;
        if (step.infoSession != 0) {
            EXPECT_TRUE(holds(reply, sessionInfo(step.infoSession))) << reply;
        }
        // An in-use refusal names the holder in its message instead. The number can be fixed to
        // kFirst because both in-use steps fall while the first session holds the lock.
        if (std::string(step.outcome) == "in-use") {
            EXPECT_TRUE(holds(reply, "locked by session " + std::to_string(kFirst))) << reply;
        }
    }
    // Rules 1 and 2 were refused under the lock and must be absent. Rules 3, 4 and 5 came from
    // three different routers, yet local_ sees them all through the file.
    EXPECT_EQ(rowsText(local_, "DDR/DiaGroupRule/GroupRule"),
              "GroupNumber=3 IpProtocol=1; GroupNumber=4 IpProtocol=1; GroupNumber=5 IpProtocol=1");
    // The channel's path into the router is the in-process session's too.
    EXPECT_TRUE(failsWith(local_.editConfig(groupRuleRpc(6), EditOp::Merge), ErrorTag::InUse));
}

// A reboot replaces running whole, so the lock keeps it out as it keeps out an edit.
TEST_F(SharedStateFile, ARebootOfAnotherRouterWaitsForTheLock)
{
    // The added rule makes running differ from what a reboot leaves; without it the last
    // comparison could not show that the reboot took place.
    ASSERT_EQ(outcomeOf(first_.handleRpc(groupRuleRpc(1), kFirst)), "ok");
    ASSERT_EQ(outcomeOf(first_.handleRpc(kLock, kFirst)), "ok");
    const std::string locked = first_.stateJson();
    std::string error;
    EXPECT_FALSE(local_.reboot(&error));
    EXPECT_TRUE(holds(error, "locked by session " + std::to_string(kFirst))) << error;
    // The refused reboot must leave no trace in either view: neither in the router that tried it
    // nor in the one that holds the lock.
    EXPECT_EQ(local_.stateJson(), locked);
    EXPECT_EQ(first_.stateJson(), locked);
    ASSERT_EQ(outcomeOf(first_.handleRpc(kUnlock, kFirst)), "ok");
    EXPECT_TRUE(local_.reboot(&error)) << error;
    // The reboot was done by local_, but first_ must see its result, since both work on the same
    // file.
    EXPECT_NE(first_.stateJson(), locked);
}

TEST_F(SharedStateFile, ASessionThatEndsOrIsKilledLetsItsLockGo)
{
    ASSERT_EQ(outcomeOf(first_.handleRpc(kLock, kFirst)), "ok");
    // No unlock is sent: closing the session alone must free the lock, which the second session
    // then takes at once.
    first_.closeSession(kFirst);
    EXPECT_EQ(outcomeOf(second_.handleRpc(kLock, kSecond)), "ok");

    std::string error;
    // The id 101 can be opened again after it was closed. The reopened session is then used to
    // kill the current lock holder.
    ASSERT_TRUE(first_.openSession(kFirst, error)) << error;
    EXPECT_EQ(outcomeOf(first_.handleRpc(killRpc(kSecond), kFirst)), "ok");
    EXPECT_TRUE(second_.sessionEnded(kSecond));
    // The kill must mark its target alone; the session that sent it stays open.
    EXPECT_FALSE(first_.sessionEnded(kFirst));
    // The killed session held the lock, so this edit succeeds only if the kill released it.
    EXPECT_TRUE(succeeds(local_.editConfig(groupRuleRpc(1), EditOp::Merge)));
    // A killed session changes nothing more, even before it has noticed.
    EXPECT_EQ(outcomeOf(second_.handleRpc(groupRuleRpc(2), kSecond)), "operation-failed");
    // The refused lock must not be taken either, which the next line proves by giving the lock to
    // the first session.
    EXPECT_EQ(outcomeOf(second_.handleRpc(kLock, kSecond)), "operation-failed");
    EXPECT_EQ(outcomeOf(first_.handleRpc(kLock, kFirst)), "ok");
    EXPECT_EQ(rowsText(local_, "DDR/DiaGroupRule/GroupRule"), "GroupNumber=1 IpProtocol=1");
}

TEST_F(SharedStateFile, KillSessionNamesALiveSessionOtherThanTheCaller)
{
    struct Case {
        const char *what;
        std::string rpc;
        const char *outcome;
    };
    // Session ids are parsed as 32-bit numbers from 1 up. 4294967296 is 2 to the power 32, one
    // more than the largest such value, and would become 0 if it were cut to 32 bits instead of
    // refused.
    const std::vector<Case> cases = {
        {"itself", killRpc(kFirst), "invalid-value"},
        {"a session never opened", killRpc(kFirst + 1), "invalid-value"},
        {"session 0", killRpc(0), "invalid-value"},
        {"not a number", baseRpc("<kill-session><session-id>x1</session-id></kill-session>"), "invalid-value"},
        {"above 32 bits", baseRpc("<kill-session><session-id>4294967296</session-id></kill-session>"), "invalid-value"},
        {"no session-id", baseRpc("<kill-session/>"), "missing-element"},
        {"another parameter", baseRpc("<kill-session><session-id>202</session-id><force/></kill-session>"),
         "unknown-element"},
        {"a closed session", killRpc(kSecond), "invalid-value"},
    };
    // Closed before the loop so that the last case names an id that was once valid. The case with
    // the extra parameter names the same id, yet must be refused for the unknown element and not
    // for the closed session.
    second_.closeSession(kSecond);
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(outcomeOf(first_.handleRpc(test.rpc, kFirst)), test.outcome);
    }
}

TEST_F(SharedStateFile, LockAndUnlockTakeRunningOnly)
{
    struct Case {
        const char *what;
        std::string operation;
        const char *outcome;
    };
    // Missing, repeated and unknown parts each have their own error-tag: a target without content
    // counts as missing, while a second target is a bad element even though both name running.
    const std::vector<Case> cases = {
        {"candidate", "<lock><target><candidate/></target></lock>", "invalid-value"},
        {"startup", "<unlock><target><startup/></target></unlock>", "invalid-value"},
        {"no target", "<lock/>", "missing-element"},
        {"an empty target", "<lock><target/></lock>", "missing-element"},
        {"two targets", "<lock><target><running/></target><target><running/></target></lock>", "bad-element"},
        {"another parameter", "<lock><target><running/></target><timeout>5</timeout></lock>", "unknown-element"},
        {"an attribute", "<lock force='1'><target><running/></target></lock>", "unknown-attribute"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        std::string reply = first_.handleRpc(baseRpc(test.operation), kFirst);
        EXPECT_EQ(outcomeOf(reply), test.outcome) << reply;
        // An error reply must still echo the request's message-id, or a client could not match it
        // to its request.
        EXPECT_TRUE(holds(reply, std::string("message-id='") + kSessionRpcMessageId + "'")) << reply;
    }
    // None of them took the lock.
    EXPECT_EQ(outcomeOf(second_.handleRpc(kLock, kSecond)), "ok");
}

TEST_F(SharedStateFile, TheStateFileKeepsItsFormatWhileSessionsComeAndGo)
{
    ASSERT_TRUE(succeeds(local_.editConfig(groupRuleRpc(1), EditOp::Merge)));
    // Taken after an edit, so the file exists and holds a row. A lock, a kill and a close follow,
    // and the file must stay the same to the byte, as session data belongs in the table beside it.
    const std::string state = readFile(path_);
    ASSERT_EQ(outcomeOf(first_.handleRpc(kLock, kFirst)), "ok");
    ASSERT_EQ(outcomeOf(first_.handleRpc(killRpc(kSecond), kFirst)), "ok");
    first_.closeSession(kFirst);
    EXPECT_EQ(readFile(path_), state);
    // A router that never took part in the sessions must still be able to read the file.
    Router fresh;
    std::string error;
    EXPECT_TRUE(fresh.loadState(path_, error)) << error;
}

// A session table entry is believed only while its liveness file is locked:
// a pid alone says nothing, as another process may have it by now.
TEST_F(SharedStateFile, AHolderWhoseLivenessFileIsNotLockedHoldsNothing)
{
    // Both real sessions are closed first, so that the table written below describes the only
    // session there is.
    first_.closeSession(kFirst);
    second_.closeSession(kSecond);
    // The process id serves as the session id as well, which makes the forged entry as plausible
    // as possible: a process with that number does exist.
    const auto self = static_cast<uint32_t>(getpid()); // a live process, but not the session's
    // The liveness file's name is built from the session id and the token, and must agree with the
    // table entry below. The file exists, but no process holds a lock on it.
    writeFile(path_ + ".session-" + std::to_string(self) + "-00ff.lock", "");
    writeFile(path_ + ".sessions", R"({"format": "qx-comware-sim-sessions", "version": 1,
        "runningLock": )" + std::to_string(self) +
                                       R"(, "sessions": [{"id": )" + std::to_string(self) + R"(, "token": "00ff"}]})");
    // The table says that the lock is held, so this edit succeeds only if the entry is
    // disregarded.
    EXPECT_TRUE(succeeds(local_.editConfig(groupRuleRpc(1), EditOp::Merge)));
    std::string error;
    ASSERT_TRUE(first_.openSession(kFirst, error)) << error;
    EXPECT_EQ(outcomeOf(first_.handleRpc(kLock, kFirst)), "ok");
    // A session that is not alive cannot be killed either; it is refused like an id that was never
    // opened.
    EXPECT_EQ(outcomeOf(first_.handleRpc(killRpc(self), kFirst)), "invalid-value");
    // The dead entry is not just skipped: by now its token must be gone from the rewritten table.
    EXPECT_FALSE(holds(readFile(path_ + ".sessions"), "00ff"));
}

// A table that does not read is never taken for "nobody holds the lock".
TEST_F(SharedStateFile, ASessionTableThatDoesNotReadRefusesEditsAndLocks)
{
    // A valid beginning for the later tables, so that each of them is refused for its remaining
    // part and not for its format or version.
    const std::string head = R"({"format": "qx-comware-sim-sessions", "version": 1, )";
    // Besides broken text, a wrong format and a wrong version, these break the table's own rules:
    // the lock holder must be a listed session, ids are unique and not 0, a token may not contain
    // path characters such as those in "../x", and unknown members are refused.
    const std::vector<std::string> tables = {
        "",
        "{",
        R"({"format": "qx-comware-sim-state", "version": 1, "runningLock": 0, "sessions": []})",
        R"({"format": "qx-comware-sim-sessions", "version": 2, "runningLock": 0, "sessions": []})",
        head + R"("runningLock": 7, "sessions": []})",
        head + R"("runningLock": 0, "sessions": [{"id": 7, "token": "ab"}, {"id": 7, "token": "cd"}]})",
        head + R"("runningLock": 0, "sessions": [{"id": 7, "token": "../x"}]})",
        head + R"("runningLock": 0, "sessions": [{"id": 0, "token": "ab"}]})",
        head + R"("runningLock": 0, "sessions": [], "extra": 1})",
    };
    for (const std::string &table : tables) {
        SCOPED_TRACE(table);
        // The routers are already attached and their sessions open, so the refusals below show
        // that the table is read again for each request.
        writeFile(path_ + ".sessions", table);
        Result result = local_.editConfig(groupRuleRpc(1), EditOp::Merge);
        EXPECT_TRUE(failsWith(result, ErrorTag::OperationFailed));
        // The message must name the session table, not the state file, so that a user knows which
        // of the two to look at.
        EXPECT_TRUE(result.error && holds(result.error->message, path_ + ".sessions")) << describe(result);
        EXPECT_EQ(outcomeOf(first_.handleRpc(kLock, kFirst)), "operation-failed");
    }
    // One accepted edit under any of the tables would have left a row here.
    EXPECT_EQ(rowsText(local_, "DDR/DiaGroupRule/GroupRule"), "");
}

TEST(RouterSessions, WithoutAStateFileTheRouterKeepsItsOwnSessions)
{
    Router router;
    std::string error;
    ASSERT_TRUE(router.openSession(kFirst, error)) << error;
    ASSERT_TRUE(router.openSession(kSecond, error)) << error;
    // An id that is still open cannot be opened a second time.
    EXPECT_FALSE(router.openSession(kSecond, error));
    ASSERT_EQ(outcomeOf(router.handleRpc(kLock, kFirst)), "ok");
    EXPECT_EQ(outcomeOf(router.handleRpc(groupRuleRpc(1), kSecond)), "in-use");
    // A direct edit has no session, so another session's lock keeps it out just as it does with a
    // state file.
    EXPECT_TRUE(failsWith(router.editConfig(groupRuleRpc(1), EditOp::Merge), ErrorTag::InUse));
    // The kill both ends session 101 and releases its lock, which is why the second session's next
    // edit goes through.
    EXPECT_EQ(outcomeOf(router.handleRpc(killRpc(kFirst), kSecond)), "ok");
    EXPECT_TRUE(router.sessionEnded(kFirst));
    EXPECT_EQ(outcomeOf(router.handleRpc(groupRuleRpc(1), kSecond)), "ok");
    // The in-process router takes no locks: it answers them as it always has.
    EXPECT_EQ(outcomeOf(router.handleRpc(kLock)), "operation-not-supported");
}

} // namespace
} // namespace qx::sim::test
