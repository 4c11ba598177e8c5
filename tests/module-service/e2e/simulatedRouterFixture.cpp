/*
 * Runs the module's exported calls against a simulated router and gives tests the two things to
 * judge them by: the router itself and the module's log lines parsed into statements. SetUp
 * installs the log sink, puts a stub lsusb first on PATH and boots the router; TearDown takes
 * these away again. Captured lines are shared through a list at file scope, which the sink fills
 * and takeStatements empties, so each call returns what was logged since the one before.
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
    uint32_t level;
    std::string line;
};

// Keeps an append in the sink apart from the clearing and swapping of the list, should a line be
// logged from another thread.
std::mutex g_linesMutex;
std::vector<CapturedLine> g_lines;

void captureLine(void *, const char *, uint32_t level, const char *line)
{
    std::lock_guard<std::mutex> lock(g_linesMutex);
    g_lines.push_back({level, line});
}

// A fatal assertion returns from this helper alone; the caller carries on with the failure
// recorded.
void writeFile(const std::string &path, const std::string &text)
{
    qx::posix::Status status = qx::posix::replaceFile(path, text, 0644);
    ASSERT_TRUE(status.ok()) << status.message;
}

} // namespace

qx::sim::EditOp simEditOp(QX_COMWARE_NETCONF_EDIT_OPT_E edit)
{
    switch (edit) {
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
        // The list outlives a single test, so lines left by an earlier one are dropped before the
        // sink is installed.
        std::lock_guard<std::mutex> lock(g_linesMutex);
        g_lines.clear();
    }
    ASSERT_EQ(QX_AgentLogUseCallback(captureLine, nullptr), 0);
    ASSERT_EQ(QX_AgentLogSetThreshold(kLteLogModule, 0), 0);

    // mkdtemp overwrites the six X characters in place, which is why it gets a writable string and
    // the member is set afterwards.
    std::string dir = testing::TempDir() + "qx-lsusb-XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    stubDir_ = dir;
    // The script only prints the file beside it, so a test changes the answer by rewriting that
    // file and never touches the script or PATH.
    writeFile(stubDir_ + "/lsusb", "#!/bin/sh\nexec cat \"" + stubDir_ + "/output\"\n");
    ASSERT_EQ(chmod((stubDir_ + "/lsusb").c_str(), 0755), 0);
    scriptLsusb(kNoTm22Lsusb);
    const char *path = getenv("PATH");
    savedPath_ = path != nullptr ? path : "/usr/bin:/bin";
    // In front, the stub wins over an installed lsusb, while the old entries stay behind it
    // because the script needs cat.
    ASSERT_EQ(setenv("PATH", (stubDir_ + ":" + savedPath_).c_str(), 1), 0);

    bootRouter();
}

void SimulatedRouter::TearDown()
{
    QX_ComwareChannelClose();
    router.reset();
    setenv("PATH", savedPath_.c_str(), 1);
    // rmdir removes only an empty directory, so both files have to go first.
    unlink((stubDir_ + "/lsusb").c_str());
    unlink((stubDir_ + "/output").c_str());
    rmdir(stubDir_.c_str());
    QX_AgentLogSetThreshold(QX_AGENT_LOG_ALL_MODULES, QX_AGENT_LOG_THRESHOLD_DEFAULT);
    QX_AgentLogUseStderr();
}

void SimulatedRouter::bootRouter(const char *bootText)
{
    char error[256] = "";
    ASSERT_EQ(QX_ComwareChannelUseSimulator(nullptr, bootText, nullptr, error, sizeof(error)), 0) << error;
    // Fetched again after each boot: a test may boot a second router, and the assertions must read
    // the one now behind the channel.
    router = qx::sim::channelRouter();
    ASSERT_NE(router, nullptr);
}

void SimulatedRouter::setFaults(const char *faultText)
{
    char error[256] = "";
    ASSERT_EQ(QX_ComwareChannelSetSimFaults(faultText, error, sizeof(error)), 0) << error;
}

void SimulatedRouter::scriptLsusb(const std::string &output)
{
    writeFile(stubDir_ + "/output", output);
}

QX_ERR_T SimulatedRouter::activate(BOOL enable)
{
    const QXCTRL_LTE_CONF conf = qx::test::singlePdnRecord(enable, "internet");
    return QXCtrl_LteEnableIpv4(kChannelIfName, &conf);
}

void SimulatedRouter::runMonitorCallback()
{
    QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
}

// The order matters: on a fresh router the activation sends nothing but turns the service on, and
// the callback then initializes and starts it. Dropping the statements lets the test begin with an
// empty list.
void SimulatedRouter::initializeService()
{
    ASSERT_EQ(activate(TRUE), 0);
    runMonitorCallback();
    (void)takeStatements();
}

std::vector<Statement> SimulatedRouter::takeStatements()
{
    std::vector<CapturedLine> lines;
    {
        // The swap empties the shared list in one step, and parsing then needs no lock.
        std::lock_guard<std::mutex> lock(g_linesMutex);
        lines.swap(g_lines);
    }
    std::vector<Statement> statements;
    for (const CapturedLine &line : lines) {
        Statement statement;
        if (!parseStatement(line.level, line.line, &statement)) {
            // Fails the test but keeps going, so the remaining statements are still returned for
            // comparison.
            ADD_FAILURE() << "log line without the statement prefix: " << line.line;
            continue;
        }
        if (!isFlexLogDump(statement)) {
            statements.push_back(statement);
        }
    }
    return statements;
}

size_t SimulatedRouter::requestsReceived() const
{
    return router->requestLog().size();
}

} // namespace qx::lte::test
