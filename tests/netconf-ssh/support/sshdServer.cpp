/*
 * Runs a script that brings up sshd with the simulated router behind it, and learns what happened
 * from files in a temporary folder. Start makes the folder, hands it to the script and reads the
 * port from the script's output; the destructor has the script stop the server, checks its log and
 * deletes the folder. In between, the pid file and the process table show which processes belong
 * to the server, so that sessions can be killed, while the record and state files give the
 * requests received and the router's state.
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

// Compared whole with the name in the process table. Linux keeps at most 15 characters of a
// process name, and these 13 fit.
constexpr char kServerName[] = "qxcomware-sim";
// What a sanitizer prints when it finds a fault in the served router.
constexpr const char *kSanitizerReports[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"};
constexpr auto kGoneWait = std::chrono::seconds(5);
constexpr auto kPollStep = std::chrono::milliseconds(10);
// The fixture script has closed its output: it is about to end.
constexpr auto kProgramExitBound = std::chrono::seconds(30);

// The fixture's logs and records are small; empty when missing.
constexpr size_t kMaxFileSize = 64 << 20;

std::string ReadFile(const std::string &Path)
{
    std::string text;
    // Any failure reads as empty text, so a missing pid file gives pid 0 and a missing record
    // gives no rpcs.
    return qx::posix::readRegularFile(Path, kMaxFileSize, text).ok() ? text : std::string();
}

struct ProcessInfo {
    pid_t Parent = 0;
    char State = '?';
    std::string Name;
};

std::map<pid_t, ProcessInfo> ProcessTable()
{
    std::map<pid_t, ProcessInfo> table;
    (void)qx::posix::forEachProcess([&](pid_t Pid) {
        qx::posix::ProcessStat stat;
        // A process may end between being listed and being read; it is then left out.
        if (qx::posix::readProcessStat(Pid, stat)) {
            table[Pid] = ProcessInfo{stat.parent, stat.state, stat.name};
        }
    });
    return table;
}

// Climbs from parent to parent. A process is not below itself, and a parent of 0 or 1 ends the
// climb before the comparison, so an Ancestor of 0, from a missing pid file, matches nothing. The
// table is not taken in one instant, and the depth limit ends the climb should its links form a
// loop.
bool Below(const std::map<pid_t, ProcessInfo> &Table, pid_t Pid, pid_t Ancestor)
{
    for (int depth = 0; depth < 64; depth++) {
        auto found = Table.find(Pid);
        if (found == Table.end() || found->second.Parent <= 1) {
            return false;
        }
        if (found->second.Parent == Ancestor) {
            return true;
        }
        Pid = found->second.Parent;
    }
    return false;
}

bool Running(pid_t Pid)
{
    auto table = ProcessTable();
    auto found = table.find(Pid);
    // A zombie counts as gone: it has ended and only waits for its parent to collect it.
    return found != table.end() && found->second.State != 'Z';
}

// Orphans of the fixture (sshd, its sessions) come to this process, which
// reaps them, so that no zombie stays behind even under an init that does not.
void AdoptOrphans()
{
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

void ReapOrphans()
{
    // Takes the exit status of any child of this process, so it must not run while RunProgram
    // still waits for its own.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

pid_t SshdPid(const std::string &Dir)
{
    return static_cast<pid_t>(std::atoi(ReadFile(Dir + "/sshd.pid").c_str()));
}

} // namespace

int RunProgram(const std::vector<std::string> &Argv, std::string &Output)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return -1;
    }
    qx::test::SpawnOptions options;
    options.Stdout = pipeFds[1];
    pid_t pid = qx::test::SpawnChild(Argv.at(0), Argv, options);
    // The parent's copy of the write end must be closed before reading, or the read would never
    // reach end of file.
    close(pipeFds[1]);
    Output.clear();
    if (pid >= 0) {
        (void)qx::posix::readAll(pipeFds[0], Output, kMaxFileSize);
    }
    close(pipeFds[0]);
    if (pid < 0) {
        return -1;
    }
    int status = 0;
    // Waiting comes after reading, since a child blocked on a full pipe could not end. The time
    // limit therefore starts only once the output is closed. A child killed here has no exit
    // status, and the result is -1.
    if (!qx::test::WaitChildFor(pid, kProgramExitBound, status)) {
        status = qx::test::KillAndReapChild(pid);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::unique_ptr<SshdServer> SshdServer::Start(const std::vector<std::string> &ServerArgs)
{
    AdoptOrphans();
    char dir[] = "/tmp/qx-sshd-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        ADD_FAILURE() << "cannot make a folder for the SSH server";
        return nullptr;
    }
    // From here on a failed start also runs the destructor, which calls the script's stop and
    // removes the folder.
    std::unique_ptr<SshdServer> server(new SshdServer());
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
                                     server->RecordFile()};
    argv.insert(argv.end(), ServerArgs.begin(), ServerArgs.end());
    std::string output;
    int status = RunProgram(argv, output);
    // Output that does not start with a number gives 0, which the range check below rejects.
    int port = std::atoi(output.c_str());
    if (status != 0 || port <= 0 || port > 65535) {
        ADD_FAILURE() << "sshd-fixture.sh start failed (status " << status << "): " << output;
        return nullptr;
    }
    server->port_ = static_cast<uint16_t>(port);
    // Kept as members because Settings() hands out pointers to their text, which a temporary
    // string would not keep alive.
    server->identityFile_ = server->IdentityFile();
    server->knownHostsFile_ = server->KnownHostsFile();
    return server;
}

SshdServer::~SshdServer()
{
    std::string output;
    // Stopping comes first so that the log is complete when it is searched, and the folder goes
    // last because the log lies in it.
    EXPECT_EQ(RunProgram({QX_TEST_SSHD_FIXTURE, "stop", dir_}, output), 0) << output;
    ReapOrphans();
    std::string serverLog = ReadFile(dir_ + "/server.log");
    for (const char *report : kSanitizerReports) {
        EXPECT_EQ(serverLog.find(report), std::string::npos) << "served router:\n" << serverLog;
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::string SshdServer::IdentityFile() const
{
    return dir_ + "/client_key";
}

std::string SshdServer::KnownHostsFile() const
{
    return dir_ + "/known_hosts";
}

std::string SshdServer::RecordFile() const
{
    return dir_ + "/received.rpcs";
}

std::string SshdServer::StateFile() const
{
    return dir_ + "/router.json";
}

QX_NETCONF_SSH_SETTINGS SshdServer::Settings() const
{
    QX_NETCONF_SSH_SETTINGS settings;
    QX_NetconfSshSettingsInit(&settings);
    settings.Host = host_.c_str();
    settings.Port = port_;
    settings.IdentityFile = identityFile_.c_str();
    settings.KnownHostsFile = knownHostsFile_.c_str();
    return settings;
}

std::string SshdServer::ServedStateJson() const
{
    qx::sim::BootOptions boot;
    std::string error;
    EXPECT_TRUE(qx::sim::parseBootText(kServedBoot, boot, error)) << error;
    // The saved state is loaded into a router booted the same way and written out again, so the
    // text can be compared directly with stateJson() of a router in process.
    qx::sim::Router router(boot);
    if (std::filesystem::exists(StateFile())) {
        EXPECT_TRUE(router.loadState(StateFile(), error)) << error;
    }
    return router.stateJson();
}

void SshdServer::ResetRouter() const
{
    std::error_code ignored;
    std::filesystem::remove(StateFile(), ignored);
}

std::vector<pid_t> SshdServer::SessionServers() const
{
    pid_t sshd = SshdPid(dir_);
    std::vector<pid_t> servers;
    auto table = ProcessTable();
    for (const auto &[pid, info] : table) {
        if (info.Name == kServerName && info.State != 'Z' && Below(table, pid, sshd)) {
            servers.push_back(pid);
        }
    }
    return servers;
}

void SshdServer::KillSessionServers() const
{
    KillAndWait(SessionServers());
}

void SshdServer::DropConnections() const
{
    pid_t sshd = SshdPid(dir_);
    std::vector<pid_t> connections;
    // All pids are collected before the first kill, because a killed parent's children get a new
    // parent and would no longer be found below sshd. The listening sshd itself is not among them,
    // so new connections remain possible.
    auto table = ProcessTable();
    for (const auto &[pid, info] : table) {
        if (info.State != 'Z' && Below(table, pid, sshd)) {
            connections.push_back(pid);
        }
    }
    KillAndWait(connections);
}

void SshdServer::KillAndWait(const std::vector<pid_t> &Pids) const
{
    for (pid_t pid : Pids) {
        kill(pid, SIGKILL);
    }
    // One deadline covers the whole list, not each process.
    auto deadline = std::chrono::steady_clock::now() + kGoneWait;
    for (pid_t pid : Pids) {
        while (Running(pid) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(kPollStep);
        }
        EXPECT_FALSE(Running(pid)) << "process " << pid << " still runs";
    }
}

std::vector<std::string> SshdServer::ReceivedRpcs() const
{
    std::vector<std::string> rpcs;
    std::string record = ReadFile(RecordFile());
    size_t start = 0;
    // Each rpc ends with a zero byte, and whatever follows the last one is dropped as incomplete.
    // For a, zero, b, zero, c, start moves from 0 to 2 to 4 and the result is a and b.
    for (size_t end = record.find('\0'); end != std::string::npos; end = record.find('\0', start)) {
        rpcs.push_back(record.substr(start, end - start));
        start = end + 1;
    }
    return rpcs;
}

} // namespace qx::agent::test
