// The sleepers' leader forks them and reports on a pipe once all run; every
// sleeper waits in pause() until the group is killed.
#include "sleeperGroup.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "processTable.h"
#include "qxPosix/Io.h"

namespace qx::bench {
namespace {

// How long the killed group may take to be gone.
constexpr int kReapWaitMs = 10000;

// Dies with the parent; if the parent has gone already, now.
void dieWithParent(pid_t parent)
{
    (void)prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) {
        _exit(1);
    }
}

[[noreturn]] void sleepForever()
{
    for (;;) {
        pause();
    }
}

// Runs in the leader: forks count sleepers, writes how many started, sleeps.
[[noreturn]] void leadSleepers(size_t count, int readyFd)
{
    pid_t self = getpid();
    uint64_t started = 0;
    for (; started < count; ++started) {
        pid_t child = fork();
        if (child < 0) {
            break;
        }
        if (child == 0) {
            close(readyFd);
            dieWithParent(self);
            sleepForever();
        }
    }
    (void)qx::posix::writeAll(readyFd, std::string_view(reinterpret_cast<const char *>(&started), sizeof(started)));
    close(readyFd);
    // The sleepers are reaped when they are killed with the group.
    sleepForever();
}

} // namespace

SleeperGroup::~SleeperGroup()
{
    stop();
}

bool SleeperGroup::start(size_t count, std::string &error)
{
    // Orphaned sleepers come to this process, so that it can reap them.
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        error = std::string("PR_SET_CHILD_SUBREAPER: ") + strerror(errno);
        return false;
    }
    int ready[2];
    if (pipe(ready) != 0) {
        error = std::string("pipe: ") + strerror(errno);
        return false;
    }
    pid_t parent = getpid();
    pid_t leader = fork();
    if (leader < 0) {
        error = std::string("fork: ") + strerror(errno);
        close(ready[0]);
        close(ready[1]);
        return false;
    }
    if (leader == 0) {
        close(ready[0]);
        (void)setpgid(0, 0);
        dieWithParent(parent);
        leadSleepers(count, ready[1]);
    }
    (void)setpgid(leader, leader); // whichever of the two runs first
    leader_ = leader;
    close(ready[1]);

    uint64_t started = 0;
    ssize_t got = qx::posix::readSome(ready[0], &started, sizeof(started));
    close(ready[0]);
    if (got != static_cast<ssize_t>(sizeof(started)) || started != count) {
        error = "only " + std::to_string(got == sizeof(started) ? started : 0) + " of " + std::to_string(count) +
                " sleepers started";
        stop();
        return false;
    }
    return true;
}

void SleeperGroup::stop()
{
    if (leader_ <= 0) {
        return;
    }
    pid_t group = leader_;
    leader_ = -1;
    (void)kill(-group, SIGKILL);
    // The sleepers were handed to this process when their leader died (it is
    // their subreaper); reap until the group is gone.
    for (int waited = 0; waited < kReapWaitMs; ++waited) {
        pid_t reaped;
        while ((reaped = waitpid(-1, nullptr, WNOHANG)) > 0) {
        }
        if ((reaped < 0 && errno == ECHILD) || kill(-group, 0) != 0) {
            break;
        }
        usleep(1000);
    }
}

size_t processHeadroom()
{
    struct rlimit limit {};
    // The kernel does not hold root to the limit.
    if (getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || getuid() == 0) {
        return SIZE_MAX;
    }
    // Every process in the table counted as the user's: on the safe side.
    size_t inTable = countProcesses();
    return limit.rlim_cur > inTable ? static_cast<size_t>(limit.rlim_cur) - inTable : 0;
}

} // namespace qx::bench
