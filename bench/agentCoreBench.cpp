// The module as the agent runs it: loaded as libqxctrllte.so on the real agent
// core, whose Comware channel leads to the simulated router. The monitor
// callback's steady path, the log statement, and the configuration path next
// to the same work done with bare json-c calls.
#include <benchmark/benchmark.h>
#include <json-c/json.h>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "benchCounters.h"
#include "qxCtrlLte.h"
#include "qxCtrlLteNetconfRequests.h"
#include "quorvexAgentCore.h"
#include "qxComwareSim/Channel.h"
#include "quorvexComwareNetconf.h"
#include "quorvexIo.h"

#define QX_LOG_MODULE_ID 62U
#include "quorvexLogTemplate.h"

namespace {

using namespace qx::bench;

constexpr char kManualApn[] = "internet";

void discardLine(void *user, const char *tag, uint32_t level, const char *line)
{
    (void)user;
    (void)tag;
    (void)level;
    benchmark::DoNotOptimize(line);
}

bool interfacesExist()
{
    return QX_ComwareGetIfIndexByName(QXCTRL_LTE_CHANNEL_IF_NAME) != 0 &&
           QX_ComwareGetIfIndexByName(QXCTRL_LTE_CELLULAR_IF_NAME) != 0;
}

// A fresh simulated router, initialized by the module's own callback.
bool initializeRouter(char *err, size_t errSize)
{
    if (QX_ComwareChannelUseSimulator(nullptr, nullptr, nullptr, err, errSize) != 0) {
        return false;
    }
    QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
    if (!interfacesExist()) {
        (void)snprintf(err, errSize, "the callback did not create the channel interface");
        return false;
    }
    return true;
}

void monitorCallbackSteady(benchmark::State &state)
{
    char err[256] = "";
    if (!initializeRouter(err, sizeof(err))) {
        state.SkipWithError(err);
        return;
    }
    auto callBack = [] { QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr); };
    for (auto _ : state) {
        callBack();
    }
    reportHeapOfOneCall(state, callBack);
}

// The same statement as the module's stop logs when the channel is missing.
void logStatement(benchmark::State &state, uint32_t threshold)
{
    (void)QX_AgentLogSetThreshold(QX_AGENT_LOG_ALL_MODULES, threshold);
    auto statement = [] { QX_LOG_WARNING("Get ifIndex(%s) failed\n", QXCTRL_LTE_CHANNEL_IF_NAME); };
    for (auto _ : state) {
        statement();
    }
    reportHeapOfOneCall(state, statement);
    (void)QX_AgentLogSetThreshold(QX_AGENT_LOG_ALL_MODULES, QX_AGENT_LOG_THRESHOLD_DEFAULT);
}

// The floor of a printed line: the three calls its thread tag must make
// (thread id, process id, thread name), straight to the C library.
void threadTagCalls(benchmark::State &state)
{
    char name[QX_THREAD_NAME_SIZE];
    for (auto _ : state) {
        benchmark::DoNotOptimize(syscall(SYS_gettid));
        benchmark::DoNotOptimize(getpid());
        benchmark::DoNotOptimize(pthread_getname_np(pthread_self(), name, sizeof(name)));
    }
}

