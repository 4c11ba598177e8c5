// The /proc walk on a child of this test, which waits on a pipe until the
// test closes it.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "qxPosix/Fd.h"
#include "qxPosix/Proc.h"

namespace qx::posix::test {
namespace {

// Parentheses and blanks: the stat line's name ends at its last ')'.
constexpr char kChildName[] = "qx (walk) me";

class WaitingChild : public ::testing::Test {
  protected:
    void SetUp() override
    {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        child_ = fork();
        ASSERT_GE(child_, 0);
        if (child_ == 0) {
            // The child inherits a copy of the write end. If it kept that open, its read would
            // never see end of file when the test closes the other copy.
            close(fds[1]);
            (void)prctl(PR_SET_NAME, kChildName);
            char byte;
            (void)!read(fds[0], &byte, 1);
            // _exit skips the exit handlers and output buffers copied from the test program, so
            // nothing of its output appears twice.
            _exit(0);
        }
        close(fds[0]);
        release_.reset(fds[1]);
    }
    void TearDown() override
    {
        // Closing comes before waitpid, which would otherwise wait for a child that is itself
        // still waiting.
        release_.reset();
        // -1 means that there is no child or that the test has reaped it; waitpid(-1) would wait
        // for any child at all.
        if (child_ > 0) {
            waitpid(child_, nullptr, 0);
        }
    }

    pid_t child_ = -1;
    qx::posix::Fd release_;
};

TEST_F(WaitingChild, IsAmongTheNumericEntries)
{
    std::vector<pid_t> pids;
    ASSERT_EQ(qx::posix::forEachProcess([&](pid_t pid) { pids.push_back(pid); }), 0);
    EXPECT_NE(std::find(pids.begin(), pids.end(), child_), pids.end());
    EXPECT_NE(std::find(pids.begin(), pids.end(), getpid()), pids.end());
    EXPECT_EQ(std::find_if(pids.begin(), pids.end(), [](pid_t pid) { return pid <= 0; }), pids.end());
}

TEST_F(WaitingChild, StatGivesNameStateAndParent)
{
    qx::posix::ProcessStat stat;
    ASSERT_TRUE(qx::posix::readProcessStat(child_, stat));
    // The child names itself first thing: wait for it, within a bound.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Until prctl has run, the child still carries the name it got from fork, so the first reading
    // may be too early. A failed read also ends the loop.
    while (stat.name != kChildName && std::chrono::steady_clock::now() < deadline &&
           qx::posix::readProcessStat(child_, stat)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(stat.name, kChildName);
    EXPECT_EQ(stat.parent, getpid());
    EXPECT_NE(stat.state, 'Z');
}

TEST_F(WaitingChild, CommandLineIsBoundedByTheBuffer)
{
    std::ifstream file("/proc/" + std::to_string(child_) + "/cmdline", std::ios::binary);
    std::string expected((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // These bounds keep the two reads below meaningful: four bytes must cut the text short, and
    // 4096 must hold all of it.
    ASSERT_GT(expected.size(), 4u);
    ASSERT_LT(expected.size(), 4096u);

    char whole[4096];
    ssize_t length = qx::posix::readCommandLine(child_, whole, sizeof whole);
    ASSERT_EQ(length, static_cast<ssize_t>(expected.size()));
    // Built with an explicit length, because NUL bytes separate the arguments in cmdline.
    EXPECT_EQ(std::string(whole, static_cast<size_t>(length)), expected);

    char cut[4];
    // The result is the number of bytes stored, and the buffer is filled to its last byte with no
    // terminator.
    EXPECT_EQ(qx::posix::readCommandLine(child_, cut, sizeof cut), static_cast<ssize_t>(sizeof cut));
    EXPECT_EQ(std::string(cut, sizeof cut), expected.substr(0, sizeof cut));
}

TEST_F(WaitingChild, IsGoneOnceReaped)
{
    release_.reset();
    // An exited child keeps its /proc entry until it is reaped, so the checks below need this wait
    // first.
    ASSERT_EQ(waitpid(child_, nullptr, 0), child_);
    pid_t gone = child_;
    // Tells TearDown that nothing is left to reap.
    child_ = -1;
    char buffer[64];
    qx::posix::ProcessStat stat;
    EXPECT_EQ(qx::posix::readCommandLine(gone, buffer, sizeof buffer), -ENOENT);
    EXPECT_FALSE(qx::posix::readProcessStat(gone, stat));
}

} // namespace
} // namespace qx::posix::test
