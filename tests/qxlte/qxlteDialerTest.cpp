// dialer list shows what the module's scan would end and ends nothing; dialer
// stop ends each dialer, names and counts only those the agent core ended,
// never ends qxlte itself, and says how many command lines were too long to
// examine. The scan covers every process it sees, so it runs in a process
// table of its own, where the count of long command lines is exact too.
#include <gtest/gtest.h>

#include <regex>

#include "dialerChildren.h"
#include "privateProcessTable.h"
#include "qxlteProcess.h"

namespace qx::cli::test {
namespace {

constexpr size_t kExaminedCmdLineLimit = 128;

// The number in "..., N command lines of 128 bytes or more not examined".
long unexaminedCount(const std::string &out)
{
    static const std::regex count(", ([0-9]+) command lines? of 128 bytes or more not examined");
    std::smatch match;
    return std::regex_search(out, match, count) ? std::stol(match[1]) : -1;
}

class QxlteDialer : public ::testing::Test {
  protected:
    void SetUp() override
    {
        QX_SKIP_UNLESS_PRIVATE_PROCESS_TABLE();
    }
    // Started under the dialer's name; its command line is Argv's.
    pid_t startDialer(const std::vector<std::string> &argv)
    {
        return children_.start(dialer_, argv);
    }

    qx::lte::test::ScratchDir scratch_;
    std::string dialer_ = scratch_.link(qx::lte::test::kDialerMarker);
    qx::lte::test::Children children_;
    Qxlte qxlte_;
};

TEST_F(QxlteDialer, ListShowsWhatStopEndsAndStopEndsOnlyThat)
{
    std::string lookAlike = scratch_.link("ECM_DEMX");
    pid_t first = startDialer({dialer_, "300"});
    pid_t second = startDialer({dialer_, "301"});
    pid_t spared = children_.start(lookAlike, {lookAlike, "302"});
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    ASSERT_GT(spared, 0);
    const std::string firstLine = std::to_string(first) + "  " + dialer_ + " 300 \n";
    const std::string secondLine = std::to_string(second) + "  " + dialer_ + " 301 \n";

    for (int round = 0; round < 2; ++round) {
        Outcome list = qxlte_.run({"dialer", "list"});
        EXPECT_EQ(list.status, 0) << describe({"dialer", "list"}, list);
        EXPECT_NE(list.out.find("  would end  " + firstLine), std::string::npos) << list.out;
        EXPECT_NE(list.out.find("  would end  " + secondLine), std::string::npos) << list.out;
        EXPECT_EQ(list.out.find(lookAlike), std::string::npos) << list.out;
        EXPECT_NE(list.out.find("_QXCtrl_LteSinglePdnDisable (dry run) returned 0: would end 2 dialer processes, "),
                  std::string::npos)
            << list.out;
    }

    Outcome stop = qxlte_.run({"dialer", "stop"});
    EXPECT_EQ(stop.status, 0) << describe({"dialer", "stop"}, stop);
    EXPECT_NE(stop.out.find("  ended  " + firstLine), std::string::npos) << stop.out;
    EXPECT_NE(stop.out.find("  ended  " + secondLine), std::string::npos) << stop.out;
    EXPECT_NE(stop.out.find("_QXCtrl_LteSinglePdnDisable returned 0: ended 2 dialer processes, "), std::string::npos)
        << stop.out;
    EXPECT_EQ(children_.fate(first), "SIGTERM");
    EXPECT_EQ(children_.fate(second), "SIGTERM");
    EXPECT_EQ(children_.fate(spared), qx::lte::test::kStillRunning);

    Outcome again = qxlte_.run({"dialer", "stop"});
    EXPECT_NE(again.out.find("returned 0: ended 0 dialer processes, "), std::string::npos) << again.out;
}

// The module reads a command line in one bounded read: a dialer whose
// command line fills it, or is longer still, is not examined and survives;
// the count, taken from the module's own reads, says so.
TEST_F(QxlteDialer, CommandLinesTooLongToExamineAreCounted)
{
    Outcome before = qxlte_.run({"dialer", "list"});
    long unexamined = unexaminedCount(before.out);
    ASSERT_GE(unexamined, 0) << before.out;
    pid_t examined = startDialer(qx::lte::test::argvOfLength(dialer_, kExaminedCmdLineLimit - 1));
    pid_t fillsTheRead = startDialer(qx::lte::test::argvOfLength(dialer_, kExaminedCmdLineLimit));
    pid_t longer = startDialer(qx::lte::test::argvOfLength(dialer_, 3 * kExaminedCmdLineLimit));
    ASSERT_GT(examined, 0);
    ASSERT_GT(fillsTheRead, 0);
    ASSERT_GT(longer, 0);

    Outcome list = qxlte_.run({"dialer", "list"});
    EXPECT_EQ(unexaminedCount(list.out), unexamined + 2) << list.out;
    Outcome json = qxlte_.run({"dialer", "list", "--json"});
    EXPECT_NE(json.out.find("\"tooLongToExamine\":" + std::to_string(unexamined + 2) + ",\"examinedBytes\":128}"),
              std::string::npos)
        << json.out;
    Outcome stop = qxlte_.run({"dialer", "stop"});
    EXPECT_EQ(stop.status, 0) << describe({"dialer", "stop"}, stop);
    EXPECT_EQ(unexaminedCount(stop.out), unexamined + 2) << stop.out;
    EXPECT_NE(stop.out.find("ended 1 dialer process, "), std::string::npos) << stop.out;
    EXPECT_NE(stop.out.find("  ended  " + std::to_string(examined) + "  "), std::string::npos) << stop.out;
    EXPECT_EQ(children_.fate(examined), "SIGTERM");
    EXPECT_EQ(children_.fate(fillsTheRead), qx::lte::test::kStillRunning);
    EXPECT_EQ(children_.fate(longer), qx::lte::test::kStillRunning);
}

// Each backslash as the terminal and --json show it.
std::string shownBackslashes(const std::string &text)
{
    std::string shown;
    for (char c : text) {
        shown += c == '\\' ? "\\\\" : std::string(1, c);
    }
    return shown;
}

// The command line is shown as the module logs it: its NUL-ended arguments
// read as one line ended by spaces, escaped as the agent core's log escapes an
// argument (control bytes, DEL, bytes that are not UTF-8, backslash), and
// then made printable like every text from outside.
TEST_F(QxlteDialer, CommandLineIsShownAsTheModuleLogsIt)
{
    const std::string hostile = scratch_.link(std::string(qx::lte::test::kDialerMarker) + "\\\x1b\x7f\xff"
                                                                                          "\xc3\xa9");
    pid_t pid = children_.start(hostile, {hostile, "\n\t300"}); // sleep skips the leading blanks
    ASSERT_GT(pid, 0);
    const std::string logged = scratch_.path() + "/" + qx::lte::test::kDialerMarker +
                               "\\\\"
                               "\\x1b"
                               "\\x7f"
                               "\\xff"
                               "\xc3\xa9"
                               " \\n\\t300 ";
    const std::string shown = shownBackslashes(logged);

    Outcome list = qxlte_.run({"dialer", "list"});
    EXPECT_NE(list.out.find("  would end  " + std::to_string(pid) + "  " + shown + "\n"), std::string::npos)
        << list.out;
    Outcome json = qxlte_.run({"dialer", "list", "--json"});
    EXPECT_NE(json.out.find("\"commandLine\":\"" + shownBackslashes(shown) + "\""), std::string::npos) << json.out;
    EXPECT_EQ(children_.fate(pid), qx::lte::test::kStillRunning);
}

// A state directory named after the dialer puts the marker into qxlte's own
// short command line: the scan finds qxlte itself, and must not end it.
TEST_F(QxlteDialer, NeverEndsItself)
{
    pid_t dialer = startDialer({dialer_, "300"});
    ASSERT_GT(dialer, 0);
    const std::string stateDir = scratch_.path() + "/st-ECM_DEMO";

    for (const char *action : {"list", "stop"}) {
        std::vector<std::string> args = {"--state-dir", stateDir, "dialer", action};
        Outcome outcome = qxlte_.run(args);
        EXPECT_EQ(outcome.status, 0) << describe(args, outcome);
        EXPECT_NE(outcome.out.find("1 dialer process, "), std::string::npos) << describe(args, outcome);
        EXPECT_EQ(outcome.out.find("st-ECM_DEMO"), std::string::npos) << describe(args, outcome);
    }
    EXPECT_EQ(children_.fate(dialer), "SIGTERM");
}

} // namespace
} // namespace qx::cli::test
