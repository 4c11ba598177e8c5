// The set-up check on the simulated router after the monitor callback ran
// with and without an injected failure, on a device whose tables a test
// chooses, and the repair its hint names, run as a user runs it.
#include <gtest/gtest.h>

#include <map>

#include "LogSink.h"
#include "SetUpCheck.h"
#include "SimulatedRouter.h"
#include "StateDir.h"
#include "quorvexAgentCore.h"
#include "qxCtrlLte.h"
#include "qxlteProcess.h"

namespace qx::cli::test {
namespace {

using Pieces = std::vector<std::string>;

// The module's and the channel's log lines are not what these tests look at.
class QuietLog : public ::testing::Environment {
  public:
    void SetUp() override
    {
        installLogSink(QX_AGENT_LOG_THRESHOLD_OFF);
    }
};
// The initializer registers the environment before the tests start. GoogleTest takes ownership, so
// the pointer is never deleted here.
const ::testing::Environment *const kQuietLog = ::testing::AddGlobalTestEnvironment(new QuietLog);

// The order matters: the vectors are compared element by element, and the summary lists the pieces
// in this same order.
const Pieces kEveryPiece = {"DDRCircularEnable", "security zone", "management services"};

void runMonitorCallback()
{
    QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
}

// One injected failure and what the check must find after it. An empty faults text injects
// nothing; missing stays empty for NotCreated too, where the status alone tells the story.
struct CallbackCase {
    const char *faults;
    SetUpStatus status;
    Pieces missing;
};

// Failing request 3 stops at DDR_INIT, so the channel exists with none of the pieces. Failing 4 or
// 5 comes after DDR_INIT, so DDRCircularEnable is there and only the last two are missing. Failing
// 2 stops CELLULAR_INIT, so there is no channel at all.
TEST(SetUpCheck, TellsWhatTheCallbackLeftOnTheSimulatedRouter)
{
    // The initialization sends CELLULAR_DEL, CELLULAR_INIT, DDR_INIT,
    // CHANNEL_INIT, SECURITY_INIT; the first failure ends it.
    const CallbackCase cases[] = {
        {"", SetUpStatus::Complete, {}},
        {"fail-request=3", SetUpStatus::HalfDone, kEveryPiece},
        {"fail-request=4", SetUpStatus::HalfDone, {"security zone", "management services"}},
        {"fail-request=5", SetUpStatus::HalfDone, {"security zone", "management services"}},
        {"fail-table=SecurityZone/ServiceManageProtocols",
         SetUpStatus::HalfDone,
         {"security zone", "management services"}},
        {"fail-request=2", SetUpStatus::NotCreated, {}},
    };
    for (const CallbackCase &entry : cases) {
        // Each case gets its own router, so no interface left by an earlier case can keep the
        // callback from initializing.
        auto router = SimulatedRouter::inMemory("", entry.faults);
        runMonitorCallback();
        SetUpState state = checkSetUp(*router);
        // The names are compared instead of the enum values so that a failure prints readable
        // words.
        EXPECT_EQ(setUpStatusName(state.status), std::string(setUpStatusName(entry.status))) << entry.faults;
        EXPECT_EQ(state.missing, entry.missing) << entry.faults;
        // A later tick sees both interfaces and sends nothing: nothing changes.
        runMonitorCallback();
        EXPECT_EQ(checkSetUp(*router).missing, entry.missing) << entry.faults;
    }
}

TEST(SetUpCheck, AFreshRouterIsNotCreatedAndOneWithoutModemCannotBe)
{
    // The callback has not run here, so the channel is absent although the modem is present.
    auto fresh = SimulatedRouter::inMemory();
    SetUpState state = checkSetUp(*fresh);
    EXPECT_EQ(state.status, SetUpStatus::NotCreated);
    EXPECT_TRUE(state.cellularPresent);
    EXPECT_EQ(setUpSummary(state),
              "LTE set-up not created: Eth-channel1/0/0:0 does not exist yet; the monitor callback creates it");

    // Here the callback does run and still makes no channel. The status equals the fresh router's;
    // cellularPresent is what separates the two and picks the other summary text.
    auto noModem = SimulatedRouter::inMemory("no-cellular");
    runMonitorCallback();
    state = checkSetUp(*noModem);
    EXPECT_EQ(state.status, SetUpStatus::NotCreated);
    EXPECT_FALSE(state.cellularPresent);
    EXPECT_EQ(setUpSummary(state),
              "LTE set-up not created: the router has no Cellular1/0/0 to create Eth-channel1/0/0:0 on");
}

TEST(SetUpCheck, TheTextsOfAHalfDoneAndACompleteSetUp)
{
    auto router = SimulatedRouter::inMemory("", "fail-request=3");
    runMonitorCallback();
    SetUpState state = checkSetUp(*router);
    EXPECT_EQ(setUpSummary(state),
              "LTE set-up half-done: Eth-channel1/0/0:0 exists but DDRCircularEnable, security zone, management "
              "services are missing, which the monitor callback never writes once Eth-channel1/0/0:0 exists");
    EXPECT_EQ(setUpRepairHint(state),
              "remove the half-made channel Eth-channel1/0/0:0 of Cellular1/0/0 so that the next monitor tick builds "
              "the whole set-up again (on the simulated router: 'qxlte --sim-boot default monitor --count 1', which "
              "boots it afresh)");

    router = SimulatedRouter::inMemory();
    runMonitorCallback();
    state = checkSetUp(*router);
    EXPECT_EQ(setUpSummary(state),
              "LTE set-up complete: Eth-channel1/0/0:0 with DDRCircularEnable, security zone, management services");
    EXPECT_EQ(setUpRepairHint(state), "");
}

// The simulator command the hint quotes.
std::vector<std::string> simulatorRepairArgs(const std::string &hint)
{
    // The search text holds the opening quote and the program name, which is left out of the
    // result because Qxlte::run takes only the arguments. A hint without a complete quoted command
    // gives an empty list.
    const std::string start = "'qxlte ";
    size_t begin = hint.find(start);
    // The search for the closing quote starts one past begin, or it would find the opening quote
    // again.
    size_t end = begin == std::string::npos ? begin : hint.find('\'', begin + 1);
    std::vector<std::string> args;
    if (end == std::string::npos) {
        return args;
    }
    // For "'qxlte a b'" begin is 0, start has 7 characters and end is 10, so 3 characters from
    // position 7 are taken: "a b".
    std::string command = hint.substr(begin + start.size(), end - begin - start.size());
    // Splits at single spaces. With "a b" the first word ends at 1 and the next starts at 2; that
    // one finds no space, so it ends at 3 and word becomes 4, which ends the loop. Two spaces in a
    // row would give an empty argument.
    for (size_t word = 0; word < command.size();) {
        size_t space = command.find(' ', word);
        space = space == std::string::npos ? command.size() : space;
        args.push_back(command.substr(word, space - word));
        word = space + 1;
    }
    return args;
}

// The qxlte processes and the checks in this process meet only in the state directory, so this
// also shows that the half-done state and its repair survive from one process to the next.
TEST(SetUpCheck, TheRepairTheHintNamesCompletesAHalfDoneSetUp)
{
    Qxlte qxlte;
    std::vector<std::string> halfDone = {"--sim-faults", "fail-request=3", "monitor", "--count", "1"};
    // The injected failure must show in monitor's exit status; without it the repair would have
    // nothing to prove.
    Outcome failed = qxlte.run(halfDone);
    ASSERT_EQ(failed.status, 1) << describe(halfDone, failed);

    DeviceOptions options;
    StateDir stateDir(qxlte.stateDir());
    SetUpState state = checkSetUp(*SimulatedRouter::inStateDir(options, stateDir));
    ASSERT_EQ(state.status, SetUpStatus::HalfDone);

    std::vector<std::string> repair = simulatorRepairArgs(setUpRepairHint(state));
    ASSERT_FALSE(repair.empty()) << setUpRepairHint(state);
    Outcome repaired = qxlte.run(repair);
    ASSERT_EQ(repaired.status, 0) << describe(repair, repaired);
    // The device is opened anew, so that the check works on the state the repair run left and not
    // on what was loaded before it.
    state = checkSetUp(*SimulatedRouter::inStateDir(options, stateDir));
    EXPECT_EQ(state.status, SetUpStatus::Complete) << setUpSummary(state);
}

// A device whose tables the test writes; every interface but the channel's is absent.
class TableDevice : public Device {
  public:
    TableDevice(uint32_t channelIfIndex, std::map<std::string, TableRead> tables)
        : Device("tables of a test"), channelIfIndex_(channelIfIndex), tables_(std::move(tables))
    {
    }
    uint32_t ifIndexOf(const char *ifName) const override
    {
        // Index 0 stands for an interface that does not exist.
        return std::string(ifName) == QXCTRL_LTE_CHANNEL_IF_NAME ? channelIfIndex_ : 0;
    }
    TableRead readTable(const char *tablePath) const override
    {
        auto found = tables_.find(tablePath);
        // A table the test left out reads as one without rows, not as a failed read: it can make a
        // piece missing, but never the check unreadable.
        if (found == tables_.end()) {
            TableRead empty;
            empty.read = true;
            return empty;
        }
        return found->second;
    }
    std::string renderState(const Style &) const override
    {
        return "";
    }

