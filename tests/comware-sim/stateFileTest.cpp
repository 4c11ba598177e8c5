// The router's state as JSON and in its state file: deterministic, atomic,
// equal after a round trip, and a corrupt file reported and left alone.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "simTestSupport.h"

namespace qx::sim::test {
namespace {

// Checks the router's JSON state as text, as a saved file and as a file shared by several routers
// or processes. The boot text below is the reference: the router must produce it exactly and load
// it, and most of the corrupt inputs are made from it by one replacement. Tests on a shared file
// attach routers with useStateFile, after which requests go through the file and a failure to read
// or write it must leave the state as it was. Where blocking or real concurrency matters, the work
// runs in forked children whose exit status carries the result.
constexpr const char *bootStateJson = R"({
  "format": "qx-comware-sim-state",
  "version": 1,
  "nextIfIndex": 4,
  "tables": {
    "DDR/DDRAutodial/Autodial": [
    ],
    "DDR/DDRCircularEnable/CircularEnable": [
    ],
    "DDR/DDRDialNumber/DialNumber": [
    ],
    "DDR/DiaGroupRule/GroupRule": [
    ],
    "DDR/IfDiaGroup/DiaGroup": [
    ],
    "DHCPC/DHCPAlloc/Alloc": [
    ],
    "Ifmgr/CellularChannel/Interface": [
    ],
    "Ifmgr/Interfaces/Interface": [
      {
        "IfIndex": 1,
        "Name": "GigabitEthernet1/0/0",
        "AdminStatus": 1
      },
      {
        "IfIndex": 2,
        "Name": "GigabitEthernet1/0/1",
        "AdminStatus": 1
      },
      {
        "IfIndex": 3,
        "Name": "Cellular1/0/0",
        "AdminStatus": 1
      }
    ],
    "SecurityZone/Interfaces/Interface": [
    ],
    "SecurityZone/ServiceManageProtocols/ServiceManageProtocol": [
    ]
  }
}
)";

// Protocol "0" goes with group 10 and any other with group 2, so swapping the arguments swaps the
// order of the rows but not the rows. Groups 2 and 10 are chosen because sorting them as text
// would put 10 first.
std::string rules(const std::string &first, const std::string &second)
{
    auto rule = [](const std::string &protocol) {
        return "<GroupRule> <GroupNumber>" + std::string(protocol == "0" ? "10" : "2") + "</GroupNumber> <IpProtocol>" +
               protocol + "</IpProtocol> </GroupRule>";
    };
    return "<DDR> <DiaGroupRule> " + rule(first) + " " + rule(second) + " </DiaGroupRule> </DDR>";
}

TEST(StateFile, TheBootStateReadsAsDocumented)
{
    Router router;
    // Compared as whole text, so indentation, member order and the final line break all count.
    EXPECT_EQ(router.stateJson(), bootStateJson);
}

TEST(StateFile, TheSameStateGivesTheSameTextWhateverTheOrderOfEdits)
{
    Router first, second;
    ASSERT_TRUE(succeeds(first.editConfig(editRpc(rules("0", "1")), EditOp::Merge)));
    ASSERT_TRUE(succeeds(second.editConfig(editRpc(rules("1", "0")), EditOp::Merge)));
    EXPECT_EQ(first.stateJson(), second.stateJson());
    // Keys sort as numbers: group 2 before group 10.
    std::string json = first.stateJson();
    EXPECT_LT(json.find("\"GroupNumber\": 2"), json.find("\"GroupNumber\": 10"));
}

