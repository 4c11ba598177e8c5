#include "qxlteProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "qxPosix/AtomicReplace.h"
#include "qxPosix/Io.h"
#include "qxPosix/RegularFile.h"

namespace qxltetest {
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

[[noreturn]] void execQxlte(const std::vector<std::string> &args, const std::vector<std::string> &env)
{
    std::vector<char *> argv;
    std::string program = QXLTE_BINARY;
    argv.push_back(program.data());
    for (const std::string &arg : args) {
        argv.push_back(const_cast<char *>(arg.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (const std::string &entry : env) {
        envp.push_back(const_cast<char *>(entry.c_str()));
    }
    envp.push_back(nullptr);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
}

constexpr const char *kSanitizerReports[] = {"Sanitizer", "runtime error:"};

int statusOf(int waitStatus)
{
    if (WIFEXITED(waitStatus)) {
        return WEXITSTATUS(waitStatus);
    }
    return WIFSIGNALED(waitStatus) ? 128 + WTERMSIG(waitStatus) : -1;
}

int reap(pid_t pid)
{
    int waitStatus = 0;
    while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    return statusOf(waitStatus);
}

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

std::string Describe(const std::vector<std::string> &args, const Outcome &outcome)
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
    m_path = path;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::map<std::string, std::string> Snapshot(const std::string &dir)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(dir, error)) {
        if (entry.is_regular_file() && entry.path().extension() != ".lock") {
            files[std::filesystem::relative(entry.path(), dir).string()] = ReadFile(entry.path().string());
        }
    }
    return files;
}

std::string ReadFile(const std::string &path)
{
    std::string content;
    return qx::posix::readRegularFile(path, kMaxFileSize, content).ok() ? content : std::string();
}

void WriteFile(const std::string &path, const std::string &content)
{
    qx::posix::Status status = qx::posix::replaceFile(path, content, 0644);
    if (!status.ok()) {
        ADD_FAILURE() << status.message;
    }
}

Qxlte::Qxlte() = default;

std::string Qxlte::InterfaceFile(const std::string &encodedName) const
{
    return StateDir() + "/interfaces/" + encodedName + ".json";
}

std::vector<std::string> Qxlte::Environment(const std::map<std::string, std::string> &extraEnv) const
{
    std::vector<std::string> env;
    for (const char *name : kInherited) {
        if (const char *value = std::getenv(name)) {
            env.push_back(std::string(name) + "=" + value);
        }
    }
    env.push_back("QXLTE_STATE_DIR=" + StateDir());
    for (const auto &[name, value] : extraEnv) {
        env.push_back(name + "=" + value);
    }
    return env;
}

Outcome Qxlte::Run(const std::vector<std::string> &args, const std::string &input,
                   const std::map<std::string, std::string> &extraEnv) const
{
    int in[2], out[2], err[2];
    setCloexecPipe(in);
    setCloexecPipe(out);
    setCloexecPipe(err);
    std::vector<std::string> env = Environment(extraEnv);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        execQxlte(args, env);
    }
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
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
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
    outcome.status = reap(pid);
    // Under the sanitizer build a report may come with the exit status a
    // test expects anyway (1); its text gives it away.
    for (const char *report : kSanitizerReports) {
        if (outcome.err.find(report) != std::string::npos) {
            ADD_FAILURE() << "sanitizer report from " << Describe(args, outcome);
        }
    }
    return outcome;
}

Qxlte::Background Qxlte::Start(const std::vector<std::string> &args) const
{
    int out[2];
    setCloexecPipe(out);
    std::vector<std::string> env = Environment({});
    Background process;
    process.pid = fork();
    if (process.pid == 0) {
        int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        execQxlte(args, env);
    }
    close(out[1]);
    process.outFd = out[0];
    return process;
}

bool Qxlte::WaitForOutput(Background &process, const std::string &text)
{
    while (process.out.find(text) == std::string::npos) {
        if (!readSome(process.outFd, process.out)) {
            return false;
        }
    }
    return true;
}

Outcome Qxlte::Finish(Background &process)
{
    while (readSome(process.outFd, process.out)) {
    }
    close(process.outFd);
    Outcome outcome;
    outcome.out = process.out;
    outcome.status = reap(process.pid);
    return outcome;
}

} // namespace qxltetest
