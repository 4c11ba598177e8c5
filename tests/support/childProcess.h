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
    int stdinFd = kInheritStream; // or a descriptor the child gets as this stream
    int stdoutFd = kInheritStream;
    int stderrFd = kInheritStream;
    // The whole environment; the program's own when not given.
    const std::vector<std::string> *environment = nullptr;
    bool searchPath = false;    // Program looked up on PATH
    bool dieWithParent = false; // SIGKILL when the program ends, even by a crash
    // The child starts with no signal blocked, these at their default action
    // and these ignored (an ignored signal stays ignored across exec).
    std::vector<int> defaultSignals;
    std::vector<int> ignoredSignals;
};

// Starts program with argv (argv[0] is the name it runs under); the child's
// other descriptors are those of the
// program not marked close-on-exec. -1 with errno set (the exec's own error
// when the program could not be run).
pid_t spawnChild(const std::string &program, const std::vector<std::string> &argv, const SpawnOptions &options = {});

// waitpid with EINTR retried.
pid_t waitChild(pid_t pid, int &waitStatus, int options = 0);

// Reaps pid once it ended, waiting at most bound; false while it runs on.
bool waitChildFor(pid_t pid, std::chrono::milliseconds bound, int &waitStatus);

// SIGKILL for a child of the program, and reaps it.
int killAndReapChild(pid_t pid);

// As a shell reports it: the exit code, or 128 + the signal that ended it.
int exitStatusOf(int waitStatus);

// A process id that no process has now: a child's, once it has ended and
// been reaped.
pid_t goneProcessId();

} // namespace qx::test
