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
    std::string Port;
    std::string Fixture;
    std::string Floor;
    std::string Ncclient;
    std::string Python = "python3";
    int Runs = 200;
    int SetUps = 15;
    std::string Kinds = "accepted,refused,get,setup";
    std::string JsonPath;
    std::string SamplesDir;

    bool Measures(const std::string &Kind) const
    {
        return ("," + Kinds + ",").find("," + Kind + ",") != std::string::npos;
    }
};

bool ParseOptions(int argc, char **argv, Options &Opts)
{
    std::map<std::string, std::string *> texts = {{"--port", &Opts.Port},     {"--fixture", &Opts.Fixture},
                                                  {"--floor", &Opts.Floor},   {"--ncclient", &Opts.Ncclient},
                                                  {"--python", &Opts.Python}, {"--json", &Opts.JsonPath},
                                                  {"--kinds", &Opts.Kinds},   {"--samples", &Opts.SamplesDir}};
    std::map<std::string, int *> numbers = {{"--runs", &Opts.Runs}, {"--setups", &Opts.SetUps}};
    for (int i = 1; i + 1 < argc; i += 2) {
        if (texts.count(argv[i]) != 0) {
            *texts[argv[i]] = argv[i + 1];
        } else if (numbers.count(argv[i]) != 0) {
            *numbers[argv[i]] = std::max(1, std::atoi(argv[i + 1]));
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && !Opts.Port.empty() && !Opts.Fixture.empty() && !Opts.Floor.empty();
}

void DiscardLine(void *, const char *, uint32_t, const char *) {}

struct Requests {
    std::string Accepted;
    std::string Refused;
    std::string Get;
    uint32_t ChannelIndex = 0;
};

// The get is the text the agent core's lookup sends (qxNetconfSshLookup.cpp).
std::string LookupText(const char *IfName)
{
    return std::string("<rpc message-id='qx-lookup-1' xmlns='" QX_NETCONF_NS_BASE
                       "'><get><filter type='subtree'><top xmlns='" QX_COMWARE_DATA_NS_DEFAULT
                       "'><Ifmgr><Interfaces><Interface><IfIndex/><Name>") +
           IfName + "</Name></Interface></Interfaces></Ifmgr></top></filter></get></rpc>";
}

bool WriteFile(const std::string &Path, const std::string &Text)
{
    std::ofstream out(Path);
    out << Text;
    return static_cast<bool>(out);
}

struct Samples {
    std::map<std::string, std::map<std::string, std::vector<uint64_t>>> ByKind; // kind -> client -> ns
    std::map<std::string, std::map<std::string, std::vector<uint64_t>>> Heap;   // kind -> client -> allocations
    std::map<std::string, std::map<std::string, std::vector<uint64_t>>> Cpu;    // kind -> client -> processor ns
};

// One client as the rounds see it: runs Runs of a kind, appending the times.
struct Client {
    std::string Name;
    int Batch;
    std::function<bool(const std::string &, int, std::vector<uint64_t> &, std::string &)> Run;
};

QX_NETCONF_SSH_SETTINGS ProjectSettings(const Options &Opts, const std::string &Identity, const std::string &KnownHosts)
{
    QX_NETCONF_SSH_SETTINGS settings;
    QX_NetconfSshSettingsInit(&settings);
    settings.Host = "127.0.0.1";
    settings.Port = static_cast<uint16_t>(std::strtoul(Opts.Port.c_str(), nullptr, 10));
    settings.IdentityFile = Identity.c_str();
    settings.KnownHostsFile = KnownHosts.c_str();
    return settings;
}

// The agent core's channel: each call as the module makes it, checked after
// the timing. "heap-" before a kind: the heap allocations of each call
// instead of its time (all of them, libssh's included); "cpu-": the
// processor time this thread spent on it.
bool RunProject(const Requests &Texts, const QX_NETCONF_SSH_SETTINGS &Settings, const std::string &Measured, int Runs,
                std::vector<uint64_t> &Times, std::string &Error)
{
    const bool countHeap = Measured.rfind(kHeapPrefix, 0) == 0;
    const bool countCpu = Measured.rfind(kCpuPrefix, 0) == 0;
    const std::string Kind = countHeap  ? Measured.substr(std::strlen(kHeapPrefix))
                             : countCpu ? Measured.substr(std::strlen(kCpuPrefix))
                                        : Measured;
    for (int run = 0; run < Runs; ++run) {
        QX_ERR_T ret = 0;
        bool asExpected = true;
        char reason[512] = "";
        if (Kind == "setup") {
            QX_ComwareChannelClose();
        }
        HeapCountStart();
        uint64_t cpuStart = ThreadCpuNs();
        uint64_t start = MonotonicNs();
        if (Kind == "accepted") {
            ret = QX_ComwareNetconfSendRequestSyncXml(Texts.Accepted.c_str(), QX_NETCONF_EDIT_CONFIG,
                                                      QX_NETCONF_EDIT_MERGE, 0);
            asExpected = ret == 0;
        } else if (Kind == "refused") {
            ret = QX_ComwareNetconfSendRequestSyncXml(Texts.Refused.c_str(), QX_NETCONF_EDIT_CONFIG,
                                                      QX_NETCONF_EDIT_CREATE, 0);
            asExpected = ret == -EEXIST;
        } else if (Kind == "get") {
            ret = static_cast<QX_ERR_T>(QX_ComwareGetIfIndexByName(QXCTRL_LTE_CHANNEL_IF_NAME));
            asExpected = static_cast<uint32_t>(ret) == Texts.ChannelIndex;
        } else {
            ret = QX_ComwareChannelUseNetconfSsh(&Settings, reason, sizeof reason);
            asExpected = ret == 0;
        }
        uint64_t took = MonotonicNs() - start;
        uint64_t cpu = ThreadCpuNs() - cpuStart;
        HeapCount heap = HeapCountStop();
        Times.push_back(countCpu ? cpu : !countHeap ? took : heap.Counted ? heap.Allocations : kNotCounted);
        if (!asExpected) {
            Error = "project: " + Kind + " answered " + std::to_string(ret) + " " + reason;
            return false;
        }
    }
    return true;
}

// The simulated router's own work per request, as the served one does it
// (parse, check, apply, and the state-file write when it has one), on a copy
// of the served router's state: in memory, and with a state file next to the
// server's (on tmpfs where scripts/bench.sh puts it).
bool MeasureRouter(const Options &Opts, const Requests &Texts, int Runs, Samples &Out, std::string &Error)
{
    const std::string served = Opts.Fixture + "/router.json";
    const std::string copy = Opts.Fixture + "/bench-router.json";
    for (const char *variant : {kRouterInMemory, kRouterStateFile}) {
        qx::sim::Router router;
        bool ready = router.loadState(served, Error);
        if (ready && variant == kRouterStateFile) {
            ready = router.saveState(copy, Error) && router.useStateFile(copy, Error);
        }
        if (!ready) {
            Error = std::string(variant) + ": " + Error;
            return false;
        }
        const std::pair<const char *, const std::string *> kinds[] = {
            {"accepted", &Texts.Accepted}, {"refused", &Texts.Refused}, {"get", &Texts.Get}};
        const char *expected[] = {"<ok/>", "rpc-error>", "<data"};
        for (size_t k = 0; k < 3; ++k) {
            if (!Opts.Measures(kinds[k].first)) {
                continue;
            }
            std::vector<uint64_t> &times = Out.ByKind[kinds[k].first][variant];
            for (int run = 0; run < Runs; ++run) {
                uint64_t start = MonotonicNs();
                std::string reply = router.handleRpc(*kinds[k].second);
                times.push_back(MonotonicNs() - start);
                if (reply.find(expected[k]) == std::string::npos) {
                    Error = std::string(variant) + ": " + kinds[k].first + " answered " + reply;
                    return false;
                }
            }
        }
    }
    return true;
}

struct Figure {
    size_t Count = 0;
    uint64_t Median = 0;
    uint64_t P99 = 0;
};

Figure FigureOf(std::vector<uint64_t> Times)
{
    Figure figure;
    if (Times.empty()) {
        return figure;
    }
    std::sort(Times.begin(), Times.end());
    figure.Count = Times.size();
    figure.Median = Times[Times.size() / 2];
    // Nearest rank.
    size_t rank = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(Times.size())));
    figure.P99 = Times[std::max<size_t>(rank, 1) - 1];
    return figure;
}