TEST(StateFile, SavingAndLoadingGiveAnEqualRouter)
{
    ScratchDir dir;
    // Indexes unlike those of a default boot, where Cellular1/0/0 has 3 and the first new
    // interface gets 4. The router that loads the file starts from the defaults, so equality can
    // only come from the file.
    qx::sim::BootOptions boot;
    boot.cellularIfIndex = 7;
    boot.channelIfIndex = 5;
    Router saved(boot);
    runInitialization(saved);
    std::string error;
    ASSERT_TRUE(saved.saveState(dir.file("state.json"), error)) << error;

    Router loaded;
    ASSERT_TRUE(loaded.loadState(dir.file("state.json"), error)) << error;
    EXPECT_TRUE(loaded.sameState(saved));
    EXPECT_EQ(loaded.stateJson(), saved.stateJson());
    // The file must hold the very text that stateJson returns, with nothing added or left out.
    EXPECT_EQ(readFile(dir.file("state.json")), saved.stateJson());
    // It also behaves the same: the next channel gets the same fresh index.
    ASSERT_TRUE(succeeds(sendModuleRequest(saved, cellularDel)));
    // Both routers get the same two requests: the first removes the channel and the second creates
    // it again, which uses the counter for new indexes as well as the tables.
    ASSERT_TRUE(succeeds(sendModuleRequest(loaded, cellularDel)));
    ASSERT_TRUE(succeeds(sendModuleRequest(saved, cellularInit)));
    ASSERT_TRUE(succeeds(sendModuleRequest(loaded, cellularInit)));
    EXPECT_TRUE(loaded.sameState(saved));
}

