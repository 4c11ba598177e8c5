/*
 * Runs a child to its end and times it by the monotonic clock, which changes to the wall clock do
 * not set back.
 */
#include "timedRun.h"

#include <sys/wait.h>

#include <ctime>

#include "childProcess.h"

namespace qx::bench {

uint64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before multiplying, so the product is 64-bit: 2 s and 5 ns give 2000000005.
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ULL + static_cast<uint64_t>(now.tv_nsec);
}

uint64_t ThreadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ULL + static_cast<uint64_t>(now.tv_nsec);
}

ChildRun RunChild(const std::vector<std::string> &Argv)
{
    ChildRun run;
    qx::test::SpawnOptions options;
    options.Stdout = qx::test::kNullStream;
    options.Stderr = qx::test::kNullStream;
    options.SearchPath = true;

    uint64_t start = MonotonicNs();
    // An empty Argv throws std::out_of_range here, before anything is spawned.
    pid_t child = qx::test::SpawnChild(Argv.at(0), Argv, options);
    if (child < 0) {
        return run;
    }
    int status = 0;
    (void)qx::test::WaitChild(child, status);
    run.ElapsedNs = MonotonicNs() - start;
    run.Started = true;
    // An exit code of 3 gives 3; death by a signal gives -1.
    run.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace qx::bench