// Every client in turn, in batches, the order turned by one each round.
bool Alternate(std::vector<Client> &Clients, const std::string &Kind, int Rounds, Samples &Out, std::string &Error)
{
    for (int round = 0; round < Rounds; ++round) {
        for (size_t turn = 0; turn < Clients.size(); ++turn) {
            Client &client = Clients[(turn + static_cast<size_t>(round)) % Clients.size()];
            if (!client.Run(Kind, Kind == "setup" ? 1 : client.Batch, Out.ByKind[Kind][client.Name], Error)) {
                return false;
            }
        }
    }
    return true;
}

using FiguresByKind = std::map<std::string, std::map<std::string, std::vector<uint64_t>>>;
// Prints one line per kind and client and returns its JSON value.
using EntryWriter =
    std::function<std::string(const std::string &Kind, const std::string &Client, const std::vector<uint64_t> &)>;

// "name": {kind: {client: value}} in the kinds' order, each entry also printed.
void WriteSection(std::ofstream &Json, const char *Name, const FiguresByKind &Figures, const EntryWriter &Entry)
{
    if (Json.is_open()) {
        Json << "\"" << Name << "\": {";
    }
    const char *kindSeparator = "";
    for (const char *kind : kKinds) {
        auto found = Figures.find(kind);
        if (found == Figures.end()) {
            continue;
        }
        if (Json.is_open()) {
            Json << kindSeparator << "\"" << kind << "\": {";
            kindSeparator = ", ";
        }
        const char *clientSeparator = "";
        for (const auto &[client, values] : found->second) {
            std::string value = Entry(kind, client, values);
            if (Json.is_open()) {
                Json << clientSeparator << "\"" << client << "\": " << value;
                clientSeparator = ", ";
            }
        }
        if (Json.is_open()) {
            Json << "}";
        }
    }
    if (Json.is_open()) {
        Json << "}";
    }
}

