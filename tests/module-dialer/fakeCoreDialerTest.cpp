// The dialer shutdown through the test agent core: the real process table is
// read, but the kills are scripted, so that failures can be chosen and the
// calls the scan makes can be seen.
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialerChildren.h"
#include "fakeAgentCore.h"
#include "privateProcessTable.h"
#include "qxCtrlLte.h"

namespace fake = qx::lte::test::fake;

namespace {

std::string cmdLinePath(pid_t pid)
{
    return "/proc/" + std::to_string(pid) + "/cmdline";
}

bool contains(const std::vector<pid_t> &pids, pid_t pid)
{
    return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

// The kills the scan asked for among ours, in order.
std::vector<pid_t> killedAmong(const std::vector<pid_t> &ours)
{
    std::vector<pid_t> killed;
    for (pid_t pid : fake::core().killed) {
        if (contains(ours, pid)) {
            killed.push_back(pid);
        }
    }
    return killed;
}

constexpr char kFoundFormat[] = "Find process cmdline:%s\n";
constexpr char kKillFailedFormat[] = "Kill pid %d failed(%d:%s)\n";

bool endsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The printed lines of the statements with this message format (no dumps).
std::vector<std::string> linesOf(const std::string &messageFormat)
{
    std::vector<std::string> lines;
    for (const auto &line : fake::core().lines) {
        if (endsWith(line.format, messageFormat) && line.format.find("dump flexlog") == std::string::npos) {
            lines.push_back(line.text);
        }
    }
    return lines;
}

size_t errorLineCount()
{
    const auto &lines = fake::core().lines;
    return static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [](const fake::LogLine &line) { return line.level == QX_LOG_LEVEL_ERROR; }));
}

class FakeCoreDialerShutdown : public ::testing::Test {
  protected:
    void SetUp() override
    {
        QX_SKIP_UNLESS_PRIVATE_PROCESS_TABLE();
        fake::reset();
        fake::core().passThroughFiles = true; // the real /proc
    }
    void TearDown() override
    {
        fake::reset();
    }

    qx::lte::test::ScratchDir scratch_;
    qx::lte::test::Children children_;
};

struct KillOutcome {
    const char *name;
    QX_ERR_T killResult; // of the first dialer of ours the scan tries to end
    QX_ERR_T scanResult;
    bool scanGoesOn;
};

// Test failures name the case, not its bytes.
void PrintTo(const KillOutcome &testCase, std::ostream *out)
{
    *out << testCase.name;
}

const KillOutcome kKillOutcomes[] = {
    {"Ended", 0, 0, true},
    {"GoneBeforeTheKill", -QX_ESRCH, 0, true},
    {"NotPermitted", -EPERM, -EPERM, false},
    {"RefusedPid", -EINVAL, -EINVAL, false},
};

class KillOutcomes : public FakeCoreDialerShutdown, public ::testing::WithParamInterface<KillOutcome> {};

TEST_P(KillOutcomes, DecideWhetherTheScanGoesOn)
{
    const KillOutcome &outcome = GetParam();
    const std::string dialer = scratch_.link(qx::lte::test::kDialerMarker);
    pid_t first = children_.start(dialer, {dialer, "300"});
    pid_t second = children_.start(dialer, {dialer, "301"});
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    const std::vector<pid_t> ours = {first, second};
    pid_t failedPid = 0;
    fake::core().killResult = [&](pid_t pid) -> QX_ERR_T {
        if (!contains(ours, pid) || failedPid != 0) {
            return 0;
        }
        failedPid = pid;
        return outcome.killResult;
    };

    EXPECT_EQ(_QXCtrl_LteSinglePdnDisable(), outcome.scanResult);

    std::vector<pid_t> killed = killedAmong(ours);
    if (outcome.scanGoesOn) {
        std::sort(killed.begin(), killed.end());
        EXPECT_EQ(killed, (std::vector<pid_t>{std::min(first, second), std::max(first, second)}));
        EXPECT_EQ(errorLineCount(), 0u);
    } else {
        // The later dialer is neither ended nor even looked at.
        EXPECT_EQ(killed, std::vector<pid_t>{failedPid});
        const auto &calls = fake::core().calls;
        auto failedKill = std::find(calls.rbegin(), calls.rend(), "QX_KillPid");
        EXPECT_EQ(std::find(calls.rbegin(), failedKill, "QX_Open"), failedKill) << "opened a file after the kill";
        std::vector<std::string> errors = linesOf(kKillFailedFormat);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(endsWith(errors[0], "] Kill pid " + std::to_string(failedPid) + " failed(" +
                                            std::to_string(-outcome.killResult) + ":" + strerror(-outcome.killResult) +
                                            ")\n"))
            << errors[0];
    }
}

INSTANTIATE_TEST_SUITE_P(FakeCoreDialerShutdown, KillOutcomes, ::testing::ValuesIn(kKillOutcomes),
                         [](const auto &Info) { return std::string(Info.param.name); });

TEST_F(FakeCoreDialerShutdown, OpensOnlyTheCommandLinesOfProcessIds)
{
    const std::string dialer = scratch_.link(qx::lte::test::kDialerMarker);
    pid_t pid = children_.start(dialer, {dialer, "300"});
    ASSERT_GT(pid, 0);

    EXPECT_EQ(_QXCtrl_LteSinglePdnDisable(), 0);

    // self, thread-self, net, sys, ... are no processes: nothing of theirs is opened.
    const std::regex processCmdLine("/proc/[1-9][0-9]*/cmdline");
    const auto &opened = fake::core().opened;
    for (const auto &path : opened) {
        EXPECT_TRUE(std::regex_match(path, processCmdLine)) << path;
    }
    EXPECT_NE(std::find(opened.begin(), opened.end(), cmdLinePath(pid)), opened.end());
    EXPECT_TRUE(fake::core().openFds.empty()) << "a command-line file was left open";
}

