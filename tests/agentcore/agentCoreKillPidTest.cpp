// Ending processes with QX_KillPid, on real child processes, and the kills
// watched and held back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "quorvexAgentKill.h"
#include "quorvexAgentProcScan.h"
#include "quorvexPlatformIo.h"

namespace {

enum class OnTerm { Die, Ignore };

// A child process that waits to be signalled; it is ready (its SIGTERM
// disposition in place) once the constructor returns.
class Child {
  public:
    explicit Child(OnTerm behaviour)
    {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        pid_ = fork();
        if (pid_ == 0) {
            if (behaviour == OnTerm::Ignore) {
                (void)signal(SIGTERM, SIG_IGN);
            }
            (void)!write(ready[1], "r", 1);
            for (;;) {
                pause();
            }
        }
        close(ready[1]);
        char byte;
        EXPECT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
    }
    ~Child()
    {
        if (!reaped_) {
            kill(pid_, SIGKILL);
            reap();
        }
    }
    pid_t pid() const
    {
        return pid_;
    }

    // The child's status once it has ended. A child still running after a
    // while is a failure: it is killed so that the test does not hang.
    int reap()
    {
        int status = 0;
        for (int tries = 0; tries < 500; ++tries) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "child " << pid_ << " is still running";
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        reaped_ = true;
        return 0;
    }

  private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

TEST(KillPid, EndsAProcessWithSigterm)
{
    Child child(OnTerm::Die);
    EXPECT_EQ(QX_KillPid(child.pid()), 0);
    int status = child.reap();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST(KillPid, KillsAProcessThatIgnoresSigterm)
{
    Child child(OnTerm::Ignore);
    EXPECT_EQ(QX_KillPid(child.pid()), 0);
    int status = child.reap();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

// A zombie has ended already; only its parent's wait is missing. It counts as
// gone at once, so it is not killed again and its exit status survives.
TEST(KillPid, ZombieCountsAsGone)
{
    pid_t pid = fork();
    if (pid == 0) {
        _exit(7);
    }
    siginfo_t info = {};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0); // dead, not reaped
    EXPECT_EQ(QX_KillPid(pid), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(KillPid, ProcessThatIsGoneGivesMinusThree)
{
    pid_t pid = fork();
    if (pid == 0) {
        _exit(0);
    }
    ASSERT_EQ(waitpid(pid, nullptr, 0), pid);
    EXPECT_EQ(QX_KillPid(pid), -3);
}

// 0 and negative pids would signal whole process groups (the agent's own).
TEST(KillPid, RefusesGroupPids)
{
    for (pid_t pid : {0, -1, -2}) {
        EXPECT_EQ(QX_KillPid(pid), -EINVAL) << "pid " << pid;
    }
}

TEST(KillPid, NotPermittedIsANegativeErrno)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to set up a process of another user";
    }
    Child target(OnTerm::Die); // a process of root
    pid_t killer = fork();
    if (killer == 0) {
        if (setuid(65534) != 0) {
            _exit(100);
        }
        _exit(-QX_KillPid(target.pid()));
    }
    int status = 0;
    ASSERT_EQ(waitpid(killer, &status, 0), killer);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), EPERM);
    EXPECT_EQ(kill(target.pid(), 0), 0) << "target still there";
}

// The recorder sees every call, dry or not; a dry run answers as the kill
// would start and leaves the process running.
struct RecordedKill {
    pid_t pid;
    QX_ERR_T result;
    int dryRun;
    bool operator==(const RecordedKill &other) const
    {
        return pid == other.pid && result == other.result && dryRun == other.dryRun;
    }
};

class KillRecording : public ::testing::Test {
  protected:
    void SetUp() override
    {
        QX_AgentKillSetRecorder(
            [](void *user, pid_t pid, QX_ERR_T result, int dryRun) {
                static_cast<std::vector<RecordedKill> *>(user)->push_back({pid, result, dryRun});
            },
            &recorded_);
    }
    void TearDown() override
    {
        QX_AgentKillSetRecorder(nullptr, nullptr);
        QX_AgentCmdLineSetRecorder(nullptr, nullptr);
        QX_AgentKillSetDryRun(0);
    }
    std::vector<RecordedKill> recorded_;
};

TEST_F(KillRecording, DryRunSignalsNothingAndAnswersAsTheKillWould)
{
    Child alive(OnTerm::Die);
    pid_t gone = fork();
    if (gone == 0) {
        _exit(0);
    }
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);