// The floor with the statement's eight conversions, each one bare snprintf
// call with its one argument into a fixed buffer: the thread tag's, the
// flex-log record's and the line's six. What a formatter that calls snprintf
// per conversion cannot go below; the printed line's own row adds the
// format's walk, the escaping, the flex-log record and the sink.
void threadTagCallsAndConversions(benchmark::State &state)
{
    char name[QX_THREAD_NAME_SIZE];
    char tag[QX_LOG_THREAD_TAG_SIZE];
    char line[4096];
    const char *volatile ifName = QXCTRL_LTE_CHANNEL_IF_NAME;
    const char *volatile function = "operator()";
    int lineNumber = __LINE__;
    for (auto _ : state) {
        const long tid = syscall(SYS_gettid);
        const long pid = getpid();
        (void)pthread_getname_np(pthread_self(), name, sizeof(name));
        (void)snprintf(tag, sizeof(tag), "[%lu:%lu:%s]", static_cast<unsigned long>(pid),
                       static_cast<unsigned long>(tid), name);
        (void)snprintf(line, sizeof(line), "%s", ifName); // the flex-log record's
        size_t used = static_cast<size_t>(snprintf(line, sizeof(line), "%s", "WARN:"));
        used += static_cast<size_t>(snprintf(line + used, sizeof(line) - used, "%s", "LTE"));
        used += static_cast<size_t>(snprintf(line + used, sizeof(line) - used, "%s", tag));
        used += static_cast<size_t>(snprintf(line + used, sizeof(line) - used, "%s", function));
        used += static_cast<size_t>(snprintf(line + used, sizeof(line) - used, "%d", lineNumber));
        used += static_cast<size_t>(snprintf(line + used, sizeof(line) - used, "%s", ifName));
        benchmark::DoNotOptimize(used);
        benchmark::ClobberMemory();
    }
}

QXCTRL_LTE_CONF manualConf()
{
    QXCTRL_LTE_CONF conf{};
    conf.LteType = QXCTRL_LTE_TYPE_SINGLE_PDN;
    conf.SinglePdnConf.Enable = TRUE;
    (void)snprintf(conf.SinglePdnConf.Apn, sizeof(conf.SinglePdnConf.Apn), "%s", kManualApn);
    return conf;
}

// Times RoundTrip, checks what it restored and counts the heap of one call,
// then frees the object it stored into.
template <typename RoundTrip>
void runRoundTrip(benchmark::State &state, RoundTrip &roundTrip, const QXCTRL_LTE_CONF &restored, json_object *layer3)
{
    for (auto _ : state) {
        roundTrip();
    }
    if (restored.SinglePdnConf.Enable != TRUE || strcmp(restored.SinglePdnConf.Apn, kManualApn) != 0) {
        state.SkipWithError("the restored configuration differs from the stored one");
    }
    reportHeapOfOneCall(state, roundTrip);
    json_object_put(layer3);
}

// Store and restore through the module: four members written, and the three a
// restore of a "manual" carrier reads (lteEnable, carrier, apn) read back.
void confJsonRoundTrip(benchmark::State &state)
{
    json_object *layer3 = json_object_new_object();
    const QXCTRL_LTE_CONF conf = manualConf();
    QXCTRL_LTE_CONF restored{};
    auto roundTrip = [&] {
        QX_ERR_T stored = QXCtrl_LteConfToJson(&conf, layer3);
        QX_ERR_T read = QXCtrl_LteJsonToConf(layer3, &restored);
        benchmark::DoNotOptimize(stored + read);
    };
    runRoundTrip(state, roundTrip, restored, layer3);
}

// A copy as careful code without the agent core would make it: whole or not at
// all.
void copyBounded(char *dst, size_t dstSize, const char *src)
{
    size_t length = src != nullptr ? strlen(src) : dstSize;
    if (length >= dstSize) {
        dst[0] = '\0';
        return;
    }
    memcpy(dst, src, length + 1);
}