std::string bootStateWith(const std::string &from, const std::string &to)
{
    std::string text = bootStateJson;
    // Finds the first occurrence only, so a caller must give enough text to hit the intended
    // place. If the text is absent the check is recorded and replace then throws, as npos lies
    // beyond the end of the string.
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

struct CorruptCase {
    const char *name;
    std::string text;
};

std::vector<CorruptCase> corruptCases()
{
    // The empty table exactly as the boot text lays it out, line break and indentation included; a
    // change of that layout has to be repeated here.
    const std::string allocs = "\"DHCPC/DHCPAlloc/Alloc\": [\n    ]";
    // Each case made by bootStateWith differs from a loadable state in one respect, so the refusal
    // can be put down to that. Some break rules between tables: index 99 belongs to no interface,
    // as boot has only 1 to 3, and a channel interface is named while the channel table is empty.
    return {
        {"Empty", ""},
        {"Truncated", std::string(bootStateJson).substr(0, 200)},
        {"NotJson", "interfaces: 3"},
        {"TextAfterTheDocument", std::string(bootStateJson) + "{}"},
        {"OtherFormat", bootStateWith("qx-comware-sim-state", "something-else")},
        {"OtherVersion", bootStateWith("\"version\": 1", "\"version\": 2")},
        {"UnknownTopLevelMember", bootStateWith("\"version\": 1,", "\"version\": 1, \"extra\": 0,")},
        {"NextIfIndexZero", bootStateWith("\"nextIfIndex\": 4", "\"nextIfIndex\": 0")},
        {"UnknownTable", bootStateWith(allocs, allocs + ", \"DHCPC/Relay/Server\": []")},
        {"UnknownLeaf", bootStateWith("\"AdminStatus\": 1\n      },\n      {\n        \"IfIndex\": 2",
                                      "\"AdminStatus\": 1, \"Mtu\": 1500 }, { \"IfIndex\": 2")},
        {"NumberAsText", bootStateWith("\"IfIndex\": 1,", "\"IfIndex\": \"1\",")},
        {"ValueOutOfRange", bootStateWith("\"AdminStatus\": 1\n      },\n      {\n        \"IfIndex\": 2",
                                          "\"AdminStatus\": 3 }, { \"IfIndex\": 2")},
        {"DuplicateKey", bootStateWith("\"IfIndex\": 2,", "\"IfIndex\": 1,")},
        {"DuplicateName", bootStateWith("GigabitEthernet1/0/1", "GigabitEthernet1/0/0")},
        {"DanglingIfIndex",
         bootStateWith(allocs, "\"DHCPC/DHCPAlloc/Alloc\": [ { \"IfIndex\": 99, \"AllocEnable\": true } ]")},
        {"ChannelInterfaceWithoutItsChannel", bootStateWith("GigabitEthernet1/0/1", "Eth-channel1/0/0:0")},
    };
}

class CorruptStateFile : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(CorruptStateFile, IsReportedWithItsPathAndLeftUntouched)
{
    ScratchDir dir;
    std::string path = dir.file("state.json");
    writeFile(path, GetParam().text);
    Router router;
    // Moves the router away from its boot state, so that a failed load which reset it or applied a
    // part of the file would show in the comparison with before.
    ASSERT_TRUE(succeeds(sendModuleRequest(router, cellularInit)));
    std::string before = router.stateJson();

    std::string error;
    EXPECT_FALSE(router.loadState(path, error));
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // error begins with the path.
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    // The second way to read the file must refuse it in the same manner, and must not leave the
    // router attached to it.
    EXPECT_FALSE(router.useStateFile(path, error));
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_EQ(router.stateFile(), "");
    EXPECT_EQ(router.stateJson(), before);
    // Neither refusal may repair or overwrite the file: its content is still there for the user to
    // look into.
    EXPECT_EQ(readFile(path), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(StateFile, CorruptStateFile, ::testing::ValuesIn(corruptCases()),
                         [](const ::testing::TestParamInfo<CorruptCase> &testInfo) {
                             // The name becomes part of the test's name, where gtest accepts only
                             // letters, digits and underscores, and it must be unique in the list.
                             return std::string(testInfo.param.name);
                         });

// Opening a FIFO for reading would wait for a writer: the load runs in a child
// that an alarm ends if it ever blocks.
TEST(StateFile, AFifoInItsPlaceIsRefusedWithoutBlocking)
{
    ScratchDir dir;
    std::string path = dir.file("state.json");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGALRM is not handled, so it kills the child. The parent then sees an end by signal,
        // which tells a blocked load from a wrong answer.
        alarm(20);
        Router router;
        std::string error;
        // The exact text is compared because a refusal for another reason, such as JSON that does
        // not parse, would not show that the file's type was checked.
        bool refused = !router.loadState(path, error) && error == path + ": not a regular file";
        // _exit ends the child here: returning would run the destructor of the copied ScratchDir,
        // which removes the folder the parent still uses, and would go on with the other tests in
        // the child.
        _exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the load blocked until the alarm";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the FIFO was not refused as not a regular file";
}

TEST(StateFile, TheDocumentedBootStateLoads)
{
    ScratchDir dir;
    // Shows that the reference text is itself accepted; without this the corrupt variants might be
    // refused for a fault they all share.
    writeFile(dir.file("state.json"), bootStateJson);
    Router router;
    std::string error;
    EXPECT_TRUE(router.loadState(dir.file("state.json"), error)) << error;
}

TEST(StateFile, SeparateRunsOfAToolSeeTheSameRouter)
{
    ScratchDir dir;
    std::string path = dir.file("router.json");
    std::string error;
    {
        // The block ends this router's life before the next one is made, so the second run can
        // know the channel only from the file.
        Router firstRun;
        ASSERT_TRUE(firstRun.useStateFile(path, error)) << error;
        EXPECT_FALSE(std::filesystem::exists(path)) << "nothing written before a change";
        runInitialization(firstRun);
    }
    Router secondRun;
    ASSERT_TRUE(secondRun.useStateFile(path, error)) << error;
    // Boot uses indexes 1 to 3, so the channel created in the first run got 4.
    EXPECT_EQ(secondRun.lookupIfIndex(channelName), 4u);
    EXPECT_EQ(secondRun.stateJson(), readFile(path));
    // Only the state file and its lock file are left in the folder: the
    // temporary files were renamed.
    std::set<std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(dir.file(""))) {
        files.insert(entry.path().filename());
    }
    // Comparing the whole set catches a leftover temporary file under any name.
    EXPECT_EQ(files, (std::set<std::string>{"router.json", "router.json.lock"}));
}

TEST(StateFile, ARouterSeesWhatAnotherProcessWroteToItsFile)
{
    ScratchDir dir;
    std::string path = dir.file("router.json");
    std::string error;
    Router monitor, apply;
    ASSERT_TRUE(monitor.useStateFile(path, error)) << error;
    ASSERT_TRUE(apply.useStateFile(path, error)) << error;
    ASSERT_TRUE(succeeds(sendModuleRequest(apply, cellularInit)));
    // The monitor attached before the channel existed, so it finds index 4 only by reading the
    // file again.
    EXPECT_EQ(monitor.lookupIfIndex(channelName), 4u);
    // This edit refers to the channel that the other router created. It must build on that
    // router's state and not on the monitor's older copy, which would drop the channel when
    // written back.
    ASSERT_TRUE(succeeds(sendModuleRequest(monitor, ddrInit)));
    EXPECT_EQ(rowsText(apply, "DDR/DDRCircularEnable/CircularEnable"), "Enable=1 IfIndex=4");
}

// Processes that serve one router take turns on its state file: each
// request reloads the file under its lock, so none is lost however the
// processes interleave.
TEST(StateFile, ParallelProcessesLoseNoRequest)
{
    constexpr int kProcesses = 12;
    constexpr int kRowsEach = 6;
    ScratchDir dir;
    const std::string path = dir.file("router.json");
    std::vector<pid_t> children;
    for (int process = 0; process < kProcesses; ++process) {
        pid_t pid = fork();
        if (pid == 0) {
            Router router;
            std::string error;
            // Failures are counted and not asserted, since an assertion in the child would not
            // reach the parent. The count is at most 7, one for attaching and six for the edits,
            // so it fits an exit status.
            int failures = router.useStateFile(path, error) ? 0 : 1;
            for (int row = 0; row < kRowsEach; ++row) {
                // Process 0 adds groups 1 to 6 and process 11 adds 67 to 72, so no two processes
                // touch the same row.
                std::string number = std::to_string(1 + process * kRowsEach + row);
                std::string body = "<DDR> <DiaGroupRule> <GroupRule> <GroupNumber>" + number +
                                   "</GroupNumber> <IpProtocol>0</IpProtocol> </GroupRule> </DiaGroupRule> </DDR>";
                failures += router.editConfig(editRpc(body), EditOp::Merge).ok() ? 0 : 1;
            }
            // The child must end here, or it would go on with the loop and fork children of its
            // own.
            _exit(failures);
        }
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    // All children are waited for before the file is loaded; an earlier load could miss rows still
    // to come.
    for (pid_t pid : children) {
        int status = -1;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "process " << pid << " status " << status;
    }

    Router after;
    std::string error;
    ASSERT_TRUE(after.loadState(path, error)) << error;
    // Twelve processes with six rows each make 72. Fewer would mean that one process wrote back a
    // state read before another's change.
    EXPECT_EQ(after.rows("DDR/DiaGroupRule/GroupRule").size(), static_cast<size_t>(kProcesses * kRowsEach));
}

TEST(StateFile, ACorruptedFileStopsRequestsAndStaysAsItIs)
{
    ScratchDir dir;
    std::string path = dir.file("router.json");
    std::string error;
    Router router;
    ASSERT_TRUE(router.useStateFile(path, error)) << error;
    // Puts a good state with the channel in the file and in the router, which is what the lookup
    // at the end must still answer from.
    ASSERT_TRUE(succeeds(sendModuleRequest(router, cellularInit)));
    writeFile(path, "{ broken");

    Result result = sendModuleRequest(router, ddrInit);
    EXPECT_TRUE(failsWith(result, ErrorTag::OperationFailed));
    EXPECT_NE(result.error->message.find(path), std::string::npos) << result.error->message;
    // The refused request must not write the router's good state over the broken file.
    EXPECT_EQ(readFile(path), "{ broken");
    EXPECT_EQ(router.lookupIfIndex(channelName), 4u) << "lookups answer from the last good state";
}

TEST(StateFile, AStateThatCannotBeWrittenIsNotApplied)
{
    ScratchDir dir;
    // The folder "gone" is never created. Attaching still works, because a state file that does
    // not exist yet is accepted, and only the first write fails.
    std::string path = dir.file("gone/router.json");
    std::string error;
    Router router;
    ASSERT_TRUE(router.useStateFile(path, error)) << error;
    std::string before = router.stateJson();
    Result result = sendModuleRequest(router, cellularInit);
    EXPECT_TRUE(failsWith(result, ErrorTag::OperationFailed));
    EXPECT_NE(result.error->message.find(path), std::string::npos) << result.error->message;
    // The change must be undone in memory too, or the router would answer from a state that no
    // other process can see.
    EXPECT_EQ(router.stateJson(), before);
    // An explicit save to the same place fails as well, with an error that starts with the path.
    EXPECT_FALSE(router.saveState(path, error));
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
}

} // namespace
} // namespace qx::sim::test
