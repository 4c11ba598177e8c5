// NETCONF over SSH to the served simulated router, three clients side by side
// in one run: the agent core's channel (in this process), the bare libssh
// floor (qxbench_netconf_floor) and python3-ncclient (ncclientRoundTrip.py,
// as shipped and with its transport poll lowered), each on a session of its
// own to the same server (scripts/sshd-fixture.sh). They take turns in small
// batches, the order turning every round, so that the machine's load falls on
// all alike. Measured: an accepted edit (QX_NETCONF_CHANNEL_UP_XML), a
// refused one (the same as create: data-exists), a get (the interface
// lookup) and the connection set-up; --kinds measures some of them only
// (comma-separated), as against a router told to answer its refusals with a
// long error-info. --samples DIR also writes every counted round trip, one
// file per client (DIR/CLIENT.csv: kind,round_trip_ns, in the order taken),
// for the plot of their spread.
//
//   qxbench_netconf --port PORT --fixture DIR --floor PATH [--ncclient SCRIPT --python PATH]
//                   [--runs R] [--setups S] [--kinds LIST] [--json FILE] [--samples DIR]
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "heapCounter.h"
#include "timedRun.h"
#include "qxComwareSim/Router.h"
#include "peerProcess.h"
#include "qxCtrlLte.h"
#include "qxCtrlLteNetconfRequests.h"
#include "quorvexAgentCore.h"
#include "quorvexComwareChannel.h"
#include "quorvexComwareNetconf.h"
#include "quorvexNetconfSsh.h"

namespace {

using namespace qx::bench;

constexpr int kBatch = 5;
constexpr int kPeerTimeoutMs = 120000;
constexpr double kLoweredTickS = 0.001;
const char *const kKinds[] = {"accepted", "refused", "get", "setup"};
constexpr char kProject[] = "project";
constexpr char kFloor[] = "floor";
constexpr char kNcclient[] = "ncclient";
constexpr char kNcclientTick[] = "ncclient_tick";
constexpr char kRouterInMemory[] = "router_in_memory";
constexpr char kRouterStateFile[] = "router_state_file";
// Heap allocations and processor time per request: a few of each kind once
// the timing is done.
constexpr char kHeapPrefix[] = "heap-";
constexpr char kCpuPrefix[] = "cpu-";
constexpr int kHeapRuns = 21;
constexpr int kCpuRuns = 101;
constexpr uint64_t kNotCounted = UINT64_MAX;

struct Options {
    std::string port;
    std::string fixture;
    std::string floor;
    std::string ncclient;
    std::string python = "python3";
    int runs = 200;
    int setUps = 15;
    std::string kinds = "accepted,refused,get,setup";
    std::string jsonPath;
    std::string samplesDir;

