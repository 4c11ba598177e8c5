/*
 * Gives each test a newly booted simulated router behind the Comware channel, and catches what the
 * module logs. SetUp installs the log sink and the lsusb stub before it boots the router; TearDown
 * closes the channel, then restores PATH and logging. The sink appends to a shared list under a
 * mutex, and TakeStatements empties that list and parses it. PATH, the sink and the list belong to
 * the whole process, so two fixtures must not be active at once.
 */
#include "simulatedRouterFixture.h"
#include "lteConfRecord.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "qxPosix/AtomicReplace.h"
#include "quorvexAgentCore.h"
#include "qxComwareSim/Channel.h"
#include "quorvexComwareChannel.h"

namespace qx::lte::test {
namespace {

constexpr uint32_t kLteLogModule = 62;
constexpr char kNoTm22Lsusb[] = "Bus 001 Device 001: ID 1d6b:0002 Linux Foundation 2.0 root hub\n";

struct CapturedLine {
    uint32_t Level;
    std::string Line;
};

// Held for every access to g_lines, by the sink as well as by the fixture.
std::mutex g_linesMutex;
std::vector<CapturedLine> g_lines;

void CaptureLine(void *, const char *, uint32_t Level, const char *Line)
{
    std::lock_guard<std::mutex> lock(g_linesMutex);
    // The text is copied into a std::string, so the entry does not depend on the caller's buffer
    // after the return.
    g_lines.push_back({Level, Line});
}

void WriteFile(const std::string &Path, const std::string &Text)
{
    qx::posix::Status status = qx::posix::replaceFile(Path, Text, 0644);
    ASSERT_TRUE(status.ok()) << status.message;
}

} // namespace

qx::sim::EditOp SimEditOp(QX_COMWARE_NETCONF_EDIT_OPT_E Edit)
{
    switch (Edit) {
    case QX_NETCONF_EDIT_MERGE: return qx::sim::EditOp::Merge;
    case QX_NETCONF_EDIT_REPLACE: return qx::sim::EditOp::Replace;
    case QX_NETCONF_EDIT_CREATE: return qx::sim::EditOp::Create;
    case QX_NETCONF_EDIT_DELETE: return qx::sim::EditOp::Delete;
    case QX_NETCONF_EDIT_REMOVE: return qx::sim::EditOp::Remove;
    default: return qx::sim::EditOp::None;
    }
}

void SimulatedRouter::SetUp()
{
    {
        // The lock ends with this block: a line logged during the steps below makes the sink take
        // the same mutex, which is not recursive. Clearing drops lines left by an earlier test.
        std::lock_guard<std::mutex> lock(g_linesMutex);
        g_lines.clear();
    }
    ASSERT_EQ(QX_AgentLogUseCallback(CaptureLine, nullptr), 0);
    ASSERT_EQ(QX_AgentLogSetThreshold(kLteLogModule, 0), 0);

    std::string dir = testing::TempDir() + "qx-lsusb-XXXXXX";
    // mkdtemp writes the final name over the X characters in place, so StubDir is set only
    // afterwards.
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    StubDir = dir;
    // The script reads the output file on each run, so ScriptLsusb can change the answer in
    // mid-test without touching the script.
    WriteFile(StubDir + "/lsusb", "#!/bin/sh\nexec cat \"" + StubDir + "/output\"\n");
    // WriteFile creates files with mode 0644, and the stub must be executable to be found on PATH.
    ASSERT_EQ(chmod((StubDir + "/lsusb").c_str(), 0755), 0);
    ScriptLsusb(kNoTm22Lsusb);
    const char *path = getenv("PATH");
    // Copied before setenv, which may invalidate the pointer from getenv. The stub directory goes
    // in front so that it wins over an installed lsusb.
    SavedPath = path != nullptr ? path : "/usr/bin:/bin";
    ASSERT_EQ(setenv("PATH", (StubDir + ":" + SavedPath).c_str(), 1), 0);

    BootRouter();
}

void SimulatedRouter::TearDown()
{
    QX_ComwareChannelClose();
    Router.reset();
    setenv("PATH", SavedPath.c_str(), 1);
    // rmdir removes only an empty directory, so both files go first.
    unlink((StubDir + "/lsusb").c_str());
    unlink((StubDir + "/output").c_str());
    rmdir(StubDir.c_str());
    QX_AgentLogSetThreshold(QX_AGENT_LOG_ALL_MODULES, QX_AGENT_LOG_THRESHOLD_DEFAULT);
    QX_AgentLogUseStderr();
}

void SimulatedRouter::BootRouter(const char *BootText)
{
    char error[256] = "";
    ASSERT_EQ(QX_ComwareChannelUseSimulator(nullptr, BootText, nullptr, error, sizeof(error)), 0) << error;
    // Fetched again after each boot, so that the tests read the router the channel now leads to.
    Router = qx::sim::channelRouter();
    ASSERT_NE(Router, nullptr);
}

void SimulatedRouter::SetFaults(const char *FaultText)
{
    char error[256] = "";
    ASSERT_EQ(QX_ComwareChannelSetSimFaults(FaultText, error, sizeof(error)), 0) << error;
}

void SimulatedRouter::ScriptLsusb(const std::string &Output)
{
    WriteFile(StubDir + "/output", Output);
}

QX_ERR_T SimulatedRouter::Activate(BOOL Enable)
{
    const QXCTRL_LTE_CONF conf = qx::test::SinglePdnRecord(Enable, "internet");
    return QXCtrl_LteEnableIpv4(kChannelIfName, &conf);
}

void SimulatedRouter::RunMonitorCallback()
{
    QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
}

void SimulatedRouter::InitializeService()
{
    // The activation comes first because it switches the service on; without that the callback
    // would initialize the router but not start the service. The statements of both are dropped,
    // so a test sees only its own.
    ASSERT_EQ(Activate(TRUE), 0);
    RunMonitorCallback();
    (void)TakeStatements();
}

std::vector<Statement> SimulatedRouter::TakeStatements()
{
    std::vector<CapturedLine> lines;
    {
        std::lock_guard<std::mutex> lock(g_linesMutex);
        // Swapping keeps the lock short and leaves the list empty, so the next call returns only
        // later lines.
        lines.swap(g_lines);
    }
    std::vector<Statement> statements;
    for (const CapturedLine &line : lines) {
        Statement statement;
        if (!ParseStatement(line.Level, line.Line, &statement)) {
            // An unparsable line fails the test, yet the remaining lines are still returned.
            ADD_FAILURE() << "log line without the statement prefix: " << line.Line;
            continue;
        }
        if (!IsFlexLogDump(statement)) {
            statements.push_back(statement);
        }
    }
    return statements;
}

size_t SimulatedRouter::RequestsReceived() const
{
    return Router->requestLog().size();
}

} // namespace qx::lte::test