// The same members added and read with json-c calls alone, copied into the
// same fixed buffers.
void bareJsonRoundTrip(benchmark::State &state)
{
    json_object *layer3 = json_object_new_object();
    QXCTRL_LTE_CONF restored{};
    char carrier[16];
    auto roundTrip = [&] {
        json_object_object_add(layer3, "lteEnable", json_object_new_boolean(1));
        json_object_object_add(layer3, "carrier", json_object_new_string("manual"));
        json_object_object_add(layer3, "apn", json_object_new_string(kManualApn));
        json_object_object_add(layer3, "dialNumber", json_object_new_string("*99#"));
        json_object *member = nullptr;
        if (json_object_object_get_ex(layer3, "lteEnable", &member)) {
            restored.SinglePdnConf.Enable = json_object_get_boolean(member) ? TRUE : FALSE;
        }
        (void)json_object_object_get_ex(layer3, "carrier", &member);
        copyBounded(carrier, sizeof(carrier), json_object_get_string(member));
        (void)json_object_object_get_ex(layer3, "apn", &member);
        copyBounded(restored.SinglePdnConf.Apn, sizeof(restored.SinglePdnConf.Apn), json_object_get_string(member));
        benchmark::DoNotOptimize(carrier);
        benchmark::DoNotOptimize(restored);
    };
    for (auto _ : state) {
        roundTrip();
    }
    reportHeapOfOneCall(state, roundTrip);
    json_object_put(layer3);
}

// Bound of the module's exact comparisons: the constant with its terminator.
constexpr size_t boundOf(const char *constant)
{
    return __builtin_strlen(constant) + 1;
}

// The floor of the module's store and restore: the same json-c calls with
// their results checked, and the agent-core calls the module must make for
// a "manual" carrier, as it makes them: three comparisons of the APN with the
// carriers' default APNs, the carrier copied, compared with the three carrier
// names and with "manual", the APN copied.
void floorJsonRoundTrip(benchmark::State &state)
{
    static const char *const kDefaultApns[] = {"cmnet", "3gnet", "ctnet"};
    static const char *const kCarriers[] = {"cmcc", "cucc", "ctcc"};
    json_object *layer3 = json_object_new_object();
    const QXCTRL_LTE_CONF conf = manualConf();
    QXCTRL_LTE_CONF restored{};
    char carrier[16];
    auto add = [&](const char *key, json_object *value) {
        return value != nullptr && json_object_object_add(layer3, key, value) == 0;
    };
    auto roundTrip = [&] {
        bool stored = add("lteEnable", json_object_new_boolean(conf.SinglePdnConf.Enable));
        int differ = 0;
        for (const char *apn : kDefaultApns) {
            differ += QX_SafeStrCmp(conf.SinglePdnConf.Apn, apn, boundOf(apn)) != 0 ? 1 : 0;
        }
        stored = stored && add("carrier", json_object_new_string("manual"));
        stored = stored && add("apn", json_object_new_string(conf.SinglePdnConf.Apn));
        stored = stored && add("dialNumber", json_object_new_string("*99#"));
        json_object *member = nullptr;
        if (json_object_object_get_ex(layer3, "lteEnable", &member)) {
            restored.SinglePdnConf.Enable = json_object_get_boolean(member) ? TRUE : FALSE;
        }
        member = nullptr;
        (void)json_object_object_get_ex(layer3, "carrier", &member);
        bool fits = QX_SafeStrCopy(carrier, sizeof(carrier), json_object_get_string(member)) < sizeof(carrier);
        for (const char *name : kCarriers) {
            differ += QX_SafeStrCmp(carrier, name, boundOf(name)) != 0 ? 1 : 0;
        }
        differ += QX_SafeStrCmp(carrier, "manual", boundOf("manual")) != 0 ? 1 : 0;
        member = nullptr;
        (void)json_object_object_get_ex(layer3, "apn", &member);
        fits = fits && QX_SafeStrCopy(restored.SinglePdnConf.Apn, sizeof(restored.SinglePdnConf.Apn),
                                      json_object_get_string(member)) < sizeof(restored.SinglePdnConf.Apn);
        benchmark::DoNotOptimize(stored && fits);
        benchmark::DoNotOptimize(differ);
        benchmark::DoNotOptimize(restored);
    };
    runRoundTrip(state, roundTrip, restored, layer3);
}