    bool measures(const std::string &kind) const
    {
        return ("," + kinds + ",").find("," + kind + ",") != std::string::npos;
    }
};

bool parseOptions(int argc, char **argv, Options &opts)
{
    std::map<std::string, std::string *> texts = {{"--port", &opts.port},     {"--fixture", &opts.fixture},
                                                  {"--floor", &opts.floor},   {"--ncclient", &opts.ncclient},
                                                  {"--python", &opts.python}, {"--json", &opts.jsonPath},
                                                  {"--kinds", &opts.kinds},   {"--samples", &opts.samplesDir}};
    std::map<std::string, int *> numbers = {{"--runs", &opts.runs}, {"--setups", &opts.setUps}};
    for (int i = 1; i + 1 < argc; i += 2) {
        if (texts.count(argv[i]) != 0) {
            *texts[argv[i]] = argv[i + 1];
        } else if (numbers.count(argv[i]) != 0) {
            *numbers[argv[i]] = std::max(1, std::atoi(argv[i + 1]));
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && !opts.port.empty() && !opts.fixture.empty() && !opts.floor.empty();
}

void discardLine(void *, const char *, uint32_t, const char *) {}

struct Requests {
    std::string accepted;
    std::string refused;
    std::string get;
    uint32_t channelIndex = 0;
};

// The get is the text the agent core's lookup sends (qxNetconfSshLookup.cpp).
std::string lookupText(const char *ifName)
{
    return std::string("<rpc message-id='qx-lookup-1' xmlns='" QX_NETCONF_NS_BASE
                       "'><get><filter type='subtree'><top xmlns='" QX_COMWARE_DATA_NS_DEFAULT
                       "'><Ifmgr><Interfaces><Interface><IfIndex/><Name>") +
           ifName + "</Name></Interface></Interfaces></Ifmgr></top></filter></get></rpc>";
}

bool writeFile(const std::string &path, const std::string &text)
{
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out);
}

struct Samples {
    std::map<std::string, std::map<std::string, std::vector<uint64_t>>> byKind; // kind -> client -> ns
    std::map<std::string, std::map<std::string, std::vector<uint64_t>>> heap;   // kind -> client -> allocations
    std::map<std::string, std::map<std::string, std::vector<uint64_t>>> cpu;    // kind -> client -> processor ns
};

// One client as the rounds see it: runs Runs of a kind, appending the times.
struct Client {
    std::string name;
    int batch;
    std::function<bool(const std::string &, int, std::vector<uint64_t> &, std::string &)> run;
};

QX_NETCONF_SSH_SETTINGS projectSettings(const Options &opts, const std::string &identity, const std::string &knownHosts)
{
    QX_NETCONF_SSH_SETTINGS settings;
    QX_NetconfSshSettingsInit(&settings);
    settings.Host = "127.0.0.1";
    settings.Port = static_cast<uint16_t>(std::strtoul(opts.port.c_str(), nullptr, 10));
    settings.IdentityFile = identity.c_str();
    settings.KnownHostsFile = knownHosts.c_str();
    return settings;
}

// The agent core's channel: each call as the module makes it, checked after
// the timing. "heap-" before a kind: the heap allocations of each call
// instead of its time (all of them, libssh's included); "cpu-": the
// processor time this thread spent on it.
bool runProject(const Requests &texts, const QX_NETCONF_SSH_SETTINGS &settings, const std::string &measured, int runs,
                std::vector<uint64_t> &times, std::string &error)
{
    const bool countHeap = measured.rfind(kHeapPrefix, 0) == 0;
    const bool countCpu = measured.rfind(kCpuPrefix, 0) == 0;
    const std::string kind = countHeap  ? measured.substr(std::strlen(kHeapPrefix))
                             : countCpu ? measured.substr(std::strlen(kCpuPrefix))
                                        : measured;
    for (int run = 0; run < runs; ++run) {
        QX_ERR_T ret = 0;
        bool asExpected = true;
        char reason[512] = "";
        if (kind == "setup") {
            QX_ComwareChannelClose();
        }
        heapCountStart();
        uint64_t cpuStart = threadCpuNs();
        uint64_t start = monotonicNs();
        if (kind == "accepted") {
            ret = QX_ComwareNetconfSendRequestSyncXml(texts.accepted.c_str(), QX_NETCONF_EDIT_CONFIG,
                                                      QX_NETCONF_EDIT_MERGE, 0);
            asExpected = ret == 0;
        } else if (kind == "refused") {
            ret = QX_ComwareNetconfSendRequestSyncXml(texts.refused.c_str(), QX_NETCONF_EDIT_CONFIG,
                                                      QX_NETCONF_EDIT_CREATE, 0);
            asExpected = ret == -EEXIST;
        } else if (kind == "get") {
            ret = static_cast<QX_ERR_T>(QX_ComwareGetIfIndexByName(QXCTRL_LTE_CHANNEL_IF_NAME));
            asExpected = static_cast<uint32_t>(ret) == texts.channelIndex;
        } else {
            ret = QX_ComwareChannelUseNetconfSsh(&settings, reason, sizeof reason);
            asExpected = ret == 0;
        }
        uint64_t took = monotonicNs() - start;
        uint64_t cpu = threadCpuNs() - cpuStart;
        HeapCount heap = heapCountStop();
        times.push_back(countCpu ? cpu : !countHeap ? took : heap.counted ? heap.allocations : kNotCounted);
        if (!asExpected) {
            error = "project: " + kind + " answered " + std::to_string(ret) + " " + reason;
            return false;
        }
    }
    return true;
}

// The simulated router's own work per request, as the served one does it
// (parse, check, apply, and the state-file write when it has one), on a copy
// of the served router's state: in memory, and with a state file next to the
// server's (on tmpfs where scripts/bench.sh puts it).
bool measureRouter(const Options &opts, const Requests &texts, int runs, Samples &out, std::string &error)
{
    const std::string served = opts.fixture + "/router.json";
    const std::string copy = opts.fixture + "/bench-router.json";
    for (const char *variant : {kRouterInMemory, kRouterStateFile}) {
        qx::sim::Router router;
        bool ready = router.loadState(served, error);
        if (ready && variant == kRouterStateFile) {
            ready = router.saveState(copy, error) && router.useStateFile(copy, error);
        }
        if (!ready) {
            error = std::string(variant) + ": " + error;
            return false;
        }
        const std::pair<const char *, const std::string *> kinds[] = {
            {"accepted", &texts.accepted}, {"refused", &texts.refused}, {"get", &texts.get}};
        const char *expected[] = {"<ok/>", "rpc-error>", "<data"};
        for (size_t k = 0; k < 3; ++k) {
            if (!opts.measures(kinds[k].first)) {
                continue;
            }
            std::vector<uint64_t> &times = out.byKind[kinds[k].first][variant];
            for (int run = 0; run < runs; ++run) {
                uint64_t start = monotonicNs();
                std::string reply = router.handleRpc(*kinds[k].second);
                times.push_back(monotonicNs() - start);
                if (reply.find(expected[k]) == std::string::npos) {
                    error = std::string(variant) + ": " + kinds[k].first + " answered " + reply;
                    return false;
                }
            }
        }
    }
    return true;
}

struct Figure {
    size_t count = 0;
    uint64_t median = 0;
    uint64_t p99 = 0;
};

Figure figureOf(std::vector<uint64_t> times)
{
    Figure figure;
    if (times.empty()) {
        return figure;
    }
    std::sort(times.begin(), times.end());
    figure.count = times.size();
    figure.median = times[times.size() / 2];
    // Nearest rank.
    size_t rank = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(times.size())));
    figure.p99 = times[std::max<size_t>(rank, 1) - 1];
    return figure;
}

