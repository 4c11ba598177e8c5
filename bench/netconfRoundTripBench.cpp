// One edit-config round trip through the agent core's NETCONF-over-SSH
// backend: QX_NETCONF_CHANNEL_UP_XML of the module's catalogue, sent again and
// again on one session to the simulated router behind an SSH server
// (scripts/sshd-fixture.sh). The request text is also written out, so that
// ncclientRoundTrip.py sends the same request to the same server.
//
//   qxbench_netconf --port PORT --fixture DIR [--runs R] [--json FILE] [--request-out FILE]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "timedRun.h"
#include "qxCtrlLte.h"
#include "qxCtrlLteNetconfRequests.h"
#include "quorvexAgentCore.h"
#include "quorvexComwareChannel.h"
#include "quorvexComwareNetconf.h"
#include "quorvexNetconfSsh.h"

namespace {

using namespace qx::bench;

constexpr int kWarmUpRuns = 3;

struct Options {
    uint16_t Port = 0;
    std::string Fixture;
    int Runs = 101;
    std::string JsonPath;
    std::string RequestPath;
};

bool ParseOptions(int argc, char **argv, Options &Opts)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string arg = argv[i];
        const char *value = argv[i + 1];
        if (arg == "--port") {
            Opts.Port = static_cast<uint16_t>(std::strtoul(value, nullptr, 10));
        } else if (arg == "--fixture") {
            Opts.Fixture = value;
        } else if (arg == "--runs") {
            Opts.Runs = std::max(1, std::atoi(value));
        } else if (arg == "--json") {
            Opts.JsonPath = value;
        } else if (arg == "--request-out") {
            Opts.RequestPath = value;
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && Opts.Port != 0 && !Opts.Fixture.empty();
}

void DiscardLine(void *User, const char *Tag, uint32_t Level, const char *Line)
{
    (void)User;
    (void)Tag;
    (void)Level;
    (void)Line;
}

} // namespace

int main(int argc, char **argv)
{
    Options opts;
    if (!ParseOptions(argc, argv, opts)) {
        fprintf(stderr, "usage: qxbench_netconf --port PORT --fixture DIR [--runs R] [--json FILE] "
                        "[--request-out FILE]\n");
        return 2;
    }
    (void)QX_AgentLogUseCallback(DiscardLine, nullptr);

    const std::string identity = opts.Fixture + "/client_key";
    const std::string knownHosts = opts.Fixture + "/known_hosts";
    QX_NETCONF_SSH_SETTINGS settings;
    QX_NetconfSshSettingsInit(&settings);
    settings.Host = "127.0.0.1";
    settings.Port = opts.Port;
    settings.IdentityFile = identity.c_str();
    settings.KnownHostsFile = knownHosts.c_str();
    char err[512] = "";
    QX_ERR_T ret = QX_ComwareChannelUseNetconfSsh(&settings, err, sizeof(err));
    if (ret != 0) {
        fprintf(stderr, "qxbench_netconf: connecting failed (%d): %s\n", ret, err);
        return 1;
    }

    // The module creates the interfaces the request names.
    QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
    uint32_t channelIndex = QX_ComwareGetIfIndexByName(QXCTRL_LTE_CHANNEL_IF_NAME);
    if (channelIndex == 0) {
        fprintf(stderr, "qxbench_netconf: the router has no channel interface after the callback\n");
        return 1;
    }
    char request[QXCTRL_LTE_XML_REQUEST_SIZE];
    (void)snprintf(request, sizeof(request), QX_NETCONF_CHANNEL_UP_XML, channelIndex);
    if (!opts.RequestPath.empty()) {
        std::ofstream(opts.RequestPath) << request;
    }

    std::vector<uint64_t> times;
    for (int run = 0; run < kWarmUpRuns + opts.Runs; ++run) {
        uint64_t start = MonotonicNs();
        ret = QX_ComwareNetconfSendRequestSyncXml(request, QX_NETCONF_EDIT_CONFIG, QX_NETCONF_EDIT_CREATE, 0);
        uint64_t elapsed = MonotonicNs() - start;
        if (ret < 0) {
            fprintf(stderr, "qxbench_netconf: the edit-config failed with %d\n", ret);
            return 1;
        }
        if (run >= kWarmUpRuns) {
            times.push_back(elapsed);
        }
    }
    QX_ComwareChannelClose();
    std::sort(times.begin(), times.end());
    uint64_t median = times[times.size() / 2];
    printf("agent core's NETCONF-over-SSH backend: edit-config round trip, median of %d: %.3f ms\n", opts.Runs,
           median / 1e6);
    if (!opts.JsonPath.empty()) {
        std::ofstream(opts.JsonPath) << "{\"runs\": " << opts.Runs << ", \"ours_ns\": " << median
                                     << ", \"ours_min_ns\": " << times.front() << "}\n";
    }
    return 0;
}
