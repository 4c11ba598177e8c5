// The module's own work, on the fake agent core in its Count mode: each request through the
// build-and-send step, the activation and the monitor callback with the
// requests they send and the blocks they take, and the log statement.
//
// The module's object files are linked into this program, so the internal
// build-and-send step can be driven one request at a time.
#include <benchmark/benchmark.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "benchCounters.h"
#include "fakeAgentCore.h"
#include "lteConfRecord.h"

#include "qxCtrlLte.h"
#include "qxCtrlLteLog.h"
#include "qxCtrlLteNetconfRequests.h"
#include "qxCtrlLteNetconfSend.h"

namespace fake = qx::lte::test::fake;

namespace {

using namespace qx::bench;
using namespace fake::counting;

struct RequestCase {
    const char *Name;
    const QXCTRL_LTE_NETCONF_REQUEST *Request;
};

// In the order the module sends them on a fresh router.
const RequestCase kRequests[] = {
    {"QX_NETCONF_CELLULAR_DEL_XML", &g_QXCtrlLteCellularDel},
    {"QX_NETCONF_CELLULAR_INIT_XML", &g_QXCtrlLteCellularInit},
    {"QX_NETCONF_DDR_INIT_XML", &g_QXCtrlLteDdrInit},
    {"QX_NETCONF_CHANNEL_INIT_XML", &g_QXCtrlLteChannelInit},
    {"QX_NETCONF_SECURITY_INIT_XML", &g_QXCtrlLteSecurityInit},
    {"QX_NETCONF_CHANNEL_DOWN_XML", &g_QXCtrlLteChannelDown},
    {"QX_NETCONF_CHANNEL_UP_XML", &g_QXCtrlLteChannelUp},
    {"QX_NETCONF_CHANNEL_EDIT_XML", &g_QXCtrlLteChannelEdit},
};

// Counters of the agent core over the last Runs calls, per call.
void ReportCorePerCall(benchmark::State &State, uint64_t Runs)
{
    const Counters &count = Count();
    double runs = static_cast<double>(Runs);
    State.counters["requests"] = static_cast<double>(count.Sent) / runs;
    State.counters["chars"] = count.Sent != 0 ? static_cast<double>(count.SentBytes) / count.Sent : 0.0;
    State.counters["core_allocs"] = static_cast<double>(count.AgentAllocs) / runs;
    State.counters["core_bytes"] = static_cast<double>(count.AgentAllocBytes) / runs;
}

void BuildAndSend(benchmark::State &State, const QXCTRL_LTE_NETCONF_REQUEST *Request)
{
    SetRouter(RouterState::Initialized);
    SetLogThreshold(2);
    std::vector<char> xmlRequest(QXCTRL_LTE_XML_REQUEST_SIZE);
    QX_ERR_T ret = 0;
    auto send = [&] {
        BOOL goesOn =
            _QXCtrl_LteNetconfBuildAndSend(__func__, __LINE__, xmlRequest.data(), Request, kChannelIndex, &ret);
        benchmark::DoNotOptimize(goesOn);
    };
    ResetCount();
    for (auto _ : State) {
        send();
    }
    ReportCorePerCall(State, State.iterations());
    ReportHeapOfOneCall(State, send);
}

// QXCtrl_LteEnableIpv4 with Enable TRUE on a router whose interfaces exist:
// the stop (CHANNEL_DOWN), then the start (CHANNEL_UP, CHANNEL_EDIT).
void Activation(benchmark::State &State)
{
    SetRouter(RouterState::Initialized);
    SetLogThreshold(2);
    const QXCTRL_LTE_CONF conf = qx::test::SinglePdnRecord(TRUE);
    auto activate = [&] {
        QX_ERR_T ret = QXCtrl_LteEnableIpv4(QXCTRL_LTE_CHANNEL_IF_NAME, &conf);
        benchmark::DoNotOptimize(ret);
    };
    ResetCount();
    for (auto _ : State) {
        activate();
    }
    ReportCorePerCall(State, State.iterations());
    ReportHeapOfOneCall(State, activate);
}

// The callback's steady path: both interfaces found, nothing else done.
void MonitorCallbackSteady(benchmark::State &State)
{
    SetRouter(RouterState::Initialized);
    SetLogThreshold(2);
    auto callBack = [] { QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr); };
    ResetCount();
    for (auto _ : State) {
        callBack();
    }
    ReportCorePerCall(State, State.iterations());
    State.counters["lookups"] = static_cast<double>(Count().Lookups) / State.iterations();
    ReportHeapOfOneCall(State, callBack);
}

// The callback on a router without the channel interface, service enabled:
// the initialization series, then the stop and the start (eight requests).
void MonitorCallbackInitializing(benchmark::State &State)
{
    SetLogThreshold(2);
    SetRouter(RouterState::ChannelMissing);
    const QXCTRL_LTE_CONF conf = qx::test::SinglePdnRecord(TRUE);
    (void)QXCtrl_LteEnableIpv4(QXCTRL_LTE_CHANNEL_IF_NAME, &conf); // only records the switch
    auto callBack = [] {
        SetRouter(RouterState::ChannelMissing);
        QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
    };
    ResetCount();
    for (auto _ : State) {
        callBack();
    }
    ReportCorePerCall(State, State.iterations());
    ReportHeapOfOneCall(State, callBack);
}

// One warning statement with a text argument, as the module's stop logs it.
// Printed: the thread tag is made and the log function called (it discards).
void LogStatement(benchmark::State &State, uint32_t Threshold)
{
    SetLogThreshold(Threshold);
    auto statement = [] { QX_LOG_WARNING("Get ifIndex(%s) failed\n", QXCTRL_LTE_CHANNEL_IF_NAME); };
    ResetCount();
    for (auto _ : State) {
        statement();
    }
    State.counters["printed"] = static_cast<double>(Count().LinesPrinted) / State.iterations();
    ReportHeapOfOneCall(State, statement);
    SetLogThreshold(2);
}

// What one system call costs on this machine: a printed line makes three for
// its thread tag (thread id, process id, thread name).
void OneSystemCall(benchmark::State &State)
{
    for (auto _ : State) {
        benchmark::DoNotOptimize(syscall(SYS_getppid));
    }
}

void RegisterAll()
{
    for (const RequestCase &request : kRequests) {
        benchmark::RegisterBenchmark((std::string("request/") + request.Name).c_str(), BuildAndSend, request.Request);
    }
    benchmark::RegisterBenchmark("activation/enable_initialized", Activation);
    benchmark::RegisterBenchmark("monitor_callback/steady/counting_core", MonitorCallbackSteady);
    benchmark::RegisterBenchmark("monitor_callback/initializing/counting_core", MonitorCallbackInitializing);
    benchmark::RegisterBenchmark("log_statement/printed/counting_core", LogStatement, 0U);
    benchmark::RegisterBenchmark("log_statement/not_printed/counting_core", LogStatement, 5U);
    benchmark::RegisterBenchmark("reference/one_system_call", OneSystemCall);
}

} // namespace

int main(int argc, char **argv)
{
    fake::Reset(fake::Mode::Count);
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