// Every client in turn, in batches, the order turned by one each round.
bool alternate(std::vector<Client> &clients, const std::string &kind, int rounds, Samples &out, std::string &error)
{
    for (int round = 0; round < rounds; ++round) {
        for (size_t turn = 0; turn < clients.size(); ++turn) {
            Client &client = clients[(turn + static_cast<size_t>(round)) % clients.size()];
            if (!client.run(kind, kind == "setup" ? 1 : client.batch, out.byKind[kind][client.name], error)) {
                return false;
            }
        }
    }
    return true;
}

using FiguresByKind = std::map<std::string, std::map<std::string, std::vector<uint64_t>>>;
// Prints one line per kind and client and returns its JSON value.
using EntryWriter =
    std::function<std::string(const std::string &kind, const std::string &client, const std::vector<uint64_t> &)>;

// "name": {kind: {client: value}} in the kinds' order, each entry also printed.
void writeSection(std::ofstream &json, const char *name, const FiguresByKind &figures, const EntryWriter &entry)
{
    if (json.is_open()) {
        json << "\"" << name << "\": {";
    }
    const char *kindSeparator = "";
    for (const char *kind : kKinds) {
        auto found = figures.find(kind);
        if (found == figures.end()) {
            continue;
        }
        if (json.is_open()) {
            json << kindSeparator << "\"" << kind << "\": {";
            kindSeparator = ", ";
        }
        const char *clientSeparator = "";
        for (const auto &[client, values] : found->second) {
            std::string value = entry(kind, client, values);
            if (json.is_open()) {
                json << clientSeparator << "\"" << client << "\": " << value;
                clientSeparator = ", ";
            }
        }
        if (json.is_open()) {
            json << "}";
        }
    }
    if (json.is_open()) {
        json << "}";
    }
}