void PrintAndStore(const Samples &All, const Options &Opts, size_t RequestChars)
{
    std::ofstream json;
    if (!Opts.JsonPath.empty()) {
        json.open(Opts.JsonPath);
        json << "{\"request_chars\": " << RequestChars << ", \"tick_s\": " << kLoweredTickS << ", ";
    }
    WriteSection(json, "rows", All.ByKind, [](const std::string &Kind, const std::string &Client, const auto &Times) {
        Figure figure = FigureOf(Times);
        printf("%-9s %-14s n=%-4zu median %9.1f us  p99 %9.1f us\n", Kind.c_str(), Client.c_str(), figure.Count,
               figure.Median / 1e3, figure.P99 / 1e3);
        return "{\"n\": " + std::to_string(figure.Count) + ", \"median_ns\": " + std::to_string(figure.Median) +
               ", \"p99_ns\": " + std::to_string(figure.P99) + "}";
    });
    json << ", ";
    WriteSection(json, "heap", All.Heap, [](const std::string &Kind, const std::string &Client, const auto &Counts) {
        uint64_t median = FigureOf(Counts).Median;
        std::string value = median != kNotCounted ? std::to_string(median) : "null";
        printf("%-9s %-14s heap allocations per request, median of %zu: %s\n", Kind.c_str(), Client.c_str(),
               Counts.size(), median != kNotCounted ? value.c_str() : "not counted");
        return value;
    });
    json << ", ";
    WriteSection(json, "cpu", All.Cpu, [](const std::string &Kind, const std::string &Client, const auto &Times) {
        Figure figure = FigureOf(Times);
        printf("%-9s %-14s processor time per request, median of %zu: %.1f us\n", Kind.c_str(), Client.c_str(),
               figure.Count, figure.Median / 1e3);
        return "{\"n\": " + std::to_string(figure.Count) + ", \"median_ns\": " + std::to_string(figure.Median) + "}";
    });
    if (json.is_open()) {
        json << "}\n";
    }
}