  private:
    uint32_t channelIfIndex_;
    std::map<std::string, TableRead> tables_;
};

constexpr char kCircular[] = "DDR/DDRCircularEnable/CircularEnable";
constexpr char kZones[] = "SecurityZone/Interfaces/Interface";
constexpr char kServices[] = "SecurityZone/ServiceManageProtocols/ServiceManageProtocol";

// Makes a table that was read successfully, even if the list is empty. A failed read has to be
// written out as a TableRead with read set to false.
TableRead rows(std::vector<TableRow> list)
{
    TableRead table;
    table.read = true;
    table.rows = std::move(list);
    return table;
}

// The starting point from which a test spoils one table. The circular and zone rows name the
// channel by index, the service rows by interface name, and the services need a row for each
// Direction.
std::map<std::string, TableRead> wholeSetUp(const std::string &ifIndex)
{
    return {{kCircular, rows({{{"IfIndex", ifIndex}, {"Enable", "1"}}})},
            {kZones, rows({{{"ZoneName", "Trust"}, {"IfIndex", ifIndex}}})},
            {kServices, rows({{{"IfName", "Eth-channel1/0/0:0"}, {"Direction", "false"}},
                              {{"IfName", "Eth-channel1/0/0:0"}, {"Direction", "true"}}})}};
}

// The read replaces the whole of the named table; what describes the case in failure messages.
struct RowsCase {
    const char *what;
    const char *table;
    TableRead read;
    Pieces missing;
};

// The index is matched as a number, so "005" counts as 5, while "6" belongs to another interface.
// The zone must be Trust, and a service row counts only under the channel's own name, with both
// directions present.
TEST(SetUpCheck, APieceCountsOnlyWithTheRowsTheInitializationWrites)
{
    const RowsCase cases[] = {
        {"an index with leading zeros is the same index", kCircular, rows({{{"IfIndex", "005"}, {"Enable", "1"}}}), {}},
        {"the row of another interface", kCircular, rows({{{"IfIndex", "6"}, {"Enable", "1"}}}), {"DDRCircularEnable"}},
        {"the channel in another zone", kZones, rows({{{"ZoneName", "Untrust"}, {"IfIndex", "5"}}}), {"security zone"}},
        {"one direction of the services only",
         kServices,
         rows({{{"IfName", "Eth-channel1/0/0:0"}, {"Direction", "true"}}}),
         {"management services"}},
        {"the services of another interface",
         kServices,
         rows({{{"IfName", "Eth-channel1/0/0:1"}, {"Direction", "true"}},
               {{"IfName", "Eth-channel1/0/0:1"}, {"Direction", "false"}}}),
         {"management services"}},
        {"rows without the key leaves", kZones, rows({{{"IfIndex", "5"}}}), {"security zone"}},
    };
    for (const RowsCase &entry : cases) {
        std::map<std::string, TableRead> tables = wholeSetUp("5");
        // Only this table differs from a complete set-up, so a missing piece can come only from
        // it.
        tables[entry.table] = entry.read;
        SetUpState state = checkSetUp(TableDevice(5, tables));
        EXPECT_EQ(state.missing, entry.missing) << entry.what;
        EXPECT_EQ(state.status, entry.missing.empty() ? SetUpStatus::Complete : SetUpStatus::HalfDone) << entry.what;
    }
}

TEST(SetUpCheck, ATableThatCannotBeReadMakesTheWholeCheckUnreadable)
{
    std::map<std::string, TableRead> tables = wholeSetUp("5");
    // The other two tables are complete, and still nothing may be reported as missing: with one
    // table unread the check cannot tell, so it gives the reason and no list of pieces.
    tables[kZones] = TableRead{false, {}, "the router refused the get: access-denied"};
    SetUpState state = checkSetUp(TableDevice(5, tables));
    EXPECT_EQ(state.status, SetUpStatus::Unreadable);
    EXPECT_TRUE(state.missing.empty());
    EXPECT_EQ(setUpSummary(state), "LTE set-up could not be read: SecurityZone/Interfaces/Interface: the router "
                                   "refused the get: access-denied");
    EXPECT_EQ(setUpRepairHint(state), "check again once the router answers");
}

} // namespace
} // namespace qx::cli::test
