// The module's dialer scan (_QXCtrl_LteSinglePdnDisable on the real agent
// core, no dialer running) next to "pgrep -f ECM_DEMO" on the same process
// table, and next to the bare loop that makes one open, one read and one close
// per process; and the whole "qxlte dialer stop", which runs the same scan with
// its command-line reads and kills recorded, as a user runs it. Measured on the
// table as it is and again with a crowd of extra sleeping processes; the
// difference between the two tables gives each tool's cost per process, free
// of its start-up.
//
//   qxbench_dialer [--sleepers N] [--runs R] [--json FILE] [--qxlte PATH]
//   qxbench_dialer --scan-once | --floor-once   (one scan, for strace)
//
// It runs in a process table of its own (tests/support/privateProcessTable.h):
// the scan ends every process named like the dialer that it can see. Where
// none can be made the scan is not measured.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "timedRun.h"
#include "privateProcessTable.h"
#include "processTable.h"
#include "qxCtrlLte.h"
#include "quorvexAgentCore.h"
#include "sleeperGroup.h"
#include "straceSummary.h"

namespace {

using namespace qx::bench;

constexpr char kDialerMarker[] = "ECM_DEMO";
constexpr size_t kDefaultSleepers = 2000;
constexpr int kDefaultRuns = 21;
// Processes the measurement itself may add (strace, pgrep, this program).
constexpr size_t kOwnProcesses = 16;
// Exit status when the scan cannot be measured safely here.
constexpr int kSkipped = 77;

struct Options {
    size_t sleepers = kDefaultSleepers;
    int runs = kDefaultRuns;
    std::string jsonPath;
    std::string qxltePath = QXBENCH_QXLTE_BINARY; // empty: qxlte is not measured
    std::string stateDir;                         // qxlte's, made for the run
};

// The ways to scan, as measured on one process table.
struct TableFigures {
    size_t processes = 0;
    uint64_t moduleNs = 0; // medians over the runs
    uint64_t floorNs = 0;
    uint64_t pgrepNs = 0;
    uint64_t qxlteNs = 0;
    SyscallCount moduleCalls;
    SyscallCount floorCalls;
    SyscallCount pgrepCalls;
    SyscallCount qxlteCalls;
};

std::string selfPath()
{
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) {
        return "qxbench_dialer";
    }
    path[length] = '\0';
    return path;
}

uint64_t median(std::vector<uint64_t> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

const std::vector<std::string> &pgrepArgv()
{
    static const std::vector<std::string> argv = {"pgrep", "-f", kDialerMarker};
    return argv;
}

std::vector<std::string> qxlteArgv(const Options &opts)
{
    return {opts.qxltePath, "--state-dir", opts.stateDir, "dialer", "stop"};
}

TableFigures measureTable(const Options &opts, const std::string &self)
{
    TableFigures figures;
    std::vector<uint64_t> module, floor, pgrep, qxlte;
    // Interleaved, so that a slow spell of the machine touches them all.
    for (int run = 0; run < opts.runs; ++run) {
        uint64_t start = monotonicNs();
        QX_ERR_T ret = _QXCtrl_LteSinglePdnDisable();
        module.push_back(monotonicNs() - start);
        if (ret != 0) {
            fprintf(stderr, "qxbench_dialer: the scan returned %d\n", ret);
        }
        start = monotonicNs();
        size_t found = scanCommandLinesBare(kDialerMarker);
        floor.push_back(monotonicNs() - start);
        if (found != 0) {
            fprintf(stderr, "qxbench_dialer: a dialer appeared during the runs\n");
        }
        pgrep.push_back(runChild(pgrepArgv()).elapsedNs);
        if (!opts.qxltePath.empty()) {
            ChildRun whole = runChild(qxlteArgv(opts));
            qxlte.push_back(whole.elapsedNs);
            if (whole.exitStatus != 0) {
                fprintf(stderr, "qxbench_dialer: qxlte dialer stop exited with %d\n", whole.exitStatus);
            }
        }
    }
    figures.processes = countProcesses();
    figures.moduleNs = median(module);
    figures.floorNs = median(floor);
    figures.pgrepNs = median(pgrep);
    figures.qxlteNs = median(qxlte);
    figures.moduleCalls = countSyscalls({self, "--scan-once"});
    figures.floorCalls = countSyscalls({self, "--floor-once"});
    figures.pgrepCalls = countSyscalls(pgrepArgv());
    if (!opts.qxltePath.empty()) {
        figures.qxlteCalls = countSyscalls(qxlteArgv(opts));
    }
    return figures;
}

double perProcess(double small, double large, const TableFigures &a, const TableFigures &b)
{
    double processes = static_cast<double>(b.processes) - static_cast<double>(a.processes);
    return processes > 0 ? (large - small) / processes : 0.0;
}

// The system calls a scan adds per process, by name, those of at least 0.5.
std::string callMix(const SyscallCount &small, const SyscallCount &large, const TableFigures &a, const TableFigures &b)
{
    std::string mix;
    for (const auto &[name, calls] : large.byName) {
        auto before = small.byName.find(name);
        double smallCalls = before != small.byName.end() ? static_cast<double>(before->second) : 0.0;
        double addedPerProcess = perProcess(smallCalls, static_cast<double>(calls), a, b);
        if (addedPerProcess >= 0.5) {
            char item[64];
            (void)snprintf(item, sizeof(item), "%s%s %.2f", mix.empty() ? "" : ", ", name.c_str(), addedPerProcess);
            mix += item;
        }
    }
    return mix;
}

bool parseOptions(int argc, char **argv, Options &opts)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--sleepers" && hasValue) {
            opts.sleepers = std::strtoul(argv[++i], nullptr, 10);
        } else if (arg == "--runs" && hasValue) {
            opts.runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--json" && hasValue) {
            opts.jsonPath = argv[++i];
        } else if (arg == "--qxlte" && hasValue) {
            opts.qxltePath = argv[++i];
        } else {
            fprintf(stderr, "usage: qxbench_dialer [--sleepers N] [--runs R] [--json FILE] [--qxlte PATH]\n");
            return false;
        }
    }
    return true;
}

