// File services: results are 0, a byte count or a negative errno.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "quorvexPlatformIo.h"

namespace {

// Files, a directory and a pipe are passed through QX_Open, QX_Read and QX_Close to check their
// return values against what the system reports. TempFile supplies a file with known contents and
// removes it when the test ends, and kUntouched marks a handle so that a failed open can be seen
// to leave it alone. The interruption test also changes the process's SIGUSR1 handling for its
// duration.
constexpr QX_FILE kUntouched = 12345;

class TempFile {
  public:
    explicit TempFile(const std::string &Contents)
    {
        // mkstemp replaces the X characters in place, so the name must be a writable array and is
        // copied to path_ only afterwards.
        char name[] = "/tmp/qxagentcore-io-XXXXXX";
        int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, Contents.data(), Contents.size()), static_cast<ssize_t>(Contents.size()));
        close(fd);
        path_ = name;
    }
    ~TempFile()
    {
        unlink(path_.c_str());
    }
    const char *Path() const
    {
        return path_.c_str();
    }

  private:
    std::string path_;
};

TEST(FileIo, OpensReadsAndClosesAFileWithCloseOnExec)
{
    TempFile file("1\n");
    QX_FILE fd = QX_INVALID_FILE;
    ASSERT_EQ(QX_Open(&fd, file.Path(), O_RDONLY, 0666), 0);
    ASSERT_GE(fd, 0);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "commands run by the agent must not inherit it";

    char buf[8] = {};
    EXPECT_EQ(QX_Read(fd, buf, 1), 1);
    EXPECT_EQ(buf[0], '1');
    // Only the newline is left of the two bytes, so a request for eight returns 1: a short count
    // is not an error.
    EXPECT_EQ(QX_Read(fd, buf, sizeof(buf)), 1);
    EXPECT_EQ(QX_Read(fd, buf, sizeof(buf)), 0) << "end of file";
    EXPECT_EQ(QX_Close(fd), 0);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "descriptor released";
}

TEST(FileIo, FailuresAreNegativeErrnoAndLeaveTheHandleAlone)
{
    struct OpenCase {
        const char *Path;
        int Flags;
        QX_ERR_T Result;
    };
    const OpenCase cases[] = {
        {"/qx-no-such-dir/cmdline", O_RDONLY, -ENOENT},
        {"/proc/self/cmdline/x", O_RDONLY, -ENOTDIR},
        {"/proc", O_WRONLY, -EISDIR},
        {nullptr, O_RDONLY, -EINVAL},
    };
    for (const OpenCase &c : cases) {
        QX_FILE fd = kUntouched;
        EXPECT_EQ(QX_Open(&fd, c.Path, c.Flags, 0666), c.Result) << (c.Path ? c.Path : "(null)");
        EXPECT_EQ(fd, kUntouched) << "set only on success";
    }
    EXPECT_EQ(QX_Open(nullptr, "/proc/self/cmdline", O_RDONLY, 0666), -EINVAL);
}

TEST(FileIo, ReadAndCloseFailuresAreNegativeErrno)
{
    char buf[8];
    EXPECT_EQ(QX_Read(QX_INVALID_FILE, buf, sizeof(buf)), -EBADF);
    EXPECT_EQ(QX_Close(QX_INVALID_FILE), -EBADF);

    QX_FILE dir = QX_INVALID_FILE;
    // A directory may be opened for reading; it is the read that fails.
    ASSERT_EQ(QX_Open(&dir, "/proc", O_RDONLY, 0666), 0);
    EXPECT_EQ(QX_Read(dir, buf, sizeof(buf)), -EISDIR);
    EXPECT_EQ(QX_Close(dir), 0);
    // Depends on no other thread opening a file in between, since the system could hand out the
    // same number again.
    EXPECT_EQ(QX_Close(dir), -EBADF) << "already closed";
}

void NoteSignal(int) {}

// A read interrupted by a signal (a handler without SA_RESTART) is retried
// rather than reported as -EINTR.
TEST(FileIo, ReadIsRetriedWhenInterrupted)
{
    struct sigaction handler = {};
    struct sigaction previous = {};
    handler.sa_handler = NoteSignal;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = 0;
    // Must be in place before the signal is sent, because SIGUSR1 ends the process by default.
    ASSERT_EQ(sigaction(SIGUSR1, &handler, &previous), 0);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pthread_t reader = pthread_self();
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Aimed at the reading thread, since a signal handled by another thread would not
        // interrupt its read. The first pause gives that thread time to block in the read, and the
        // second keeps the byte back until after the interruption.
        pthread_kill(reader, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(write(fds[1], "x", 1), 1);
    });
    char buf[4];
    EXPECT_EQ(QX_Read(fds[0], buf, sizeof(buf)), 1);
    writer.join();
    close(fds[0]);
    close(fds[1]);
    sigaction(SIGUSR1, &previous, nullptr);
}

} // namespace
