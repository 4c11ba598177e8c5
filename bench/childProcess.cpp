/*
 * Runs a command to completion with its output discarded and times it on the monotonic clock, from
 * just before the spawn until the child is reaped.
 */
#include "childProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

extern char **environ;

namespace qxbench {

uint64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // For example, 2 s and 5 ns give 2000000005.
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ULL + static_cast<uint64_t>(now.tv_nsec);
}

ChildRun RunChild(const std::vector<std::string> &Argv)
{
    ChildRun run;
    std::vector<char *> argv;
    for (const std::string &arg : Argv) {
        argv.push_back(const_cast<char *>(arg.c_str()));
    }
    // The spawn finds the end of the arguments by this null; the entries before it point into
    // Argv's own strings.
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    uint64_t start = MonotonicNs();
    pid_t child = -1;
    int rc = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return run;
    }
    int status = 0;
    // A signal can interrupt the wait; without the retry the time would be taken before the child
    // ended.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run.ElapsedNs = MonotonicNs() - start;
    run.Started = true;
    // Exit codes are 0 to 255, so -1 can only mean the child was ended by a signal.
    run.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace qxbench
