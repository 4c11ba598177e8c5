/*
 * Puts the module on a simulated router for each test and offers the calls and observations the
 * stress tests share. SetUp redirects the channel, the log and PATH, which belong to the whole
 * process, and TearDown puts PATH and the log back and closes the channel. The observers read the
 * router's rows and the process's own status, not the module's answers.
 */
#include "stressSupport.h"

#include <atomic>
#include <cstdlib>
#include <fstream>

#include "quorvexAgentCore.h"
#include "qxComwareSim/Channel.h"
#include "quorvexComwareChannel.h"

namespace qx::lte::test {
namespace {

// A PATH on which no command is found.
const char kNoCommands[] = "/nonexistent/qxstress";

// Atomic because several threads of a test can log at once.
std::atomic<size_t> g_linesLogged{0};

void countLine(void *, const char *, uint32_t, const char *)
{
    // Relaxed order is enough: the count guards no other data.
    g_linesLogged.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

void ModuleOnSimulatedRouter::SetUp()
{
    char error[256] = "";
    ASSERT_EQ(QX_ComwareChannelUseSimulator(nullptr, nullptr, nullptr, error, sizeof(error)), 0) << error;
    router = qx::sim::channelRouter();
    ASSERT_NE(router, nullptr);
    ASSERT_EQ(QX_AgentLogUseCallback(countLine, nullptr), 0);
    // Every line is formatted and handed over: the logging path runs concurrently too.
    ASSERT_EQ(QX_AgentLogSetThreshold(QX_AGENT_LOG_ALL_MODULES, 0), 0);
    // Reset last, so that lines logged while switching over are not counted.
    g_linesLogged = 0;

    const char *savedPath = getenv("PATH");
    savedPath_ = savedPath != nullptr ? savedPath : "";
    // The stub's directory goes in front, so its lsusb is found before an installed one.
    const std::string path = tm22Attached_ ? std::string(QX_STRESS_LSUSB_DIR) + ":" + savedPath_ : kNoCommands;
    setenv("PATH", path.c_str(), 1);
}

void ModuleOnSimulatedRouter::TearDown()
{
    setenv("PATH", savedPath_.c_str(), 1);
    (void)QX_AgentLogSetThreshold(QX_AGENT_LOG_ALL_MODULES, QX_AGENT_LOG_THRESHOLD_DEFAULT);
    QX_AgentLogUseStderr();
    // The test's share in the router is given up before the channel closes.
    router.reset();
    QX_ComwareChannelClose();
}

QX_ERR_T activate(BOOL enable)
{
    QXCTRL_LTE_CONF conf{};
    conf.LteType = QXCTRL_LTE_TYPE_SINGLE_PDN;
    conf.SinglePdnConf.Enable = enable;
    (void)snprintf(conf.SinglePdnConf.Apn, sizeof(conf.SinglePdnConf.Apn), "%s", "cmnet");
    return QXCtrl_LteEnableIpv4(QXCTRL_LTE_CHANNEL_IF_NAME, &conf);
}

void runMonitorCallback()
{
    QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
}

size_t linesLogged()
{
    return g_linesLogged.load();
}

// Rows carry the index as text, so interface 5 matches "5". Without a channel the state keeps its
// defaults unless a row has index 0.
ChannelState observeChannel(const qx::sim::Router &router)
{
    ChannelState state;
    uint32_t ifIndex = 0;
    for (const qx::sim::InterfaceInfo &info : router.interfaces()) {
        if (info.name == QXCTRL_LTE_CHANNEL_IF_NAME) {
            state.exists = true;
            state.adminStatus = info.adminStatus;
            ifIndex = info.ifIndex;
        }
    }
    for (const qx::sim::RowValues &row : router.rows("DHCPC/DHCPAlloc/Alloc")) {
        auto index = row.find("IfIndex");
        auto enable = row.find("AllocEnable");
        if (index != row.end() && enable != row.end() && index->second == std::to_string(ifIndex)) {
            state.dhcp = enable->second;
        }
    }
    return state;
}

// Reads the first word of each line and skips the rest. Returns -1 if VmRSS is not found, which a
// caller must tell from a size.
long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}

// The inner test is nested because a preprocessor without __has_feature could not parse it in the
// same condition.
bool builtWithSanitizer()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

} // namespace qx::lte::test
