// Reads and writes on a pipe, cut short by a signal whose handler does not ask
// for SA_RESTART: the plain call fails with EINTR, ours carry on.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "qxPosix/Fd.h"
#include "qxPosix/Io.h"
#include "qxPosix/Proc.h"

namespace qx::posix::test {
namespace {

// One deadline made from this bounds both polling loops of a single interruptWhenBlocked call.
constexpr auto kBlockedWait = std::chrono::seconds(20);

// Atomic because the handler runs on the signalled thread while the test thread polls it. It is
// never reset, so a waiter compares it with an earlier reading, not with zero.
std::atomic<int> g_handled{0};

void countSignal(int)
{
    // The handler may cut into the thread at any point, so it does nothing that could take a lock
    // or allocate.
    g_handled.fetch_add(1);
}

// SIGUSR1 interrupts system calls for the fixture's lifetime.
class InterruptingSignal : public ::testing::Test {
  protected:
    void SetUp() override
    {
        struct sigaction action {};
        action.sa_handler = countSignal;
        sigemptyset(&action.sa_mask);
        // With the flag set, the kernel would resume a blocked read() by itself and EINTR would
        // never show.
        action.sa_flags = 0; // no SA_RESTART
        ASSERT_EQ(sigaction(SIGUSR1, &action, &previous_), 0);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        readEnd_.reset(fds[0]);
        writeEnd_.reset(fds[1]);
    }
    void TearDown() override
    {
        sigaction(SIGUSR1, &previous_, nullptr);
    }

