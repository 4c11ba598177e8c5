// Output that could not be written: standard output on /dev/full (every write
// fails with ENOSPC) is a failure with "write error" on standard error, never
// a success with the text lost.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "childProcess.h"
#include "qxlteProcess.h"

#include "qxPosix/Io.h"

namespace qx::cli::test {
namespace {

constexpr const char *kInherited[] = {"PATH", "HOME", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};
constexpr auto kRunBound = std::chrono::seconds(60);
constexpr char kFullDevice[] = "/dev/full";

// Runs qxlte with standard output on /dev/full; standard error is read.
Outcome runToFullDevice(const std::vector<std::string> &args, const std::string &stateDir)
{
    std::vector<std::string> env = {"QXLTE_STATE_DIR=" + stateDir};
    for (const char *name : kInherited) {
        if (const char *value = std::getenv(name)) {
            env.push_back(std::string(name) + "=" + value);
        }
    }
    int full = open(kFullDevice, O_WRONLY | O_CLOEXEC);
    int err[2];
    if (full < 0 || pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << kFullDevice << ": " << std::strerror(errno);
        return {};
    }
    std::vector<std::string> argv = {QXLTE_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    qx::test::SpawnOptions options;
    options.stdinFd = qx::test::kNullStream;
    options.stdoutFd = full;
    options.stderrFd = err[1];
    options.environment = &env;
    pid_t pid = qx::test::spawnChild(QXLTE_BINARY, argv, options);
    close(full);
    close(err[1]);
    Outcome outcome;
    if (pid < 0) {
        ADD_FAILURE() << "cannot start qxlte: " << std::strerror(errno);
        close(err[0]);
        return outcome;
    }
    char buffer[4096];
    ssize_t got = 0;
    while ((got = qx::posix::readSome(err[0], buffer, sizeof buffer)) > 0) {
        outcome.err.append(buffer, static_cast<size_t>(got));
    }
    close(err[0]);
    int waitStatus = 0;
    if (!qx::test::waitChildFor(pid, kRunBound, waitStatus)) {
        ADD_FAILURE() << "qxlte still ran after closing its standard error; killed";
        waitStatus = qx::test::killAndReapChild(pid);
    }
    outcome.status = qx::test::exitStatusOf(waitStatus);
    return outcome;
}

TEST(QxlteWriteError, OutputToAFullDeviceFailsWithWriteError)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--help"}, {"--version"}, {"requests"}, {"show", "--json"}, {"--bash-completion"},
    };
    TempDir state;
    for (const auto &args : cases) {
        Outcome outcome = runToFullDevice(args, state.path());
        EXPECT_EQ(outcome.status, 1) << describe(args, outcome);
        // The command's own log lines may come first; the error comes last.
        std::string line = std::string("qxlte: write error: ") + std::strerror(ENOSPC) + "\n";
        EXPECT_TRUE(outcome.err.size() >= line.size() &&
                    outcome.err.compare(outcome.err.size() - line.size(), line.size(), line) == 0)
            << describe(args, outcome);
    }
}

// A usage error says more than the lost output: its status stays 2.
TEST(QxlteWriteError, UsageErrorKeepsItsStatus)
{
    TempDir state;
    Outcome outcome = runToFullDevice({"--no-such-option"}, state.path());
    EXPECT_EQ(outcome.status, 2) << describe({"--no-such-option"}, outcome);
    EXPECT_EQ(outcome.err.find("write error"), std::string::npos) << outcome.err;
}

} // namespace
} // namespace qx::cli::test
