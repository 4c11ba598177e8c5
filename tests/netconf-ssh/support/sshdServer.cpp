/*
 * Starts an sshd through the fixture script, then works on it from outside: through the process
 * table and through the files in its temporary folder. start() makes the folder, runs the script
 * and takes the port from its output. The kill methods select descendants of the pid in sshd.pid
 * from a process snapshot and hand them to killAndWait(). The destructor stops the server, reaps
 * orphans, searches the log for sanitizer reports and removes the folder last, since the steps
 * before it need the files.
 */
#include "sshdServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "childProcess.h"
#include "qxPosix/Io.h"
#include "qxPosix/Proc.h"
#include "qxPosix/RegularFile.h"
#include "qxComwareSim/Options.h"
#include "qxComwareSim/Router.h"

namespace qx::agent::test {
namespace {

// Its 13 characters fit in the 15 that Linux keeps of a process name, so an exact comparison
// works.
constexpr char kServerName[] = "qxcomware-sim";
// What a sanitizer prints when it finds a fault in the served router.
constexpr const char *kSanitizerReports[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"};
constexpr auto kGoneWait = std::chrono::seconds(5);
constexpr auto kPollStep = std::chrono::milliseconds(10);
// The fixture script has closed its output: it is about to end.
constexpr auto kProgramExitBound = std::chrono::seconds(30);

// The fixture's logs and records are small; empty when missing.
constexpr size_t kMaxFileSize = 64 << 20;

// A file that cannot be read looks the same as an empty one, so callers get pid 0, no rpcs or a
// log without reports instead of an error.
std::string readFile(const std::string &path)
{
    std::string text;
    return qx::posix::readRegularFile(path, kMaxFileSize, text).ok() ? text : std::string();
}

struct ProcessInfo {
    pid_t parent = 0;
    char state = '?';
    std::string name;
};

std::map<pid_t, ProcessInfo> processTable()
{
    std::map<pid_t, ProcessInfo> table;
    (void)qx::posix::forEachProcess([&](pid_t pid) {
        qx::posix::ProcessStat stat;
        if (qx::posix::readProcessStat(pid, stat)) {
            table[pid] = ProcessInfo{stat.parent, stat.state, stat.name};
        }
    });
    return table;
}

// Climbs the parent links of one snapshot. With sshd 100, its child 120 and a simulator 130 under
// 120, pid 130 climbs to 120, whose parent 100 is the ancestor, so the answer is true. The walk
// ends at parent 1 or 0, and the limit of 64 steps ends it even if links read at different moments
// form a loop.
bool below(const std::map<pid_t, ProcessInfo> &table, pid_t pid, pid_t ancestor)
{
    for (int depth = 0; depth < 64; depth++) {
        auto found = table.find(pid);
        if (found == table.end() || found->second.parent <= 1) {
            return false;
        }
        if (found->second.parent == ancestor) {
            return true;
        }
        pid = found->second.parent;
    }
    return false;
}

// Takes a fresh snapshot on each call. A zombie counts as gone: it has exited and only waits to be
// reaped.
bool running(pid_t pid)
{
    auto table = processTable();
    auto found = table.find(pid);
    return found != table.end() && found->second.state != 'Z';
}

// Orphans of the fixture (sshd, its sessions) come to this process, which
// reaps them, so that no zombie stays behind even under an init that does not.
void adoptOrphans()
{
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

void reapOrphans()
{
    // Takes the status of any child of this process, so code still waiting for a child of its own
    // would lose it. The loop ends on 0 (children left, none finished) and on -1 (no children).
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

// Without a readable pid file this is 0, which below() never matches because its walk stops at
// parents up to 1 first.
pid_t sshdPid(const std::string &dir)
{
    return static_cast<pid_t>(std::atoi(readFile(dir + "/sshd.pid").c_str()));
}

} // namespace

int runProgram(const std::vector<std::string> &argv, std::string &output)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return -1;
    }
    qx::test::SpawnOptions options;
    options.stdoutFd = pipeFds[1];
    pid_t pid = qx::test::spawnChild(argv.at(0), argv, options);
    // Our copy of the write end has to go before reading, or the pipe would never report end of
    // file. Reading comes before waiting, so a child that writes more than the pipe holds does not
    // block.
    close(pipeFds[1]);
    output.clear();
    if (pid >= 0) {
        (void)qx::posix::readAll(pipeFds[0], output, kMaxFileSize);
    }
    close(pipeFds[0]);
    if (pid < 0) {
        return -1;
    }
    int status = 0;
    // A child that outlives the bound is killed, and death by a signal comes out as -1, like a
    // failed spawn.
    if (!qx::test::waitChildFor(pid, kProgramExitBound, status)) {
        status = qx::test::killAndReapChild(pid);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::unique_ptr<SshdServer> SshdServer::start(const std::vector<std::string> &serverArgs)
{
    adoptOrphans();
    char dir[] = "/tmp/qx-sshd-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        ADD_FAILURE() << "cannot make a folder for the SSH server";
        return nullptr;
    }
    std::unique_ptr<SshdServer> server(new SshdServer());
    // Once dir_ is set, the destructor looks after the folder: a failed start below returns null,
    // and destroying the server still runs the stop command and removes the folder.
    server->dir_ = dir;
    const std::string owner = std::to_string(getpid());
    std::vector<std::string> argv = {QX_TEST_SSHD_FIXTURE,
                                     "start",
                                     server->dir_,
                                     "--server",
                                     QX_TEST_COMWARE_SIM_SERVER,
                                     "--owner",
                                     owner,
                                     "--",
                                     "--boot",
                                     kServedBoot,
                                     "--record",
                                     server->recordFile()};
    argv.insert(argv.end(), serverArgs.begin(), serverArgs.end());
    std::string output;
    int status = runProgram(argv, output);
    // atoi stops at the first character that is not a digit, so a newline after the port does no
    // harm, and text without a leading number gives 0, refused below.
    int port = std::atoi(output.c_str());
    if (status != 0 || port <= 0 || port > 65535) {
        ADD_FAILURE() << "sshd-fixture.sh start failed (status " << status << "): " << output;
        return nullptr;
    }
    server->port_ = static_cast<uint16_t>(port);
    // Kept as members because settings() hands out c_str() pointers, which would dangle if taken
    // from the strings these methods return.
    server->identityFile_ = server->identityFile();
    server->knownHostsFile_ = server->knownHostsFile();
    return server;
}

SshdServer::~SshdServer()
{
    std::string output;
    EXPECT_EQ(runProgram({QX_TEST_SSHD_FIXTURE, "stop", dir_}, output), 0) << output;
    reapOrphans();
    // Read only after the stop, because LeakSanitizer reports when a process exits.
    std::string serverLog = readFile(dir_ + "/server.log");
    for (const char *report : kSanitizerReports) {
        EXPECT_EQ(serverLog.find(report), std::string::npos) << "served router:\n" << serverLog;
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::string SshdServer::identityFile() const
{
    return dir_ + "/client_key";
}

std::string SshdServer::knownHostsFile() const
{
    return dir_ + "/known_hosts";
}

std::string SshdServer::recordFile() const
{
    return dir_ + "/received.rpcs";
}

std::string SshdServer::stateFile() const
{
    return dir_ + "/router.json";
}

QX_NETCONF_SSH_SETTINGS SshdServer::settings() const
{
    QX_NETCONF_SSH_SETTINGS settings;
    QX_NetconfSshSettingsInit(&settings);
    settings.Host = host_.c_str();
    settings.Port = port_;
    settings.IdentityFile = identityFile_.c_str();
    settings.KnownHostsFile = knownHostsFile_.c_str();
    return settings;
}

std::string SshdServer::servedStateJson() const
{
    qx::sim::BootOptions boot;
    std::string error;
    EXPECT_TRUE(qx::sim::parseBootText(kServedBoot, boot, error)) << error;
    qx::sim::Router router(boot);
    // Without a state file the router keeps what it booted with, and that is what gets returned.
    if (std::filesystem::exists(stateFile())) {
        EXPECT_TRUE(router.loadState(stateFile(), error)) << error;
    }
    return router.stateJson();
}

void SshdServer::resetRouter() const
{
    std::error_code ignored;
    std::filesystem::remove(stateFile(), ignored);
}

std::vector<pid_t> SshdServer::sessionServers() const
{
    pid_t sshd = sshdPid(dir_);
    std::vector<pid_t> servers;
    auto table = processTable();
    for (const auto &[pid, info] : table) {
        if (info.name == kServerName && info.state != 'Z' && below(table, pid, sshd)) {
            servers.push_back(pid);
        }
    }
    return servers;
}

void SshdServer::killSessionServers() const
{
    killAndWait(sessionServers());
}

void SshdServer::dropConnections() const
{
    pid_t sshd = sshdPid(dir_);
    std::vector<pid_t> connections;
    auto table = processTable();
    for (const auto &[pid, info] : table) {
        // sshd is not below itself, so the listening process is spared and can take new
        // connections.
        if (info.state != 'Z' && below(table, pid, sshd)) {
            connections.push_back(pid);
        }
    }
    killAndWait(connections);
}

void SshdServer::killAndWait(const std::vector<pid_t> &pids) const
{
    // All are signalled before any is waited for, and the one deadline covers the whole list: five
    // seconds together, not for each pid.
    for (pid_t pid : pids) {
        kill(pid, SIGKILL);
    }
    auto deadline = std::chrono::steady_clock::now() + kGoneWait;
    for (pid_t pid : pids) {
        while (running(pid) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(kPollStep);
        }
        EXPECT_FALSE(running(pid)) << "process " << pid << " still runs";
    }
}

std::vector<std::string> SshdServer::receivedRpcs() const
{
    std::vector<std::string> rpcs;
    std::string record = readFile(recordFile());
    size_t start = 0;
    // Each rpc ends with a null byte. A record of "a", null, "b", null, "c" yields "a" and "b";
    // the unterminated "c" is left out as not yet complete.
    for (size_t end = record.find('\0'); end != std::string::npos; end = record.find('\0', start)) {
        rpcs.push_back(record.substr(start, end - start));
        start = end + 1;
    }
    return rpcs;
}

} // namespace qx::agent::test