// The agent-core calls of one store and restore alone (seven comparisons,
// two copies): the agent core's share of the floor.
void agentCoreStringCalls(benchmark::State &state)
{
    char carrier[16];
    char apn[64];
    auto calls = [&] {
        int differ = 0;
        for (const char *constant : {"cmnet", "3gnet", "ctnet"}) {
            differ += QX_SafeStrCmp(kManualApn, constant, boundOf(constant));
        }
        size_t length = QX_SafeStrCopy(carrier, sizeof(carrier), "manual");
        for (const char *constant : {"cmcc", "cucc", "ctcc", "manual"}) {
            differ += QX_SafeStrCmp(carrier, constant, boundOf(constant));
        }
        length += QX_SafeStrCopy(apn, sizeof(apn), kManualApn);
        benchmark::DoNotOptimize(differ + length);
        benchmark::DoNotOptimize(carrier);
        benchmark::DoNotOptimize(apn);
    };
    for (auto _ : state) {
        calls();
    }
    reportHeapOfOneCall(state, calls);
}

void pbToConf(benchmark::State &state)
{
    SinglePdnParam singlePdn = SINGLE_PDN_PARAM__INIT;
    singlePdn.enable = 1;
    singlePdn.apn = const_cast<char *>("cmnet");
    LteConf message = LTE_CONF__INIT;
    message.singlepdn = &singlePdn;
    QXCTRL_LTE_CONF conf{};
    auto convert = [&] {
        QX_ERR_T ret = QXCtrl_LtePbToConf(&message, &conf);
        benchmark::DoNotOptimize(ret);
        benchmark::DoNotOptimize(conf);
    };
    for (auto _ : state) {
        convert();
    }
    reportHeapOfOneCall(state, convert);
}

// QX_NETCONF_CHANNEL_UP_XML applied by the simulated router through the
// channel in memory: what the NETCONF round trip costs without SSH.
void simulatedRouterEditConfig(benchmark::State &state)
{
    char err[256] = "";
    if (!initializeRouter(err, sizeof(err))) {
        state.SkipWithError(err);
        return;
    }
    char request[QXCTRL_LTE_XML_REQUEST_SIZE];
    (void)snprintf(request, sizeof(request), QX_NETCONF_CHANNEL_UP_XML,
                   QX_ComwareGetIfIndexByName(QXCTRL_LTE_CHANNEL_IF_NAME));
    for (auto _ : state) {
        if (QX_ComwareNetconfSendRequestSyncXml(request, QX_NETCONF_EDIT_CONFIG, QX_NETCONF_EDIT_CREATE, 0) < 0) {
            state.SkipWithError("the simulated router refused the request");
            break;
        }
    }
}

void registerAll()
{
    benchmark::RegisterBenchmark("monitor_callback/steady/agent_core_sim_router", monitorCallbackSteady);
    benchmark::RegisterBenchmark("log_statement/printed/agent_core", logStatement, 0U);
    benchmark::RegisterBenchmark("log_statement/not_printed/agent_core", logStatement, QX_AGENT_LOG_THRESHOLD_OFF);
    benchmark::RegisterBenchmark("reference/thread_tag_calls", threadTagCalls);
    benchmark::RegisterBenchmark("reference/thread_tag_calls_and_eight_snprintf", threadTagCallsAndConversions);
    benchmark::RegisterBenchmark("json/module_store_restore", confJsonRoundTrip);
    benchmark::RegisterBenchmark("json/floor_json_c_agent_core_calls", floorJsonRoundTrip);
    benchmark::RegisterBenchmark("json/agent_core_string_calls", agentCoreStringCalls);
    benchmark::RegisterBenchmark("json/bare_json_c", bareJsonRoundTrip);
    benchmark::RegisterBenchmark("pb_to_conf", pbToConf);
    benchmark::RegisterBenchmark("simulated_router/edit_config_in_memory", simulatedRouterEditConfig);
}

} // namespace

int main(int argc, char **argv)
{
    (void)QX_AgentLogUseCallback(discardLine, nullptr);
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
