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
    const char *name;
    const QXCTRL_LTE_NETCONF_REQUEST *request;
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

// Counters of the agent core over the last runs calls, per call.
void reportCorePerCall(benchmark::State &state, uint64_t runs)
{
    const Counters &counters = count();
    double calls = static_cast<double>(runs);
    state.counters["requests"] = static_cast<double>(counters.sent) / calls;
    state.counters["chars"] = counters.sent != 0 ? static_cast<double>(counters.sentBytes) / counters.sent : 0.0;
    state.counters["core_allocs"] = static_cast<double>(counters.agentAllocs) / calls;
    state.counters["core_bytes"] = static_cast<double>(counters.agentAllocBytes) / calls;
}

void buildAndSend(benchmark::State &state, const QXCTRL_LTE_NETCONF_REQUEST *request)
{
    setRouter(RouterState::Initialized);
    setLogThreshold(2);
    std::vector<char> xmlRequest(QXCTRL_LTE_XML_REQUEST_SIZE);
    QX_ERR_T ret = 0;
    auto send = [&] {
        BOOL goesOn =
            _QXCtrl_LteNetconfBuildAndSend(__func__, __LINE__, xmlRequest.data(), request, kChannelIndex, &ret);
        benchmark::DoNotOptimize(goesOn);
    };
    resetCount();
    for (auto _ : state) {
        send();
    }
    reportCorePerCall(state, state.iterations());
    reportHeapOfOneCall(state, send);
}

// QXCtrl_LteEnableIpv4 with Enable TRUE on a router whose interfaces exist:
// the stop (CHANNEL_DOWN), then the start (CHANNEL_UP, CHANNEL_EDIT).
void activation(benchmark::State &state)
{
    setRouter(RouterState::Initialized);
    setLogThreshold(2);
    const QXCTRL_LTE_CONF conf = qx::test::singlePdnRecord(TRUE);
    auto activate = [&] {
        QX_ERR_T ret = QXCtrl_LteEnableIpv4(QXCTRL_LTE_CHANNEL_IF_NAME, &conf);
        benchmark::DoNotOptimize(ret);
    };
    resetCount();
    for (auto _ : state) {
        activate();
    }
    reportCorePerCall(state, state.iterations());
    reportHeapOfOneCall(state, activate);
}

// The callback's steady path: both interfaces found, nothing else done.
void monitorCallbackSteady(benchmark::State &state)
{
    setRouter(RouterState::Initialized);
    setLogThreshold(2);
    auto callBack = [] { QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr); };
    resetCount();
    for (auto _ : state) {
        callBack();
    }
    reportCorePerCall(state, state.iterations());
    state.counters["lookups"] = static_cast<double>(count().lookups) / state.iterations();
    reportHeapOfOneCall(state, callBack);
}

// The callback on a router without the channel interface, service enabled:
// the initialization series, then the stop and the start (eight requests).
void monitorCallbackInitializing(benchmark::State &state)
{
    setLogThreshold(2);
    setRouter(RouterState::ChannelMissing);
    const QXCTRL_LTE_CONF conf = qx::test::singlePdnRecord(TRUE);
    (void)QXCtrl_LteEnableIpv4(QXCTRL_LTE_CHANNEL_IF_NAME, &conf); // only records the switch
    auto callBack = [] {
        setRouter(RouterState::ChannelMissing);
        QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
    };
    resetCount();
    for (auto _ : state) {
        callBack();
    }
    reportCorePerCall(state, state.iterations());
    reportHeapOfOneCall(state, callBack);
}

// One warning statement with a text argument, as the module's stop logs it.
// Printed: the thread tag is made and the log function called (it discards).
void logStatement(benchmark::State &state, uint32_t threshold)
{
    setLogThreshold(threshold);
    auto statement = [] { QX_LOG_WARNING("Get ifIndex(%s) failed\n", QXCTRL_LTE_CHANNEL_IF_NAME); };
    resetCount();
    for (auto _ : state) {
        statement();
    }
    state.counters["printed"] = static_cast<double>(count().linesPrinted) / state.iterations();
    reportHeapOfOneCall(state, statement);
    setLogThreshold(2);
}

// What one system call costs on this machine: a printed line makes three for
// its thread tag (thread id, process id, thread name).
void oneSystemCall(benchmark::State &state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(syscall(SYS_getppid));
    }
}

void registerAll()
{
    for (const RequestCase &request : kRequests) {
        benchmark::RegisterBenchmark((std::string("request/") + request.name).c_str(), buildAndSend, request.request);
    }
    benchmark::RegisterBenchmark("activation/enable_initialized", activation);
    benchmark::RegisterBenchmark("monitor_callback/steady/counting_core", monitorCallbackSteady);
    benchmark::RegisterBenchmark("monitor_callback/initializing/counting_core", monitorCallbackInitializing);
    benchmark::RegisterBenchmark("log_statement/printed/counting_core", logStatement, 0U);
    benchmark::RegisterBenchmark("log_statement/not_printed/counting_core", logStatement, 5U);
    benchmark::RegisterBenchmark("reference/one_system_call", oneSystemCall);
}

} // namespace

int main(int argc, char **argv)
{
    fake::reset(fake::Mode::Count);
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
