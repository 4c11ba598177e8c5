#include "timedRun.h"

#include <sys/wait.h>

#include <ctime>

#include "childProcess.h"

namespace qx::bench {

uint64_t monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ULL + static_cast<uint64_t>(now.tv_nsec);
}

uint64_t threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ULL + static_cast<uint64_t>(now.tv_nsec);
}

ChildRun runChild(const std::vector<std::string> &argv)
{
    ChildRun run;
    qx::test::SpawnOptions options;
    options.stdoutFd = qx::test::kNullStream;
    options.stderrFd = qx::test::kNullStream;
    options.searchPath = true;

    uint64_t start = monotonicNs();
    pid_t child = qx::test::spawnChild(argv.at(0), argv, options);
    if (child < 0) {
        return run;
    }
    int status = 0;
    (void)qx::test::waitChild(child, status);
    run.elapsedNs = monotonicNs() - start;
    run.started = true;
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace qx::bench
