// Served sessions on one state file, each a qxcomware-sim process on pipes:
// the lock of running is seen by every process on the file, is let go when
// its holder ends however it ends, and kill-session ends the holder.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "childProcess.h"
#include "qxPosix/Io.h"
#include "sessionRequests.h"
#include "simTestSupport.h"

namespace qx::sim::test {
namespace {

using namespace std::chrono_literals;

constexpr char kEndOfMessage[] = "]]>]]>";
constexpr char kClientHello[] = "<hello xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'><capabilities>"
                                "<capability>urn:ietf:params:netconf:base:1.0</capability></capabilities></hello>";
// Bounds what next collects while no end mark arrives, so a server that writes without end cannot
// fill the memory.
constexpr size_t kReplyLimit = 1 << 20;
// A reply or an exit takes milliseconds; the bound is for a loaded machine.
constexpr auto kWait = 10s;

// One qxcomware-sim session on the state file, driven rpc by rpc.
class ServedClient {
  public:
    // Starts the server and exchanges hellos, so a finished constructor leaves a session ready for
    // its first rpc. extra is added after the fixed options.
    explicit ServedClient(const std::string &statePath, const std::vector<std::string> &extra = {})
    {
        int in[2], out[2];
        // Close-on-exec matters as soon as a test has two clients: the second server would
        // otherwise inherit the write end of the first one's input, and closing that input here
        // would no longer end the first session.
        EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
        std::vector<std::string> argv = {"qxcomware-sim", "--base10-only", "--state", statePath};
        argv.insert(argv.end(), extra.begin(), extra.end());
        qx::test::SpawnOptions options;
        options.stdinFd = in[0];
        options.stdoutFd = out[1];
        options.stderrFd = qx::test::kNullStream;
        options.dieWithParent = true;
        pid_ = qx::test::spawnChild(QX_TEST_COMWARE_SIM_SERVER, argv, options);
        // Only the child may hold these ends now; otherwise next would not see the end of the
        // output when the server exits.
        close(in[0]);
        close(out[1]);
        in_ = in[1];
        out_ = out[0];
        EXPECT_GT(pid_, 0);
        std::string hello = next();
        // The session-id has to be the process id, because session() returns the pid and the tests
        // use it in kill-session and in the expected lock errors.
        EXPECT_TRUE(holds(hello, "<session-id>" + std::to_string(pid_) + "</session-id>")) << hello;
        EXPECT_TRUE(send(kClientHello));
    }

    // Closing the input is what asks the server to end. A server that does not end within kWait
    // fails the test and is killed, so that no child outlives it. One already reaped by
    // waitForExit is not waited for again.
    ~ServedClient()
    {
        closeInput();
        close(out_);
        int status = 0;
        if (pid_ > 0 && !reaped_ && !qx::test::waitChildFor(pid_, kWait, status)) {
            ADD_FAILURE() << "qxcomware-sim " << pid_ << " did not end";
            qx::test::killAndReapChild(pid_);
        }
    }

    // Owns two descriptors and a child process; a copy would close and reap them twice.
    ServedClient(const ServedClient &) = delete;
    ServedClient &operator=(const ServedClient &) = delete;

    uint32_t session() const
    {
        return static_cast<uint32_t>(pid_);
    }

    // Does not wait for the reply, which suits an rpc that ends the server before it can answer.
    bool send(const std::string &message)
    {
        return qx::posix::writeAll(in_, message + kEndOfMessage) == 0;
    }

    // The next message, empty when none comes within kWait.
    std::string next()
    {
        // One deadline for the whole message, so a server that sends a few bytes at a time cannot
        // stretch the wait.
        const auto giveUp = std::chrono::steady_clock::now() + kWait;
        for (;;) {
            // The buffer is searched before reading, because one read may bring several messages.
            // What follows the first end mark is kept for the next call.
            if (size_t end = buffer_.find(kEndOfMessage); end != std::string::npos) {
                std::string message = buffer_.substr(0, end);
                buffer_.erase(0, end + sizeof kEndOfMessage - 1);
                return message;
            }
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now());
            pollfd ready = {out_, POLLIN, 0};
            char chunk[4096];
            ssize_t count = 0;
            // The order counts: the remaining time is checked before poll, as a negative timeout
            // would wait forever, and the read comes only after poll reports something. A count of
            // 0 is the end of the output.
            if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0 ||
                (count = qx::posix::readSome(out_, chunk, sizeof chunk)) <= 0 || buffer_.size() > kReplyLimit) {
                return "";
            }
            buffer_.append(chunk, static_cast<size_t>(count));
        }
    }

    // Pairs a request with the next message, so it needs every earlier reply to have been read
    // already.
    std::string call(const std::string &rpcText)
    {
        return send(rpcText) ? next() : "";
    }

    void closeInput()
    {
        // Setting the descriptor to -1 lets a test close the input early and the destructor call
        // this again.
        if (in_ >= 0) {
            close(in_);
            in_ = -1;
        }
    }

    // The exit status once it ended within kWait; -1 while it runs on.
    int waitForExit()
    {
        int status = 0;
        if (!qx::test::waitChildFor(pid_, kWait, status)) {
            return -1;
        }
        // The child is gone after a successful wait, so the destructor must not wait for its pid a
        // second time.
        reaped_ = true;
        return qx::test::exitStatusOf(status);
    }

