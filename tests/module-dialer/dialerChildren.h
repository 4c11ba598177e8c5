// Real processes for the dialer shutdown tests: a scratch directory with the
// program names they are started under, and children that never outlive the
// test.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace qx::lte::test {

// The marker that makes a process the dialer.
inline constexpr char kDialerMarker[] = "ECM_DEMO";
// A plain program that waits long enough for any test; started under other
// names through symbolic links.
inline constexpr char kSleepProgram[] = "/bin/sleep";

// A fresh directory under /tmp, removed with everything in it.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    const std::string &path() const
    {
        return path_;
    }
    // <dir>/<name>, a symbolic link to target.
    std::string link(const std::string &name, const std::string &target = kSleepProgram) const;
    // <dir>/<name>, a directory with the given mode.
    std::string makeDir(const std::string &name, unsigned mode) const;

  private:
    std::string path_;
};

// The command line the kernel shows for argv: each argument ended by a NUL.
std::string commandLineBytes(const std::vector<std::string> &argv);
// The command line as the dialer scan logs it: each argument ended by a space.
std::string loggedCommandLine(const std::vector<std::string> &argv);
// Argv of program with one numeric option ("300", the time to sleep, padded
// with zeros) such that the command line is exactly bytes long.
std::vector<std::string> argvOfLength(const std::string &program, size_t bytes);

// Children of the test. Each is killed with SIGKILL when its parent dies and,
// at the latest, when this object goes; every one is reaped.
class Children {
  public:
    Children() = default;
    ~Children();
    Children(const Children &) = delete;
    Children &operator=(const Children &) = delete;

    // Starts program with argv and returns its pid once its command line reads
    // Argv; -1 (and a test failure) when it could not be started. IgnoreTerm
    // starts it with SIGTERM ignored, which the program keeps across exec.
    pid_t start(const std::string &program, const std::vector<std::string> &argv, bool ignoreTerm = false);

    // How the child ended, and reaps it: "SIGTERM", "SIGKILL", "exit <code>",
    // or kStillRunning when it was alive until asked: a child not yet ended
    // gets the probe signal, which counts only when nothing ended it before.
    std::string fate(pid_t pid);

    const std::vector<pid_t> &pids() const
    {
        return pids_;
    }

  private:
    std::vector<pid_t> pids_;
    std::map<pid_t, int> reaped_; // pid -> wait status
};

inline constexpr char kStillRunning[] = "running";

} // namespace qx::lte::test
