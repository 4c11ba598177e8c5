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

std::string CmdLinePath(pid_t Pid)
{
    return "/proc/" + std::to_string(Pid) + "/cmdline";
}

bool Contains(const std::vector<pid_t> &Pids, pid_t Pid)
{
    return std::find(Pids.begin(), Pids.end(), Pid) != Pids.end();
}

// The kills the scan asked for among Ours, in order.
std::vector<pid_t> KilledAmong(const std::vector<pid_t> &Ours)
{
    std::vector<pid_t> killed;
    for (pid_t pid : fake::Core().Killed) {
        if (Contains(Ours, pid)) {
            killed.push_back(pid);
        }
    }
    return killed;
}

constexpr char kFoundFormat[] = "Find process cmdline:%s\n";
constexpr char kKillFailedFormat[] = "Kill pid %d failed(%d:%s)\n";

bool EndsWith(const std::string &Text, const std::string &End)
{
    return Text.size() >= End.size() && Text.compare(Text.size() - End.size(), End.size(), End) == 0;
}

// The printed lines of the statements with this message format (no dumps).
std::vector<std::string> LinesOf(const std::string &MessageFormat)
{
    std::vector<std::string> lines;
    for (const auto &line : fake::Core().Lines) {
        if (EndsWith(line.Format, MessageFormat) && line.Format.find("dump flexlog") == std::string::npos) {
            lines.push_back(line.Text);
        }
    }
    return lines;
}

size_t ErrorLineCount()
{
    const auto &lines = fake::Core().Lines;
    return static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [](const fake::LogLine &Line) { return Line.Level == QX_LOG_LEVEL_ERROR; }));
}

class FakeCoreDialerShutdown : public ::testing::Test {
  protected:
    void SetUp() override
    {
        QX_SKIP_UNLESS_PRIVATE_PROCESS_TABLE();
        fake::Reset();
        fake::Core().PassThroughFiles = true; // the real /proc
    }
    void TearDown() override
    {
        fake::Reset();
    }

    qx::lte::test::ScratchDir scratch_;
    qx::lte::test::Children children_;
};

struct KillOutcome {
    const char *Name;
    QX_ERR_T KillResult; // of the first dialer of ours the scan tries to end
    QX_ERR_T ScanResult;
    bool ScanGoesOn;
};

// Test failures name the case, not its bytes.
void PrintTo(const KillOutcome &Case, std::ostream *Out)
{
    *Out << Case.Name;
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
    const std::string dialer = scratch_.Link(qx::lte::test::kDialerMarker);
    pid_t first = children_.Start(dialer, {dialer, "300"});
    pid_t second = children_.Start(dialer, {dialer, "301"});
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    const std::vector<pid_t> ours = {first, second};
    pid_t failedPid = 0;
    fake::Core().KillResult = [&](pid_t Pid) -> QX_ERR_T {
        if (!Contains(ours, Pid) || failedPid != 0) {
            return 0;
        }
        failedPid = Pid;
        return outcome.KillResult;
    };

    EXPECT_EQ(_QXCtrl_LteSinglePdnDisable(), outcome.ScanResult);

    std::vector<pid_t> killed = KilledAmong(ours);
    if (outcome.ScanGoesOn) {
        std::sort(killed.begin(), killed.end());
        EXPECT_EQ(killed, (std::vector<pid_t>{std::min(first, second), std::max(first, second)}));
        EXPECT_EQ(ErrorLineCount(), 0u);
    } else {
        // The later dialer is neither ended nor even looked at.
        EXPECT_EQ(killed, std::vector<pid_t>{failedPid});
        const auto &calls = fake::Core().Calls;
        auto failedKill = std::find(calls.rbegin(), calls.rend(), "QX_KillPid");
        EXPECT_EQ(std::find(calls.rbegin(), failedKill, "QX_Open"), failedKill) << "opened a file after the kill";
        std::vector<std::string> errors = LinesOf(kKillFailedFormat);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(EndsWith(errors[0], "] Kill pid " + std::to_string(failedPid) + " failed(" +
                                            std::to_string(-outcome.KillResult) + ":" + strerror(-outcome.KillResult) +
                                            ")\n"))
            << errors[0];
    }
}