TEST_F(FakeCoreDialerShutdown, NoDialerRunningEndsNothingAndLogsNothing)
{
    pid_t unrelated = children_.start(qx::lte::test::kSleepProgram, {"sleep", "300"});
    ASSERT_GT(unrelated, 0);

    EXPECT_EQ(_QXCtrl_LteSinglePdnDisable(), 0);

    EXPECT_TRUE(fake::core().killed.empty());
    EXPECT_TRUE(fake::core().lines.empty());
    EXPECT_TRUE(fake::core().flexRecords.empty()) << "a statement was made, even if not printed";
    EXPECT_TRUE(fake::core().openFds.empty());
}

// The command line of a real process, served as the bytes of the case.
struct CommandLineCase {
    const char *name;
    std::string bytes;
    QX_ERR_T openResult;     // 0: opens
    QX_LEN_ERR_T readResult; // 0: reads bytes
    bool isDialer;
    std::string logged; // the command line as the scan logs it
};

// Test failures name the case, not its bytes.
void PrintTo(const CommandLineCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

const std::string kPadding118(118, 'a');
const std::string kPadding119(119, 'a');

const CommandLineCase kCommandLineCases[] = {
    {"MarkerInAnArgument", std::string("dialer\0--name=ECM_DEMO\0", 23), 0, 0, true, "dialer --name=ECM_DEMO "},
    {"NoTrailingNul", "ECM_DEMO", 0, 0, true, "ECM_DEMO"},
    {"Exactly127Bytes", kPadding118 + std::string("ECM_DEMO\0", 9), 0, 0, true, kPadding118 + "ECM_DEMO "},
    {"Exactly128Bytes", std::string("ECM_DEMO\0", 9) + kPadding119, 0, 0, false, ""},
    {"MarkerSplitByAnArgumentEnd", std::string("ECM_\0DEMO\0", 10), 0, 0, false, ""},
    {"KernelThreadReadsEmpty", "", 0, 0, false, ""},
    {"GoneBeforeTheOpen", "ECM_DEMO", -ENOENT, 0, false, ""},
    {"GoneBeforeTheRead", "ECM_DEMO", 0, -QX_ESRCH, false, ""},
};

class CommandLines : public FakeCoreDialerShutdown, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLines, DecideWhichProcessIsTheDialer)
{
    const CommandLineCase &served = GetParam();
    pid_t pid = children_.start(qx::lte::test::kSleepProgram, {"sleep", "300"});
    ASSERT_GT(pid, 0);
    auto &core = fake::core();
    core.files[cmdLinePath(pid)] = served.bytes;
    if (served.openResult != 0) {
        core.openFails[cmdLinePath(pid)] = served.openResult;
    }
    if (served.readResult != 0) {
        core.readFails[cmdLinePath(pid)] = served.readResult;
    }

    EXPECT_EQ(_QXCtrl_LteSinglePdnDisable(), 0);

    EXPECT_EQ(killedAmong({pid}), served.isDialer ? std::vector<pid_t>{pid} : std::vector<pid_t>{});
    // One line for each process found, and none for another.
    std::vector<std::string> found = linesOf(kFoundFormat);
    EXPECT_EQ(found.size(), core.killed.size());
    if (served.isDialer) {
        const std::string line = "] Find process cmdline:" + served.logged + "\n";
        EXPECT_EQ(
            std::count_if(found.begin(), found.end(), [&](const std::string &Text) { return endsWith(Text, line); }), 1)
            << line;
    }
    EXPECT_TRUE(core.openFds.empty()) << "the command-line file was left open";
}

INSTANTIATE_TEST_SUITE_P(FakeCoreDialerShutdown, CommandLines, ::testing::ValuesIn(kCommandLineCases),
                         [](const auto &Info) { return std::string(Info.param.name); });

// An agent whose own command line names the dialer (a state directory called
// after it, say) is found and logged like any dialer, but never ended: its
// end would end the scan with it. A dialer after it is still ended.
TEST_F(FakeCoreDialerShutdown, NeverEndsTheProcessThatRunsIt)
{
    const std::string dialer = scratch_.link(qx::lte::test::kDialerMarker);
    pid_t other = children_.start(dialer, {dialer, "300"});
    ASSERT_GT(other, 0);
    auto &core = fake::core();
    core.files[cmdLinePath(getpid())] = std::string("qxlte\0--state-dir\0st-ECM_DEMO\0", 30);

    EXPECT_EQ(_QXCtrl_LteSinglePdnDisable(), 0);

    EXPECT_FALSE(contains(core.killed, getpid()));
    EXPECT_EQ(killedAmong({other}), std::vector<pid_t>{other});
    std::vector<std::string> found = linesOf(kFoundFormat);
    EXPECT_EQ(std::count_if(found.begin(), found.end(),
                            [](const std::string &Text) {
                                return endsWith(Text, "] Find process cmdline:qxlte --state-dir st-ECM_DEMO \n");
                            }),
              1);
}

} // namespace