  private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    bool reaped_ = false;
    std::string buffer_;
};

class ServedSessions : public ::testing::Test {
  protected:
    // dir_ must be declared before path_, which is built from it. Clients are locals of the test
    // body, so they end before the directory does.
    ScratchDir dir_;
    const std::string path_ = dir_.file("router.json");
};

TEST_F(ServedSessions, TheHolderAloneEditsRunningInEveryProcessOnTheFile)
{
    // Three parties share the file: two server processes and a router inside the test itself,
    // which must respect the lock just as the processes do.
    ServedClient holder(path_), other(path_);
    Router local;
    std::string error;
    ASSERT_TRUE(local.useStateFile(path_, error)) << error;

    ASSERT_EQ(outcomeOf(holder.call(kLock)), "ok");
    std::string denied = other.call(kLock);
    EXPECT_EQ(outcomeOf(denied), "lock-denied");
    EXPECT_TRUE(
        holds(denied, "<error-info><session-id>" + std::to_string(holder.session()) + "</session-id></error-info>"))
        << denied;
    // Each edit uses a group number of its own, so the rows at the end tell which edits got in: 1,
    // 2 and 3 are refused under the lock, while 4, 5 and 6 are accepted.
    std::string refused = other.call(groupRuleRpc(1));
    EXPECT_EQ(outcomeOf(refused), "in-use");
    EXPECT_TRUE(holds(refused, "running is locked by session " + std::to_string(holder.session()))) << refused;
    EXPECT_EQ(outcomeOf(local.handleRpc(groupRuleRpc(2))), "in-use");
    EXPECT_TRUE(failsWith(local.editConfig(groupRuleRpc(3), EditOp::Merge), ErrorTag::InUse));

    EXPECT_EQ(outcomeOf(holder.call(groupRuleRpc(4))), "ok");
    // An unlock from a session that does not hold the lock must fail; the holder's own unlock
    // still succeeds after it.
    EXPECT_EQ(outcomeOf(other.call(kUnlock)), "operation-failed");
    EXPECT_EQ(outcomeOf(holder.call(kUnlock)), "ok");
    EXPECT_EQ(outcomeOf(other.call(groupRuleRpc(5))), "ok");
    EXPECT_TRUE(succeeds(local.editConfig(groupRuleRpc(6), EditOp::Merge)));
    // Read through the local router, so the edits made by both processes must have reached it
    // through the file.
    EXPECT_EQ(rowsText(local, "DDR/DiaGroupRule/GroupRule"),
              "GroupNumber=4 IpProtocol=1; GroupNumber=5 IpProtocol=1; GroupNumber=6 IpProtocol=1");
}

TEST_F(ServedSessions, ALockIsFreeOnceItsHolderEndsHoweverItEnds)
{
    // One way for the holder to end. end is a plain function pointer, so its lambda cannot capture
    // and gets the holder as an argument.
    struct Ending {
        const char *what;
        std::vector<std::string> options;
        void (*end)(ServedClient &);
    };
    const std::vector<Ending> endings = {
        {"close-session", {}, [](ServedClient &holder) { EXPECT_EQ(outcomeOf(holder.call(kCloseSession)), "ok"); }},
        {"end of input", {}, [](ServedClient &holder) { holder.closeInput(); }},
        // Killed by SIGKILL on its second rpc: nothing of it runs to clean up.
        {"crash", {"--misbehave", "exit-at=2"}, [](ServedClient &holder) { holder.send(kUnlock); }},
    };
    for (const Ending &ending : endings) {
        SCOPED_TRACE(ending.what);
        // The other session is open before the holder ends, so it has to notice the release while
        // running, not just at its start.
        ServedClient holder(path_, ending.options), other(path_);
        ASSERT_EQ(outcomeOf(holder.call(kLock)), "ok");
        ending.end(holder);
        if (std::string(ending.what) != "close-session") { // that one frees it before its ok
            // For the other two endings nothing tells when the lock goes, so the test waits for
            // the process to end before it tries to take the lock.
            EXPECT_NE(holder.waitForExit(), -1);
        }
        EXPECT_EQ(outcomeOf(other.call(kLock)), "ok");
        // All rounds use the same file, so the lock must be given back before the next holder asks
        // for it.
        EXPECT_EQ(outcomeOf(other.call(kUnlock)), "ok");
    }
}

TEST_F(ServedSessions, KillSessionEndsTheHolderAndFreesItsLockAtOnce)
{
    ServedClient holder(path_), killer(path_);
    ASSERT_EQ(outcomeOf(holder.call(kLock)), "ok");
    // A session may not kill itself; it must be refused and stay usable for the requests that
    // follow.
    EXPECT_EQ(outcomeOf(killer.call(killRpc(killer.session()))), "invalid-value");
    EXPECT_EQ(outcomeOf(killer.call(killRpc(holder.session()))), "ok");
    // Asked without waiting for the holder to exit, so the lock has to be free by the time
    // kill-session is answered with ok.
    EXPECT_EQ(outcomeOf(killer.call(kLock)), "ok");
    // The holder's input stays open: it ends of its own, as a killed session does.
    EXPECT_EQ(holder.waitForExit(), 0);
    // The holder has been reaped by now, so its id no longer names a session and is refused.
    EXPECT_EQ(outcomeOf(killer.call(killRpc(holder.session()))), "invalid-value");
}

} // namespace
} // namespace qx::sim::test