    QX_AgentKillSetDryRun(1);
    EXPECT_EQ(QX_AgentKillGetDryRun(), 1);
    EXPECT_EQ(QX_KillPid(alive.pid()), 0);
    EXPECT_EQ(QX_KillPid(gone), -QX_ESRCH);
    EXPECT_EQ(QX_KillPid(0), -QX_EINVAL);

    EXPECT_EQ(kill(alive.pid(), 0), 0) << "a dry run ended the process";
    const std::vector<RecordedKill> expected = {{alive.pid(), 0, 1}, {gone, -QX_ESRCH, 1}, {0, -QX_EINVAL, 1}};
    EXPECT_EQ(recorded_, expected);
}

TEST_F(KillRecording, RealKillIsRecordedWithItsResult)
{
    Child child(OnTerm::Die);
    EXPECT_EQ(QX_AgentKillGetDryRun(), 0);
    EXPECT_EQ(QX_KillPid(child.pid()), 0);
    int status = child.reap();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(recorded_, (std::vector<RecordedKill>{{child.pid(), 0, 0}}));

    QX_AgentKillSetRecorder(nullptr, nullptr);
    EXPECT_EQ(QX_KillPid(child.pid()), -QX_ESRCH);
    EXPECT_EQ(recorded_.size(), 1u) << "recorded after the recorder was removed";
}

} // namespace

namespace {

// A scan as a module makes it: each command line read through the file
// service, then the kill of the process it chose. Both recorders together
// tell which command line each kill was decided on.
TEST_F(KillRecording, KillFollowsTheReadOfTheCommandLineItWasDecidedOn)
{
    struct Event {
        pid_t pid;
        std::string commandLine; // empty for a kill
    };
    std::vector<Event> events;
    QX_AgentCmdLineSetRecorder(
        [](void *user, const QX_AGENT_CMDLINE_READ *read) {
            auto *log = static_cast<std::vector<Event> *>(user);
            log->push_back({read->Pid, std::string(read->Bytes, read->Result > 0 ? size_t(read->Result) : 0)});
        },
        &events);
    QX_AgentKillSetRecorder(
        [](void *user, pid_t pid, QX_ERR_T, int) {
            static_cast<std::vector<Event> *>(user)->push_back({pid, ""});
        },
        &events);
    QX_AgentKillSetDryRun(1);

    Child spared(OnTerm::Die);
    Child chosen(OnTerm::Die);
    std::string chosenCmdLine;
    for (pid_t pid : {spared.pid(), chosen.pid()}) {
        std::string path = "/proc/" + std::to_string(pid) + "/cmdline";
        QX_FILE fd = QX_INVALID_FILE;
        ASSERT_EQ(QX_Open(&fd, path.c_str(), O_RDONLY, 0666), 0);
        char buf[128];
        QX_LEN_ERR_T got = QX_Read(fd, buf, sizeof(buf));
        ASSERT_GT(got, 0);
        EXPECT_EQ(QX_Close(fd), 0);
        if (pid == chosen.pid()) {
            chosenCmdLine.assign(buf, static_cast<size_t>(got));
            EXPECT_EQ(QX_KillPid(pid), 0);
        }
    }

    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].pid, spared.pid());
    EXPECT_EQ(events[1].pid, chosen.pid());
    EXPECT_EQ(events[1].commandLine, chosenCmdLine);
    EXPECT_EQ(events[2].pid, chosen.pid());
    EXPECT_TRUE(events[2].commandLine.empty()) << "the kill comes last";
    EXPECT_EQ(kill(chosen.pid(), 0), 0) << "a dry run ended the process";
}

} // namespace
