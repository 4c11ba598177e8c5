// A crowd of sleeping processes that fills the process table for a scan, and
// that is always ended: the processes are a process group of their own, each
// dies with the process that made it (PR_SET_PDEATHSIG), and the group is
// killed and reaped when the SleeperGroup goes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace qx::bench {

class SleeperGroup {
  public:
    SleeperGroup() = default;
    SleeperGroup(const SleeperGroup &) = delete;
    SleeperGroup &operator=(const SleeperGroup &) = delete;
    ~SleeperGroup();

    // Starts count sleepers and returns once all of them are running; false
    // with error set when they could not be started (none is left then).
    bool start(size_t count, std::string &error);
    // Kills the whole group and reaps it. Safe to call more than once.
    void stop();

  private:
    pid_t leader_ = -1; // the group's leader, our child; its pid is the group id
};

// How many more processes this user may start (ulimit -u against the
// processes in the table now), or SIZE_MAX when the limit does not apply.
size_t processHeadroom();

} // namespace qx::bench