void printAndStore(const Samples &all, const Options &opts, size_t requestChars)
{
    std::ofstream json;
    if (!opts.jsonPath.empty()) {
        json.open(opts.jsonPath);
        json << "{\"request_chars\": " << requestChars << ", \"tick_s\": " << kLoweredTickS << ", ";
    }
    writeSection(json, "rows", all.byKind, [](const std::string &kind, const std::string &client, const auto &times) {
        Figure figure = figureOf(times);
        printf("%-9s %-14s n=%-4zu median %9.1f us  p99 %9.1f us\n", kind.c_str(), client.c_str(), figure.count,
               figure.median / 1e3, figure.p99 / 1e3);
        return "{\"n\": " + std::to_string(figure.count) + ", \"median_ns\": " + std::to_string(figure.median) +
               ", \"p99_ns\": " + std::to_string(figure.p99) + "}";
    });
    json << ", ";
    writeSection(json, "heap", all.heap, [](const std::string &kind, const std::string &client, const auto &counts) {
        uint64_t median = figureOf(counts).median;
        std::string value = median != kNotCounted ? std::to_string(median) : "null";
        printf("%-9s %-14s heap allocations per request, median of %zu: %s\n", kind.c_str(), client.c_str(),
               counts.size(), median != kNotCounted ? value.c_str() : "not counted");
        return value;
    });
    json << ", ";
    writeSection(json, "cpu", all.cpu, [](const std::string &kind, const std::string &client, const auto &times) {
        Figure figure = figureOf(times);
        printf("%-9s %-14s processor time per request, median of %zu: %.1f us\n", kind.c_str(), client.c_str(),
               figure.count, figure.median / 1e3);
        return "{\"n\": " + std::to_string(figure.count) + ", \"median_ns\": " + std::to_string(figure.median) + "}";
    });
    if (json.is_open()) {
        json << "}\n";
    }
}

