// The lock file guard: one holder at a time across open files and processes,
// a bounded wait that names the holder when it gives up, and a lock that goes
// with its holder, however it ends.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "qxPosix/FileLock.h"
#include "scratchDir.h"

namespace qx::posix::test {
namespace {

using qx::posix::FileLock;
using qx::posix::Status;
using std::chrono::milliseconds;

constexpr mode_t kMode = 0600;

TEST(FileLock, OneHolderAtATimeAndTheGiverUpNamesIt)
{
    ScratchDir dir;
    const std::string path = dir / "state.lock";
    FileLock first;
    ASSERT_TRUE(FileLock::acquire(path, kMode, milliseconds(0), first).ok());
    ASSERT_TRUE(first.recordHolder().ok());

    // flock belongs to the open file: a second open conflicts even in the same process.
    FileLock second;
    Status refused = FileLock::acquire(path, kMode, milliseconds(30), second);
    EXPECT_EQ(refused.error, EWOULDBLOCK);
    EXPECT_EQ(refused.message.rfind(path + ": " + qx::posix::kHeldStep + ": ", 0), 0u) << refused.message;
    EXPECT_FALSE(second.held());
    EXPECT_EQ(FileLock::holderOf(path), getpid());

    first.release();
    EXPECT_EQ(FileLock::holderOf(path), 0) << "a released lock still names its holder";
    EXPECT_TRUE(FileLock::acquire(path, kMode, milliseconds(0), second).ok());
    struct stat info = {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, kMode);
}

// /proc/locks, by the file's device and inode, for a holder that wrote no pid.
TEST(FileLock, TheLockTableNamesAHolderThatRecordsNothing)
{
    ScratchDir dir;
    const std::string path = dir / "state.lock";
    const std::string other = dir / "other.lock";
    FileLock lock;
    FileLock otherLock;
    ASSERT_TRUE(FileLock::acquire(path, kMode, milliseconds(0), lock).ok());
    ASSERT_TRUE(FileLock::acquire(other, kMode, milliseconds(0), otherLock).ok());
    otherLock.release();
    EXPECT_EQ(FileLock::holderOf(path), 0);
    EXPECT_EQ(FileLock::flockHolderOf(path), getpid());
    EXPECT_EQ(FileLock::flockHolderOf(other), 0) << "a file of the same folder without a lock";
    lock.release();
    EXPECT_EQ(FileLock::flockHolderOf(path), 0);
}

TEST(FileLock, AWaiterGetsTheLockOnceTheHolderLetsItGo)
{
    ScratchDir dir;
    const std::string path = dir / "state.lock";
    FileLock holder;
    ASSERT_TRUE(FileLock::acquire(path, kMode, milliseconds(0), holder).ok());
    std::thread letGo([&holder] {
        std::this_thread::sleep_for(milliseconds(50));
        holder.release();
    });
    FileLock waiter;
    Status status = FileLock::acquire(path, kMode, milliseconds(60000), waiter);
    letGo.join();
    EXPECT_TRUE(status.ok()) << status.message;
    EXPECT_TRUE(waiter.held());
}

// A holder killed outright leaves no lock behind: the kernel drops it with
// the last descriptor.
TEST(FileLock, AKilledHolderFreesTheLock)
{
    ScratchDir dir;
    const std::string path = dir / "state.lock";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        FileLock lock;
        if (!FileLock::acquire(path, kMode, milliseconds(0), lock).ok() || !lock.recordHolder().ok()) {
            _exit(1);
        }
        (void)!write(ready[1], "r", 1);
        for (;;) {
            pause();
        }
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);

    FileLock mine;
    EXPECT_EQ(FileLock::acquire(path, kMode, milliseconds(0), mine).error, EWOULDBLOCK);
    EXPECT_EQ(FileLock::holderOf(path), child);
    kill(child, SIGKILL);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    Status status = FileLock::acquire(path, kMode, milliseconds(0), mine);
    EXPECT_TRUE(status.ok()) << status.message;
}

TEST(FileLock, AMissingDirectoryIsNamed)
{
    ScratchDir dir;
    const std::string path = dir / "gone/state.lock";
    FileLock lock;
    Status status = FileLock::acquire(path, kMode, milliseconds(0), lock);
    EXPECT_EQ(status.error, ENOENT);
    EXPECT_EQ(status.message.rfind(path + ": " + qx::posix::kOpenLockStep + ": ", 0), 0u) << status.message;
    EXPECT_EQ(FileLock::holderOf(path), 0);
}

} // namespace
} // namespace qx::posix::test
