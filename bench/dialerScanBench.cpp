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
    size_t Sleepers = kDefaultSleepers;
    int Runs = kDefaultRuns;
    std::string JsonPath;
    std::string QxltePath = QXBENCH_QXLTE_BINARY; // empty: qxlte is not measured
    std::string StateDir;                         // qxlte's, made for the run
};

// The ways to scan, as measured on one process table.
struct TableFigures {
    size_t Processes = 0;
    uint64_t ModuleNs = 0; // medians over the runs
    uint64_t FloorNs = 0;
    uint64_t PgrepNs = 0;
    uint64_t QxlteNs = 0;
    SyscallCount ModuleCalls;
    SyscallCount FloorCalls;
    SyscallCount PgrepCalls;
    SyscallCount QxlteCalls;
};

std::string SelfPath()
{
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) {
        return "qxbench_dialer";
    }
    path[length] = '\0';
    return path;
}

uint64_t Median(std::vector<uint64_t> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values.empty() ? 0 : Values[Values.size() / 2];
}

const std::vector<std::string> &PgrepArgv()
{
    static const std::vector<std::string> argv = {"pgrep", "-f", kDialerMarker};
    return argv;
}

std::vector<std::string> QxlteArgv(const Options &Opts)
{
    return {Opts.QxltePath, "--state-dir", Opts.StateDir, "dialer", "stop"};
}

TableFigures MeasureTable(const Options &Opts, const std::string &Self)
{
    TableFigures figures;
    std::vector<uint64_t> module, floor, pgrep, qxlte;
    // Interleaved, so that a slow spell of the machine touches them all.
    for (int run = 0; run < Opts.Runs; ++run) {
        uint64_t start = MonotonicNs();
        QX_ERR_T ret = _QXCtrl_LteSinglePdnDisable();
        module.push_back(MonotonicNs() - start);
        if (ret != 0) {
            fprintf(stderr, "qxbench_dialer: the scan returned %d\n", ret);
        }
        start = MonotonicNs();
        size_t found = ScanCommandLinesBare(kDialerMarker);
        floor.push_back(MonotonicNs() - start);
        if (found != 0) {
            fprintf(stderr, "qxbench_dialer: a dialer appeared during the runs\n");
        }
        pgrep.push_back(RunChild(PgrepArgv()).ElapsedNs);
        if (!Opts.QxltePath.empty()) {
            ChildRun whole = RunChild(QxlteArgv(Opts));
            qxlte.push_back(whole.ElapsedNs);
            if (whole.ExitStatus != 0) {
                fprintf(stderr, "qxbench_dialer: qxlte dialer stop exited with %d\n", whole.ExitStatus);
            }
        }
    }
    figures.Processes = CountProcesses();
    figures.ModuleNs = Median(module);
    figures.FloorNs = Median(floor);
    figures.PgrepNs = Median(pgrep);
    figures.QxlteNs = Median(qxlte);
    figures.ModuleCalls = CountSyscalls({Self, "--scan-once"});
    figures.FloorCalls = CountSyscalls({Self, "--floor-once"});
    figures.PgrepCalls = CountSyscalls(PgrepArgv());
    if (!Opts.QxltePath.empty()) {
        figures.QxlteCalls = CountSyscalls(QxlteArgv(Opts));
    }
    return figures;
}

double PerProcess(double Small, double Large, const TableFigures &A, const TableFigures &B)
{
    double processes = static_cast<double>(B.Processes) - static_cast<double>(A.Processes);
    return processes > 0 ? (Large - Small) / processes : 0.0;
}

// The system calls a scan adds per process, by name, those of at least 0.5.
std::string CallMix(const SyscallCount &Small, const SyscallCount &Large, const TableFigures &A, const TableFigures &B)
{
    std::string mix;
    for (const auto &[name, calls] : Large.ByName) {
        auto before = Small.ByName.find(name);
        double small = before != Small.ByName.end() ? static_cast<double>(before->second) : 0.0;
        double perProcess = PerProcess(small, static_cast<double>(calls), A, B);
        if (perProcess >= 0.5) {
            char item[64];
            (void)snprintf(item, sizeof(item), "%s%s %.2f", mix.empty() ? "" : ", ", name.c_str(), perProcess);
            mix += item;
        }
    }
    return mix;
}