void writeJson(const std::string &path, const Options &opts, const TableFigures &a, const TableFigures &b)
{
    auto perProcessCalls = [&](const SyscallCount &small, const SyscallCount &large) {
        return perProcess(static_cast<double>(small.total), static_cast<double>(large.total), a, b);
    };
    bool counted = a.moduleCalls.counted && b.moduleCalls.counted && a.pgrepCalls.counted && b.pgrepCalls.counted;
    bool qxlteCounted = counted && a.qxlteCalls.counted && b.qxlteCalls.counted;
    std::ofstream out(path);
    out << "{\n"
        << "  \"own_pid_namespace\": true,\n"
        << "  \"runs\": " << opts.runs << ",\n"
        << "  \"processes_small\": " << a.processes << ",\n"
        << "  \"processes\": " << b.processes << ",\n"
        << "  \"module_ns\": " << b.moduleNs << ",\n"
        << "  \"floor_ns\": " << b.floorNs << ",\n"
        << "  \"pgrep_ns\": " << b.pgrepNs << ",\n"
        << "  \"pgrep_small_ns\": " << a.pgrepNs << ",\n"
        << "  \"qxlte_measured\": " << (opts.qxltePath.empty() ? "false" : "true") << ",\n"
        << "  \"qxlte_ns\": " << b.qxlteNs << ",\n"
        << "  \"qxlte_small_ns\": " << a.qxlteNs << ",\n"
        << "  \"qxlte_ns_per_process\": " << perProcess(a.qxlteNs, b.qxlteNs, a, b) << ",\n"
        << "  \"module_ns_per_process\": " << perProcess(a.moduleNs, b.moduleNs, a, b) << ",\n"
        << "  \"floor_ns_per_process\": " << perProcess(a.floorNs, b.floorNs, a, b) << ",\n"
        << "  \"pgrep_ns_per_process\": " << perProcess(a.pgrepNs, b.pgrepNs, a, b) << ",\n"
        << "  \"syscalls_counted\": " << (counted ? "true" : "false") << ",\n"
        << "  \"module_syscalls_per_process\": " << perProcessCalls(a.moduleCalls, b.moduleCalls) << ",\n"
        << "  \"floor_syscalls_per_process\": " << perProcessCalls(a.floorCalls, b.floorCalls) << ",\n"
        << "  \"pgrep_syscalls_per_process\": " << perProcessCalls(a.pgrepCalls, b.pgrepCalls) << ",\n"
        << "  \"qxlte_syscalls_counted\": " << (qxlteCounted ? "true" : "false") << ",\n"
        << "  \"qxlte_syscalls_per_process\": " << perProcessCalls(a.qxlteCalls, b.qxlteCalls) << ",\n"
        << "  \"qxlte_syscall_mix\": \"" << callMix(a.qxlteCalls, b.qxlteCalls, a, b) << "\",\n"
        << "  \"module_syscall_mix\": \"" << callMix(a.moduleCalls, b.moduleCalls, a, b) << "\",\n"
        << "  \"floor_syscall_mix\": \"" << callMix(a.floorCalls, b.floorCalls, a, b) << "\",\n"
        << "  \"pgrep_syscall_mix\": \"" << callMix(a.pgrepCalls, b.pgrepCalls, a, b) << "\"\n"
        << "}\n";
}

