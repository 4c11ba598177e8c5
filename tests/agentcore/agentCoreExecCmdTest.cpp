// Running real commands through QX_RTCExecCmd.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "quorvexAgentCore.h"
#include "quorvexPlatformIo.h"

namespace {

// Real programs are run through QX_RTCExecCmd, and the tests check its result, errno, captured
// text and what it leaves behind in the process. RunCommand makes the call and packs the first
// three into a CommandRun, while OpenDescriptorCount and waitpid look for leaked descriptors and
// children. The time bound is one setting for the whole process, so the fixture puts the default
// back after each test. The tests need common tools such as echo, cat, seq and sleep, and a
// mounted /proc.
class ExecCmd : public ::testing::Test {
  protected:
    void TearDown() override
    {
        QX_AgentSetCommandTimeoutMs(QX_AGENT_COMMAND_TIMEOUT_DEFAULT_MS);
    }
};

struct CommandRun {
    int result;
    int errorNumber;
    std::string output;
};

CommandRun runCommand(const char *cmdLine, size_t outSize = 1024)
{
    std::vector<char> out(outSize, 'x');
    errno = 0;
    int result = QX_RTCExecCmd(cmdLine, out.data(), out.size());
    int error = errno;
    return CommandRun{result, error, std::string(out.data())};
}

size_t openDescriptorCount()
{
    size_t count = 0;
    DIR *dir = opendir("/proc/self/fd");
    while (dirent *entry = readdir(dir)) {
        count += entry->d_name[0] != '.' ? 1 : 0;
    }
    closedir(dir);
    return count;
}

TEST_F(ExecCmd, CapturesStandardOutputWithoutAShell)
{
    struct Case {
        const char *cmdLine;
        const char *output;
    };
    const Case cases[] = {
        {"echo hello world", "hello world\n"},
        {"  echo   spaced    words  ", "spaced words\n"},
        // Nothing is interpreted: no shell sees these words.
        {"echo a;b $HOME `id` *", "a;b $HOME `id` *\n"},
        // Standard input is /dev/null: cat ends at once instead of waiting.
        {"cat", ""},
    };
    for (const Case &c : cases) {
        CommandRun run = runCommand(c.cmdLine);
        EXPECT_NE(run.result, 0) << c.cmdLine;
        EXPECT_EQ(run.output, c.output) << c.cmdLine;
    }
}

TEST_F(ExecCmd, FailuresReturnZeroWithErrno)
{
    struct Case {
        const char *cmdLine;
        int errorNumber;
        const char *why;
    };
    const Case cases[] = {
        {"qx-no-such-command-5b1e", ENOENT, "not on PATH"},
        {"/qx-no-such-dir/lsusb -t", ENOENT, "no such path"},
        {"false", ECHILD, "exit status 1"},
        // Its complaint goes to /dev/null, not into the output.
        {"cat /qx-no-such-file", ECHILD, "exit status 1, message on stderr"},
        {"", EINVAL, "no word"},
        {"    ", EINVAL, "no word"},
        {nullptr, EINVAL, "no command line"},
    };
    for (const Case &c : cases) {
        CommandRun run = runCommand(c.cmdLine);
        EXPECT_EQ(run.result, 0) << c.why;
        EXPECT_EQ(run.errorNumber, c.errorNumber) << c.why;
        EXPECT_EQ(run.output, "") << c.why;
    }
}

TEST_F(ExecCmd, RefusesAMissingBuffer)
{
    errno = 0;
    EXPECT_EQ(QX_RTCExecCmd("echo x", nullptr, 16), 0);
    EXPECT_EQ(errno, EINVAL);
    char out[1] = {'x'};
    errno = 0;
    EXPECT_EQ(QX_RTCExecCmd("echo x", out, 0), 0);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(out[0], 'x') << "size 0: nothing written";
}

TEST_F(ExecCmd, LongOutputIsCutAndTerminated)
{
    std::string expected;
    for (int i = 1; expected.size() < 63; ++i) {
        expected += std::to_string(i) + "\n";
    }
    expected.resize(63);

    // The rest of seq's 575 KB is drained, so seq is not stuck on a full pipe
    // and exits normally.
    CommandRun run = runCommand("seq 1 100000", 64);
    EXPECT_NE(run.result, 0);
    EXPECT_EQ(run.output, expected);

    CommandRun tiny = runCommand("echo x", 1);
    EXPECT_NE(tiny.result, 0);
    EXPECT_EQ(tiny.output, "");
}

TEST_F(ExecCmd, CommandOverTheTimeBoundIsKilledAndReaped)
{
    ASSERT_EQ(QX_AgentSetCommandTimeoutMs(200), 0);
    CommandRun run = runCommand("sleep 5");
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.errorNumber, ETIMEDOUT);
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "no child left behind";
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(ExecCmd, TimeBoundSetting)
{
    // Holds whatever test ran before, because the fixture restores the default.
    EXPECT_EQ(QX_AgentGetCommandTimeoutMs(), QX_AGENT_COMMAND_TIMEOUT_DEFAULT_MS);
    EXPECT_EQ(QX_AgentSetCommandTimeoutMs(0), -QX_EINVAL) << "every command has a bound";
    // One past the maximum. The setter returns its error as a negative number, unlike
    // QX_RTCExecCmd, which returns 0 and sets errno.
    EXPECT_EQ(QX_AgentSetCommandTimeoutMs(QX_AGENT_COMMAND_TIMEOUT_MAX_MS + 1), -QX_EINVAL);
    EXPECT_EQ(QX_AgentGetCommandTimeoutMs(), QX_AGENT_COMMAND_TIMEOUT_DEFAULT_MS) << "refusals change nothing";
    EXPECT_EQ(QX_AgentSetCommandTimeoutMs(1500), 0);
    EXPECT_EQ(QX_AgentGetCommandTimeoutMs(), 1500u);
}

TEST_F(ExecCmd, LeavesNoDescriptorOrChildBehind)
{
    ASSERT_EQ(QX_AgentSetCommandTimeoutMs(200), 0);
    size_t before = openDescriptorCount();
    for (const char *cmdLine : {"echo x", "qx-no-such-command-5b1e", "false", "sleep 5", "seq 1 100000"}) {
        (void)runCommand(cmdLine, 16);
        EXPECT_EQ(openDescriptorCount(), before) << cmdLine;
    }
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(ExecCmd, ThreadsRunCommandsSideBySide)
{
    constexpr int kThreads = 6;
    constexpr int kRunsEach = 10;
    std::vector<std::string> failures[kThreads];
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            std::string cmdLine = "echo thread " + std::to_string(t);
            for (int i = 0; i < kRunsEach; ++i) {
                CommandRun run = runCommand(cmdLine.c_str());
                if (run.result == 0 || run.output != "thread " + std::to_string(t) + "\n") {
                    failures[t].push_back(run.output);
                }
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_TRUE(failures[t].empty()) << "thread " << t << " got " << failures[t].front();
    }
}

} // namespace