bool ParseOptions(int argc, char **argv, Options &Opts)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--sleepers" && hasValue) {
            Opts.Sleepers = std::strtoul(argv[++i], nullptr, 10);
        } else if (arg == "--runs" && hasValue) {
            Opts.Runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--json" && hasValue) {
            Opts.JsonPath = argv[++i];
        } else if (arg == "--qxlte" && hasValue) {
            Opts.QxltePath = argv[++i];
        } else {
            fprintf(stderr, "usage: qxbench_dialer [--sleepers N] [--runs R] [--json FILE] [--qxlte PATH]\n");
            return false;
        }
    }
    return true;
}

void WriteJson(const std::string &Path, const Options &Opts, const TableFigures &A, const TableFigures &B)
{
    auto perProcessCalls = [&](const SyscallCount &Small, const SyscallCount &Large) {
        return PerProcess(static_cast<double>(Small.Total), static_cast<double>(Large.Total), A, B);
    };
    bool counted = A.ModuleCalls.Counted && B.ModuleCalls.Counted && A.PgrepCalls.Counted && B.PgrepCalls.Counted;
    bool qxlteCounted = counted && A.QxlteCalls.Counted && B.QxlteCalls.Counted;
    std::ofstream out(Path);
    out << "{\n"
        << "  \"own_pid_namespace\": true,\n"
        << "  \"runs\": " << Opts.Runs << ",\n"
        << "  \"processes_small\": " << A.Processes << ",\n"
        << "  \"processes\": " << B.Processes << ",\n"
        << "  \"module_ns\": " << B.ModuleNs << ",\n"
        << "  \"floor_ns\": " << B.FloorNs << ",\n"
        << "  \"pgrep_ns\": " << B.PgrepNs << ",\n"
        << "  \"pgrep_small_ns\": " << A.PgrepNs << ",\n"
        << "  \"qxlte_measured\": " << (Opts.QxltePath.empty() ? "false" : "true") << ",\n"
        << "  \"qxlte_ns\": " << B.QxlteNs << ",\n"
        << "  \"qxlte_small_ns\": " << A.QxlteNs << ",\n"
        << "  \"qxlte_ns_per_process\": " << PerProcess(A.QxlteNs, B.QxlteNs, A, B) << ",\n"
        << "  \"module_ns_per_process\": " << PerProcess(A.ModuleNs, B.ModuleNs, A, B) << ",\n"
        << "  \"floor_ns_per_process\": " << PerProcess(A.FloorNs, B.FloorNs, A, B) << ",\n"
        << "  \"pgrep_ns_per_process\": " << PerProcess(A.PgrepNs, B.PgrepNs, A, B) << ",\n"
        << "  \"syscalls_counted\": " << (counted ? "true" : "false") << ",\n"
        << "  \"module_syscalls_per_process\": " << perProcessCalls(A.ModuleCalls, B.ModuleCalls) << ",\n"
        << "  \"floor_syscalls_per_process\": " << perProcessCalls(A.FloorCalls, B.FloorCalls) << ",\n"
        << "  \"pgrep_syscalls_per_process\": " << perProcessCalls(A.PgrepCalls, B.PgrepCalls) << ",\n"
        << "  \"qxlte_syscalls_counted\": " << (qxlteCounted ? "true" : "false") << ",\n"
        << "  \"qxlte_syscalls_per_process\": " << perProcessCalls(A.QxlteCalls, B.QxlteCalls) << ",\n"
        << "  \"qxlte_syscall_mix\": \"" << CallMix(A.QxlteCalls, B.QxlteCalls, A, B) << "\",\n"
        << "  \"module_syscall_mix\": \"" << CallMix(A.ModuleCalls, B.ModuleCalls, A, B) << "\",\n"
        << "  \"floor_syscall_mix\": \"" << CallMix(A.FloorCalls, B.FloorCalls, A, B) << "\",\n"
        << "  \"pgrep_syscall_mix\": \"" << CallMix(A.PgrepCalls, B.PgrepCalls, A, B) << "\"\n"
        << "}\n";
}