void printTable(const char *title, const TableFigures &figures)
{
    printf("%s: %zu processes; median of the runs: scan %.3f ms, bare loop %.3f ms, pgrep %.3f ms, "
           "qxlte dialer stop %.3f ms; system calls: scan %llu, bare loop %llu, pgrep %llu, qxlte dialer stop %llu\n",
           title, figures.processes, figures.moduleNs / 1e6, figures.floorNs / 1e6, figures.pgrepNs / 1e6,
           figures.qxlteNs / 1e6, static_cast<unsigned long long>(figures.moduleCalls.total),
           static_cast<unsigned long long>(figures.floorCalls.total),
           static_cast<unsigned long long>(figures.pgrepCalls.total),
           static_cast<unsigned long long>(figures.qxlteCalls.total));
}

void discardLine(void *user, const char *tag, uint32_t level, const char *line)
{
    (void)user;
    (void)tag;
    (void)level;
    (void)line;
}

} // namespace

int main(int argc, char **argv)
{
    qx::test::enterPrivateProcessTable();
    if (!qx::test::privateProcessTableRefusal().empty()) {
        fprintf(stderr,
                "qxbench_dialer: skipped: the scan ends every process named like the dialer that it sees, and no "
                "process table of its own could be made: %s\n",
                qx::test::privateProcessTableRefusal().c_str());
        return kSkipped;
    }
    if (argc == 2 && strcmp(argv[1], "--scan-once") == 0) {
        return _QXCtrl_LteSinglePdnDisable() == 0 ? 0 : 1;
    }
    if (argc == 2 && strcmp(argv[1], "--floor-once") == 0) {
        return scanCommandLinesBare(kDialerMarker) == 0 ? 0 : 1;
    }
    Options opts;
    if (!parseOptions(argc, argv, opts)) {
        return 2;
    }
    (void)QX_AgentLogUseCallback(discardLine, nullptr);
    if (scanCommandLinesBare(kDialerMarker) != 0) {
        fprintf(stderr, "qxbench_dialer: a process named like the dialer runs in the benchmark's own process "
                        "table\n");
        return 2;
    }
    size_t headroom = processHeadroom();
    if (headroom < opts.sleepers + kOwnProcesses) {
        size_t fewer = headroom > kOwnProcesses ? headroom - kOwnProcesses : 0;
        fprintf(stderr, "qxbench_dialer: ulimit -u leaves room for %zu processes; starting %zu sleepers\n", headroom,
                fewer);
        opts.sleepers = fewer;
    }

    // qxlte keeps its state in a directory of the run's own; dialer stop
    // writes nothing there.
    char stateDir[] = "/tmp/qxbench-qxlte-XXXXXX";
    if (!opts.qxltePath.empty()) {
        if (mkdtemp(stateDir) == nullptr) {
            fprintf(stderr, "qxbench_dialer: no state directory for qxlte: %s\n", strerror(errno));
            return 1;
        }
        opts.stateDir = stateDir;
    }

    const std::string self = selfPath();
    TableFigures small = measureTable(opts, self);
    printTable("table as found", small);

    SleeperGroup sleepers;
    std::string error;
    if (!sleepers.start(opts.sleepers, error)) {
        fprintf(stderr, "qxbench_dialer: %s\n", error.c_str());
        return 1;
    }
    TableFigures large = measureTable(opts, self);
    sleepers.stop();
    printTable("with the sleepers", large);

    if (!opts.jsonPath.empty()) {
        writeJson(opts.jsonPath, opts, small, large);
    }
    if (!opts.stateDir.empty() && rmdir(opts.stateDir.c_str()) != 0) {
        fprintf(stderr, "qxbench_dialer: %s was left behind: %s\n", opts.stateDir.c_str(), strerror(errno));
    }
    return 0;
}
