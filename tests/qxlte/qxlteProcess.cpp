#include "qxlteProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "childProcess.h"

#include "qxPosix/AtomicReplace.h"
#include "qxPosix/Io.h"
#include "qxPosix/RegularFile.h"

namespace qx::cli::test {
namespace {

// Variables a run inherits; everything else is left out so that a user's
// settings (NO_COLOR, XDG_STATE_HOME, QXLTE_STATE_DIR) cannot change a test.
constexpr const char *kInherited[] = {"PATH", "HOME", "LANG", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};

void setCloexecPipe(int fds[2])
{
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
}

pid_t spawnQxlte(const std::vector<std::string> &args, const std::vector<std::string> &env,
                 qx::test::SpawnOptions options)
{
    std::vector<std::string> argv = {QXLTE_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    options.environment = &env;
    pid_t pid = qx::test::spawnChild(QXLTE_BINARY, argv, options);
    if (pid < 0) {
        throw std::runtime_error(std::string("cannot start qxlte: ") + std::strerror(errno));
    }
    return pid;
}

constexpr const char *kSanitizerReports[] = {"Sanitizer", "runtime error:"};

// A run that has closed its output ends at once; the bound only keeps a
// broken one from hanging the suite.
constexpr auto kExitBound = std::chrono::seconds(60);

int reap(pid_t pid)
{
    int waitStatus = 0;
    if (!qx::test::waitChildFor(pid, kExitBound, waitStatus)) {
        ADD_FAILURE() << "qxlte still ran after closing its output; killed";
        waitStatus = qx::test::killAndReapChild(pid);
    }
    return qx::test::exitStatusOf(waitStatus);
}

// No run comes near it; it only keeps a blocked one from hanging the suite.
constexpr auto kRunBound = std::chrono::seconds(300);

// Files a test writes or a run leaves are small.
constexpr size_t kMaxFileSize = 64 << 20;

// One read into Out; false at the end of the stream.
bool readSome(int fd, std::string &out)
{
    char buffer[4096];
    ssize_t got = qx::posix::readSome(fd, buffer, sizeof buffer);
    if (got <= 0) {
        return false;
    }
    out.append(buffer, static_cast<size_t>(got));
    return true;
}

} // namespace

std::string describe(const std::vector<std::string> &args, const Outcome &outcome)
{
    std::string text = "qxlte";
    for (const std::string &arg : args) {
        text += " '" + arg + "'";
    }
    return text + "\nexit status " + std::to_string(outcome.status) + "\n--- stdout\n" + outcome.out + "--- stderr\n" +
           outcome.err;
}

TempDir::TempDir()
{
    char path[] = "/tmp/qxlte-test.XXXXXX";
    if (mkdtemp(path) == nullptr) {
        throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    }
    path_ = path;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::map<std::string, std::string> snapshot(const std::string &dir)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(dir, error)) {
        if (entry.is_regular_file() && entry.path().extension() != ".lock") {
            files[std::filesystem::relative(entry.path(), dir).string()] = readFile(entry.path().string());
        }
    }
    return files;
}

std::string readFile(const std::string &path)
{
    std::string content;
    return qx::posix::readRegularFile(path, kMaxFileSize, content).ok() ? content : std::string();
}

void writeFile(const std::string &path, const std::string &content)
{
    qx::posix::Status status = qx::posix::replaceFile(path, content, 0644);
    if (!status.ok()) {
        ADD_FAILURE() << status.message;
    }
}

Qxlte::Qxlte() = default;

std::string Qxlte::interfaceFile(const std::string &encodedName) const
{
    return stateDir() + "/interfaces/" + encodedName + ".json";
}

std::vector<std::string> Qxlte::environment(const std::map<std::string, std::string> &extraEnv) const
{
    std::vector<std::string> env;
    for (const char *name : kInherited) {
        if (const char *value = std::getenv(name)) {
            env.push_back(std::string(name) + "=" + value);
        }
    }
    // A test may set it otherwise, or empty, to reach the per-user default.
    if (extraEnv.count("QXLTE_STATE_DIR") == 0) {
        env.push_back("QXLTE_STATE_DIR=" + stateDir());
    }
    for (const auto &[name, value] : extraEnv) {
        env.push_back(name + "=");
        env.back() += value;
    }
    return env;
}

Outcome Qxlte::run(const std::vector<std::string> &args, const std::string &input,
                   const std::map<std::string, std::string> &extraEnv) const
{
    int in[2], out[2], err[2];
    setCloexecPipe(in);
    setCloexecPipe(out);
    setCloexecPipe(err);
    std::vector<std::string> env = environment(extraEnv);
    qx::test::SpawnOptions options;
    options.stdinFd = in[0];
    options.stdoutFd = out[1];
    options.stderrFd = err[1];
    pid_t pid = spawnQxlte(args, env, options);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // Input is small (a message); it fits the pipe before the child reads.
    if (int error = qx::posix::writeAll(in[1], input); error != 0) {
        throw std::runtime_error(std::string("write: ") + std::strerror(error));
    }
    close(in[1]);
    Outcome outcome;
    struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string *sinks[2] = {&outcome.out, &outcome.err};
    int open = 2;
    // A run that blocks (on a FIFO, say) keeps its output open: past the
    // bound it is ended and the test fails, instead of holding the suite.
    auto deadline = std::chrono::steady_clock::now() + kRunBound;
    while (open > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ADD_FAILURE() << "qxlte still ran after " << kRunBound.count() << " s; killed";
            (void)kill(pid, SIGKILL);
            break;
        }
        if (poll(fds, 2, static_cast<int>(left.count())) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
                !readSome(fds[i].fd, *sinks[i])) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (struct pollfd &entry : fds) {
        if (entry.fd >= 0) {
            close(entry.fd);
        }
    }
    outcome.status = reap(pid);
    // Under the sanitizer build a report may come with the exit status a
    // test expects anyway (1); its text gives it away.
    for (const char *report : kSanitizerReports) {
        if (outcome.err.find(report) != std::string::npos) {
            ADD_FAILURE() << "sanitizer report from " << describe(args, outcome);
        }
    }
    return outcome;
}

Qxlte::Background Qxlte::start(const std::vector<std::string> &args) const
{
    int out[2];
    setCloexecPipe(out);
    std::vector<std::string> env = environment({});
    Background process;
    qx::test::SpawnOptions options;
    options.stdinFd = qx::test::kNullStream;
    options.stdoutFd = out[1];
    options.stderrFd = qx::test::kNullStream;
    process.pid = spawnQxlte(args, env, options);
    close(out[1]);
    process.outFd = out[0];
    return process;
}

bool Qxlte::waitForOutput(Background &process, const std::string &text)
{
    while (process.out.find(text) == std::string::npos) {
        if (!readSome(process.outFd, process.out)) {
            return false;
        }
    }
    return true;
}

Outcome Qxlte::finish(Background &process)
{
    while (readSome(process.outFd, process.out)) {
    }
    close(process.outFd);
    Outcome outcome;
    outcome.out = process.out;
    outcome.status = reap(process.pid);
    return outcome;
}

} // namespace qx::cli::test