void PrintTable(const char *Title, const TableFigures &Figures)
{
    printf("%s: %zu processes; median of the runs: scan %.3f ms, bare loop %.3f ms, pgrep %.3f ms, "
           "qxlte dialer stop %.3f ms; system calls: scan %llu, bare loop %llu, pgrep %llu, qxlte dialer stop %llu\n",
           Title, Figures.Processes, Figures.ModuleNs / 1e6, Figures.FloorNs / 1e6, Figures.PgrepNs / 1e6,
           Figures.QxlteNs / 1e6, static_cast<unsigned long long>(Figures.ModuleCalls.Total),
           static_cast<unsigned long long>(Figures.FloorCalls.Total),
           static_cast<unsigned long long>(Figures.PgrepCalls.Total),
           static_cast<unsigned long long>(Figures.QxlteCalls.Total));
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
    qx::test::EnterPrivateProcessTable();
    if (!qx::test::PrivateProcessTableRefusal().empty()) {
        fprintf(stderr,
                "qxbench_dialer: skipped: the scan ends every process named like the dialer that it sees, and no "
                "process table of its own could be made: %s\n",
                qx::test::PrivateProcessTableRefusal().c_str());
        return kSkipped;
    }
    if (argc == 2 && strcmp(argv[1], "--scan-once") == 0) {
        return _QXCtrl_LteSinglePdnDisable() == 0 ? 0 : 1;
    }
    if (argc == 2 && strcmp(argv[1], "--floor-once") == 0) {
        return ScanCommandLinesBare(kDialerMarker) == 0 ? 0 : 1;
    }
    Options opts;
    if (!ParseOptions(argc, argv, opts)) {
        return 2;
    }
    (void)QX_AgentLogUseCallback(DiscardLine, nullptr);
    if (ScanCommandLinesBare(kDialerMarker) != 0) {
        fprintf(stderr, "qxbench_dialer: a process named like the dialer runs in the benchmark's own process "
                        "table\n");
        return 2;
    }
    size_t headroom = ProcessHeadroom();
    if (headroom < opts.Sleepers + kOwnProcesses) {
        size_t fewer = headroom > kOwnProcesses ? headroom - kOwnProcesses : 0;
        fprintf(stderr, "qxbench_dialer: ulimit -u leaves room for %zu processes; starting %zu sleepers\n", headroom,
                fewer);
        opts.Sleepers = fewer;
    }

    // qxlte keeps its state in a directory of the run's own; dialer stop
    // writes nothing there.
    char stateDir[] = "/tmp/qxbench-qxlte-XXXXXX";
    if (!opts.QxltePath.empty()) {
        if (mkdtemp(stateDir) == nullptr) {
            fprintf(stderr, "qxbench_dialer: no state directory for qxlte: %s\n", strerror(errno));
            return 1;
        }
        opts.StateDir = stateDir;
    }

    const std::string self = SelfPath();
    TableFigures small = MeasureTable(opts, self);
    PrintTable("table as found", small);

    SleeperGroup sleepers;
    std::string error;
    if (!sleepers.Start(opts.Sleepers, error)) {
        fprintf(stderr, "qxbench_dialer: %s\n", error.c_str());
        return 1;
    }
    TableFigures large = MeasureTable(opts, self);
    sleepers.Stop();
    PrintTable("with the sleepers", large);

    if (!opts.JsonPath.empty()) {
        WriteJson(opts.JsonPath, opts, small, large);
    }
    if (!opts.StateDir.empty() && rmdir(opts.StateDir.c_str()) != 0) {
        fprintf(stderr, "qxbench_dialer: %s was left behind: %s\n", opts.StateDir.c_str(), strerror(errno));
    }
    return 0;
}
