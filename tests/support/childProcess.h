// Children of a test or benchmark program: started with their standard
// streams and environment chosen, waited for with EINTR retried and a bound,
// and ended only when they are the program's own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace qx::test {

// For a standard stream of SpawnOptions.
inline constexpr int kInheritStream = -1;
inline constexpr int kNullStream = -2; // /dev/null

struct SpawnOptions {
    int Stdin = kInheritStream; // or a descriptor the child gets as this stream
    int Stdout = kInheritStream;
    int Stderr = kInheritStream;
    // The whole environment; the program's own when not given.
    const std::vector<std::string> *Environment = nullptr;
    bool SearchPath = false;    // Program looked up on PATH
    bool DieWithParent = false; // SIGKILL when the program ends, even by a crash
    // The child starts with no signal blocked, these at their default action
    // and these ignored (an ignored signal stays ignored across exec).
    std::vector<int> DefaultSignals;
    std::vector<int> IgnoredSignals;
};

// Starts Program with Argv (Argv[0] is the name it runs under); the child's
// other descriptors are those of the
// program not marked close-on-exec. -1 with errno set (the exec's own error
// when the program could not be run).
pid_t SpawnChild(const std::string &Program, const std::vector<std::string> &Argv, const SpawnOptions &Options = {});

// waitpid with EINTR retried.
pid_t WaitChild(pid_t Pid, int &WaitStatus, int Options = 0);

// Reaps Pid once it ended, waiting at most Bound; false while it runs on.
bool WaitChildFor(pid_t Pid, std::chrono::milliseconds Bound, int &WaitStatus);

// SIGKILL for a child of the program, and reaps it.
int KillAndReapChild(pid_t Pid);

// As a shell reports it: the exit code, or 128 + the signal that ended it.
int ExitStatusOf(int WaitStatus);

} // namespace qx::test