INSTANTIATE_TEST_SUITE_P(FakeCoreDialerShutdown, KillOutcomes, ::testing::ValuesIn(kKillOutcomes),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(FakeCoreDialerShutdown, OpensOnlyTheCommandLinesOfProcessIds)
{
    const std::string dialer = scratch_.Link(qx::lte::test::kDialerMarker);
    pid_t pid = children_.Start(dialer, {dialer, "300"});
    ASSERT_GT(pid, 0);

    EXPECT_EQ(_QXCtrl_LteSinglePdnDisable(), 0);

    // self, thread-self, net, sys, ... are no processes: nothing of theirs is opened.
    const std::regex processCmdLine("/proc/[1-9][0-9]*/cmdline");
    const auto &opened = fake::Core().Opened;
    for (const auto &path : opened) {
        EXPECT_TRUE(std::regex_match(path, processCmdLine)) << path;
    }
    EXPECT_NE(std::find(opened.begin(), opened.end(), CmdLinePath(pid)), opened.end());
    EXPECT_TRUE(fake::Core().OpenFds.empty()) << "a command-line file was left open";
}

TEST_F(FakeCoreDialerShutdown, NoDialerRunningEndsNothingAndLogsNothing)
{
    pid_t unrelated = children_.Start(qx::lte::test::kSleepProgram, {"sleep", "300"});
    ASSERT_GT(unrelated, 0);

    EXPECT_EQ(_QXCtrl_LteSinglePdnDisable(), 0);

    EXPECT_TRUE(fake::Core().Killed.empty());
    EXPECT_TRUE(fake::Core().Lines.empty());
    EXPECT_TRUE(fake::Core().FlexRecords.empty()) << "a statement was made, even if not printed";
    EXPECT_TRUE(fake::Core().OpenFds.empty());
}

// The command line of a real process, served as the bytes of the case.
struct CommandLineCase {
    const char *Name;
    std::string Bytes;
    QX_ERR_T OpenResult;     // 0: opens
    QX_LEN_ERR_T ReadResult; // 0: reads Bytes
    bool IsDialer;
    std::string Logged; // the command line as the scan logs it
};

// Test failures name the case, not its bytes.
void PrintTo(const CommandLineCase &Case, std::ostream *Out)
{
    *Out << Case.Name;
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
    pid_t pid = children_.Start(qx::lte::test::kSleepProgram, {"sleep", "300"});
    ASSERT_GT(pid, 0);
    auto &core = fake::Core();
    core.Files[CmdLinePath(pid)] = served.Bytes;
    if (served.OpenResult != 0) {
        core.OpenFails[CmdLinePath(pid)] = served.OpenResult;
    }
    if (served.ReadResult != 0) {
        core.ReadFails[CmdLinePath(pid)] = served.ReadResult;
    }

    EXPECT_EQ(_QXCtrl_LteSinglePdnDisable(), 0);

    EXPECT_EQ(KilledAmong({pid}), served.IsDialer ? std::vector<pid_t>{pid} : std::vector<pid_t>{});
    // One line for each process found, and none for another.
    std::vector<std::string> found = LinesOf(kFoundFormat);
    EXPECT_EQ(found.size(), core.Killed.size());
    if (served.IsDialer) {
        const std::string line = "] Find process cmdline:" + served.Logged + "\n";
        EXPECT_EQ(
            std::count_if(found.begin(), found.end(), [&](const std::string &Text) { return EndsWith(Text, line); }), 1)
            << line;
    }
    EXPECT_TRUE(core.OpenFds.empty()) << "the command-line file was left open";
}

INSTANTIATE_TEST_SUITE_P(FakeCoreDialerShutdown, CommandLines, ::testing::ValuesIn(kCommandLineCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// An agent whose own command line names the dialer (a state directory called
// after it, say) is found and logged like any dialer, but never ended: its
// end would end the scan with it. A dialer after it is still ended.
TEST_F(FakeCoreDialerShutdown, NeverEndsTheProcessThatRunsIt)
{
    const std::string dialer = scratch_.Link(qx::lte::test::kDialerMarker);
    pid_t other = children_.Start(dialer, {dialer, "300"});
    ASSERT_GT(other, 0);
    auto &core = fake::Core();
    core.Files[CmdLinePath(getpid())] = std::string("qxlte\0--state-dir\0st-ECM_DEMO\0", 30);

    EXPECT_EQ(_QXCtrl_LteSinglePdnDisable(), 0);

    EXPECT_FALSE(Contains(core.Killed, getpid()));
    EXPECT_EQ(KilledAmong({other}), std::vector<pid_t>{other});
    std::vector<std::string> found = LinesOf(kFoundFormat);
    EXPECT_EQ(std::count_if(found.begin(), found.end(),
                            [](const std::string &Text) {
                                return EndsWith(Text, "] Find process cmdline:qxlte --state-dir st-ECM_DEMO \n");
                            }),
              1);
}

} // namespace