    // Waits (bounded) until thread Tid sleeps in the kernel, then signals it
    // and waits until the handler ran.
    static void interruptWhenBlocked(pid_t tid, pthread_t thread)
    {
        auto deadline = std::chrono::steady_clock::now() + kBlockedWait;
        qx::posix::ProcessStat stat;
        // A signal that lands before the thread has entered its system call runs the handler but
        // interrupts nothing, so this waits for 'S', interruptible sleep. Linux answers for a
        // thread id under /proc as it does for a process id.
        while (!(qx::posix::readProcessStat(tid, stat) && stat.state == 'S')) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the thread never blocked";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Read before the signal is sent: if the handler ran first, the loop below would wait for
        // a second run that never comes.
        int before = g_handled.load();
        ASSERT_EQ(pthread_kill(thread, SIGUSR1), 0);
        while (g_handled.load() == before) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the signal was never handled";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    qx::posix::Fd readEnd_;
    qx::posix::Fd writeEnd_;
    struct sigaction previous_ {};
};

pid_t threadId()
{
    // The kernel's id, which /proc goes by; a pthread_t would not serve there.
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// Runs Body on a thread that reports its thread id first.
template <typename Body> std::thread startReporting(std::atomic<pid_t> &tid, Body body)
{
    // Body is copied into the thread but tid is held by reference, so the caller has to keep tid,
    // and whatever Body refers to, alive until the join.
    return std::thread([&tid, body] {
        tid.store(threadId());
        body();
    });
}

pid_t waitForId(const std::atomic<pid_t> &tid)
{
    // Zero means "not reported yet", which is why callers start tid at 0; no thread has that id.
    while (tid.load() == 0) {
        std::this_thread::yield();
    }
    return tid.load();
}

TEST_F(InterruptingSignal, CutsAPlainReadShort)
{
    std::atomic<pid_t> tid{0};
    ssize_t got = 0;
    int error = 0;
    char byte = 0;
    std::thread reader = startReporting(tid, [&] {
        got = read(readEnd_.get(), &byte, 1);
        // errno belongs to the thread, so it is copied here, on the reader, before anything else
        // can change it.
        error = errno;
    });
    interruptWhenBlocked(waitForId(tid), reader.native_handle());
    reader.join();
    EXPECT_EQ(got, -1);
    EXPECT_EQ(error, EINTR);
}

TEST_F(InterruptingSignal, ReadAllAndReadSomeCarryOn)
{
    std::atomic<pid_t> tid{0};
    std::string text;
    int error = -1;
    char first = 0;
    ssize_t firstGot = 0;
    std::thread reader = startReporting(tid, [&] {
        firstGot = qx::posix::readSome(readEnd_.get(), &first, 1);
        error = qx::posix::readAll(readEnd_.get(), text, 1024);
    });
    pid_t id = waitForId(tid);
    interruptWhenBlocked(id, reader.native_handle());
    ASSERT_EQ(write(writeEnd_.get(), "a", 1), 1);
    interruptWhenBlocked(id, reader.native_handle());
    ASSERT_EQ(write(writeEnd_.get(), "bc", 2), 2);
    // readAll goes on until end of file, which comes once the last write end is closed. Joining
    // before this reset would wait forever.
    writeEnd_.reset();
    reader.join();
    EXPECT_EQ(firstGot, 1);
    EXPECT_EQ(first, 'a');
    EXPECT_EQ(error, 0);
    EXPECT_EQ(text, "bc");
}

TEST_F(InterruptingSignal, WriteAllDeliversEveryByteThroughShortWrites)
{
    // Many times a pipe's capacity: the writer blocks on a full pipe, and a
    // signal then ends that write() short.
    std::string payload(4 << 20, '\0');
    // The i / 4096 term shifts the pattern by one per 4096 bytes, so a lost or repeated block
    // shows: payload[0] is 0, while payload[4096] is 28672 + 1, which is 1 as a byte.
    for (size_t i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<char>(i * 7 + i / 4096);
    }
    std::atomic<pid_t> tid{0};
    int error = -1;
    std::thread writer = startReporting(tid, [&] {
        error = qx::posix::writeAll(writeEnd_.get(), payload);
        writeEnd_.reset();
    });
    // Nothing reads until the signal has been handled, so the writer is bound to fill the pipe and
    // sleep there.
    interruptWhenBlocked(waitForId(tid), writer.native_handle());
    std::string received;
    // The limit equals the payload size: exactly that many bytes must still pass without EFBIG.
    EXPECT_EQ(qx::posix::readAll(readEnd_.get(), received, payload.size()), 0);
    writer.join();
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(received == payload) << "received " << received.size() << " of " << payload.size() << " bytes";
}

TEST(ReadAll, StopsAtTheLimitWithEfbig)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    qx::posix::Fd readEnd(fds[0]);
    qx::posix::Fd writeEnd(fds[1]);
    ASSERT_EQ(qx::posix::writeAll(writeEnd.get(), "0123456789"), 0);
    writeEnd.reset();
    std::string text = "kept:";
    // The limit counts the bytes added, not the length of text: "kept:" stays and four of the ten
    // digits follow it.
    EXPECT_EQ(qx::posix::readAll(readEnd.get(), text, 4), EFBIG);
    EXPECT_EQ(text, "kept:0123");
}

TEST(WriteAll, ReportsTheErrnoOfAClosedPipe)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    qx::posix::Fd writeEnd(fds[1]);
    close(fds[0]);
    struct sigaction ignore {};
    struct sigaction previous {};
    // By default SIGPIPE would end the whole test program before write() could return EPIPE.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &previous), 0);
    EXPECT_EQ(qx::posix::writeAll(writeEnd.get(), "lost"), EPIPE);
    sigaction(SIGPIPE, &previous, nullptr);
}

TEST(Fd, ClosesWhatItOwnsOnceAndHandsOverOnMove)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[1]);
    {
        qx::posix::Fd owner(fds[0]);
        qx::posix::Fd taken(std::move(owner));
        // The moved-from state is under test.
        EXPECT_FALSE(owner.valid()); // NOLINT(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
        EXPECT_EQ(taken.get(), fds[0]);
        EXPECT_NE(fcntl(fds[0], F_GETFD), -1);
    }
    // F_GETFD merely asks about the descriptor, so EBADF shows that the number was closed when the
    // block ended.
    EXPECT_EQ(fcntl(fds[0], F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

} // namespace
} // namespace qx::posix::test