// Each client's counted round trips, as taken; the router's own work is not a
// round trip and stays out.
bool writeSamples(const Samples &all, const std::string &dir, std::string &error)
{
    std::map<std::string, std::ofstream> files;
    for (const char *kind : kKinds) {
        auto found = all.byKind.find(kind);
        if (found == all.byKind.end()) {
            continue;
        }
        for (const auto &[client, times] : found->second) {
            if (client == kRouterInMemory || client == kRouterStateFile) {
                continue;
            }
            std::ofstream &out = files[client];
            if (!out.is_open()) {
                out.open(dir + "/" + client + ".csv");
                out << "kind,round_trip_ns\n";
            }
            for (uint64_t ns : times) {
                out << kind << ',' << ns << '\n';
            }
        }
    }
    for (auto &[client, out] : files) {
        out.close();
        if (!out) {
            error = "cannot write " + dir + "/" + client + ".csv";
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    Options opts;
    if (!parseOptions(argc, argv, opts)) {
        fprintf(stderr, "usage: qxbench_netconf --port PORT --fixture DIR --floor PATH [--ncclient SCRIPT --python "
                        "PATH] [--runs R] [--setups S] [--kinds LIST] [--json FILE] [--samples DIR]\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN); // a peer that died is reported, not fatal
    (void)QX_AgentLogUseCallback(discardLine, nullptr);

    const std::string identity = opts.fixture + "/client_key";
    const std::string knownHosts = opts.fixture + "/known_hosts";
    QX_NETCONF_SSH_SETTINGS settings = projectSettings(opts, identity, knownHosts);
    char err[512] = "";
    if (QX_ComwareChannelUseNetconfSsh(&settings, err, sizeof(err)) != 0) {
        fprintf(stderr, "qxbench_netconf: connecting failed: %s\n", err);
        return 1;
    }
    // The module creates the interfaces the requests name.
    QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
    Requests texts;
    texts.channelIndex = QX_ComwareGetIfIndexByName(QXCTRL_LTE_CHANNEL_IF_NAME);
    if (texts.channelIndex == 0) {
        fprintf(stderr, "qxbench_netconf: the router has no channel interface after the callback\n");
        return 1;
    }
    char request[QXCTRL_LTE_XML_REQUEST_SIZE];
    (void)snprintf(request, sizeof(request), QX_NETCONF_CHANNEL_UP_XML, texts.channelIndex);
    texts.accepted = request;
    texts.refused = texts.accepted;
    const std::string merge = "web:operation='merge'";
    texts.refused.replace(texts.refused.find(merge), merge.size(), "web:operation='create'");
    texts.get = lookupText(QXCTRL_LTE_CHANNEL_IF_NAME);
    const std::string files[] = {opts.fixture + "/bench-accepted.xml", opts.fixture + "/bench-refused.xml",
                                 opts.fixture + "/bench-get.xml"};
    if (!writeFile(files[0], texts.accepted) || !writeFile(files[1], texts.refused) ||
        !writeFile(files[2], texts.get)) {
        fprintf(stderr, "qxbench_netconf: cannot write the requests into %s\n", opts.fixture.c_str());
        return 1;
    }
    const std::vector<std::string> requestArgs = {"--port", opts.port,   "--fixture", opts.fixture, "--accepted",
                                                  files[0], "--refused", files[1],    "--get",      files[2]};

    std::vector<std::unique_ptr<PeerProcess>> peers;
    auto addPeer = [&peers, &requestArgs](const char *name, std::vector<std::string> peerArgv) {
        peerArgv.insert(peerArgv.end(), requestArgs.begin(), requestArgs.end());
        peers.push_back(std::make_unique<PeerProcess>(name, peerArgv));
    };
    addPeer(kFloor, {opts.floor});
    if (!opts.ncclient.empty()) {
        addPeer(kNcclient, {opts.python, opts.ncclient});
        addPeer(kNcclientTick, {opts.python, opts.ncclient, "--tick", std::to_string(kLoweredTickS)});
    }
    std::vector<Client> clients;
    clients.push_back(
        {kProject, kBatch,
         [&texts, &settings](const std::string &kind, int runs, std::vector<uint64_t> &times, std::string &error) {
             return runProject(texts, settings, kind, runs, times, error);
         }});
    for (auto &peer : peers) {
        if (!peer->started()) {
            fprintf(stderr, "qxbench_netconf: cannot start %s\n", peer->name().c_str());
            return 1;
        }
        // ncclient as shipped waits up to 0.1 s per request: one per round keeps the run short.
        int batch = peer->name() == kNcclient ? 1 : kBatch;
        PeerProcess *raw = peer.get();
        clients.push_back({peer->name(), batch,
                           [raw](const std::string &kind, int runs, std::vector<uint64_t> &times, std::string &error) {
                               return raw->run(kind, runs, kPeerTimeoutMs, times, error);
                           }});
    }

    Samples warmUp;
    Samples all;
    std::string error;
    int rounds = (opts.runs + kBatch - 1) / kBatch;
    bool measured = true;
    for (const char *kind : kKinds) {
        if (!opts.measures(kind)) {
            continue;
        }
        int kindRounds = std::string(kind) == "setup" ? opts.setUps : rounds;
        measured =
            measured && alternate(clients, kind, 1, warmUp, error) && alternate(clients, kind, kindRounds, all, error);
    }
    for (const char *kind : {"accepted", "refused", "get"}) {
        for (size_t c = 0; c < clients.size() && measured && opts.measures(kind); ++c) {
            if (clients[c].name == kProject || clients[c].name == kFloor) {
                const std::string &name = clients[c].name;
                measured = clients[c].run(std::string(kHeapPrefix) + kind, kHeapRuns, all.heap[kind][name], error) &&
                           clients[c].run(std::string(kCpuPrefix) + kind, kCpuRuns, all.cpu[kind][name], error);
            }
        }
    }
    QX_ComwareChannelClose();
    measured = measured && measureRouter(opts, texts, opts.runs, all, error);
    if (!measured) {
        fprintf(stderr, "qxbench_netconf: %s\n", error.c_str());
        return 1;
    }
    printAndStore(all, opts, texts.accepted.size());
    if (!opts.samplesDir.empty() && !writeSamples(all, opts.samplesDir, error)) {
        fprintf(stderr, "qxbench_netconf: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