// Each client's counted round trips, as taken; the router's own work is not a
// round trip and stays out.
bool WriteSamples(const Samples &All, const std::string &Dir, std::string &Error)
{
    std::map<std::string, std::ofstream> files;
    for (const char *kind : kKinds) {
        auto found = All.ByKind.find(kind);
        if (found == All.ByKind.end()) {
            continue;
        }
        for (const auto &[client, times] : found->second) {
            if (client == kRouterInMemory || client == kRouterStateFile) {
                continue;
            }
            std::ofstream &out = files[client];
            if (!out.is_open()) {
                out.open(Dir + "/" + client + ".csv");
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
            Error = "cannot write " + Dir + "/" + client + ".csv";
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    Options opts;
    if (!ParseOptions(argc, argv, opts)) {
        fprintf(stderr, "usage: qxbench_netconf --port PORT --fixture DIR --floor PATH [--ncclient SCRIPT --python "
                        "PATH] [--runs R] [--setups S] [--kinds LIST] [--json FILE] [--samples DIR]\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN); // a peer that died is reported, not fatal
    (void)QX_AgentLogUseCallback(DiscardLine, nullptr);

    const std::string identity = opts.Fixture + "/client_key";
    const std::string knownHosts = opts.Fixture + "/known_hosts";
    QX_NETCONF_SSH_SETTINGS settings = ProjectSettings(opts, identity, knownHosts);
    char err[512] = "";
    if (QX_ComwareChannelUseNetconfSsh(&settings, err, sizeof(err)) != 0) {
        fprintf(stderr, "qxbench_netconf: connecting failed: %s\n", err);
        return 1;
    }
    // The module creates the interfaces the requests name.
    QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
    Requests texts;
    texts.ChannelIndex = QX_ComwareGetIfIndexByName(QXCTRL_LTE_CHANNEL_IF_NAME);
    if (texts.ChannelIndex == 0) {
        fprintf(stderr, "qxbench_netconf: the router has no channel interface after the callback\n");
        return 1;
    }
    char request[QXCTRL_LTE_XML_REQUEST_SIZE];
    (void)snprintf(request, sizeof(request), QX_NETCONF_CHANNEL_UP_XML, texts.ChannelIndex);
    texts.Accepted = request;
    texts.Refused = texts.Accepted;
    const std::string merge = "web:operation='merge'";
    texts.Refused.replace(texts.Refused.find(merge), merge.size(), "web:operation='create'");
    texts.Get = LookupText(QXCTRL_LTE_CHANNEL_IF_NAME);
    const std::string files[] = {opts.Fixture + "/bench-accepted.xml", opts.Fixture + "/bench-refused.xml",
                                 opts.Fixture + "/bench-get.xml"};
    if (!WriteFile(files[0], texts.Accepted) || !WriteFile(files[1], texts.Refused) ||
        !WriteFile(files[2], texts.Get)) {
        fprintf(stderr, "qxbench_netconf: cannot write the requests into %s\n", opts.Fixture.c_str());
        return 1;
    }
    const std::vector<std::string> requestArgs = {"--port", opts.Port,   "--fixture", opts.Fixture, "--accepted",
                                                  files[0], "--refused", files[1],    "--get",      files[2]};

    std::vector<std::unique_ptr<PeerProcess>> peers;
    auto addPeer = [&peers, &requestArgs](const char *Name, std::vector<std::string> Argv) {
        Argv.insert(Argv.end(), requestArgs.begin(), requestArgs.end());
        peers.push_back(std::make_unique<PeerProcess>(Name, Argv));
    };
    addPeer(kFloor, {opts.Floor});
    if (!opts.Ncclient.empty()) {
        addPeer(kNcclient, {opts.Python, opts.Ncclient});
        addPeer(kNcclientTick, {opts.Python, opts.Ncclient, "--tick", std::to_string(kLoweredTickS)});
    }
    std::vector<Client> clients;
    clients.push_back(
        {kProject, kBatch,
         [&texts, &settings](const std::string &Kind, int Runs, std::vector<uint64_t> &Times, std::string &Error) {
             return RunProject(texts, settings, Kind, Runs, Times, Error);
         }});
    for (auto &peer : peers) {
        if (!peer->Started()) {
            fprintf(stderr, "qxbench_netconf: cannot start %s\n", peer->Name().c_str());
            return 1;
        }
        // ncclient as shipped waits up to 0.1 s per request: one per round keeps the run short.
        int batch = peer->Name() == kNcclient ? 1 : kBatch;
        PeerProcess *raw = peer.get();
        clients.push_back({peer->Name(), batch,
                           [raw](const std::string &Kind, int Runs, std::vector<uint64_t> &Times, std::string &Error) {
                               return raw->Run(Kind, Runs, kPeerTimeoutMs, Times, Error);
                           }});
    }

    Samples warmUp;
    Samples all;
    std::string error;
    int rounds = (opts.Runs + kBatch - 1) / kBatch;
    bool measured = true;
    for (const char *kind : kKinds) {
        if (!opts.Measures(kind)) {
            continue;
        }
        int kindRounds = std::string(kind) == "setup" ? opts.SetUps : rounds;
        measured =
            measured && Alternate(clients, kind, 1, warmUp, error) && Alternate(clients, kind, kindRounds, all, error);
    }
    for (const char *kind : {"accepted", "refused", "get"}) {
        for (size_t c = 0; c < clients.size() && measured && opts.Measures(kind); ++c) {
            if (clients[c].Name == kProject || clients[c].Name == kFloor) {
                const std::string &name = clients[c].Name;
                measured = clients[c].Run(std::string(kHeapPrefix) + kind, kHeapRuns, all.Heap[kind][name], error) &&
                           clients[c].Run(std::string(kCpuPrefix) + kind, kCpuRuns, all.Cpu[kind][name], error);
            }
        }
    }
    QX_ComwareChannelClose();
    measured = measured && MeasureRouter(opts, texts, opts.Runs, all, error);
    if (!measured) {
        fprintf(stderr, "qxbench_netconf: %s\n", error.c_str());
        return 1;
    }
    PrintAndStore(all, opts, texts.Accepted.size());
    if (!opts.SamplesDir.empty() && !WriteSamples(all, opts.SamplesDir, error)) {
        fprintf(stderr, "qxbench_netconf: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
