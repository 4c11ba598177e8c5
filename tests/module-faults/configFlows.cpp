// Intake, store, restore and modem detection.
#include <json-c/json.h>

#include <cstring>

#include "faultFlow.h"
#include "fakeAgentCore.h"
#include "lteConfRecord.h"
#include "qxCtrlLte.h"

namespace qx::lte::test {
namespace {

const char kGobiNetQcrmcallMode[] = "/sys/module/GobiNet/parameters/qcrmcall_mode";
const char kGobiNetQmapMode[] = "/sys/module/GobiNet/parameters/qmap_mode";

std::string recordDetail(const QXCTRL_LTE_CONF &conf)
{
    return "type " + std::to_string(conf.LteType) + " enable " + std::to_string(conf.SinglePdnConf.Enable) + " apn '" +
           conf.SinglePdnConf.Apn + "'";
}

Observed intake(const char *apn, bool withSinglePdn)
{
    SinglePdnParam singlePdn = SINGLE_PDN_PARAM__INIT;
    singlePdn.enable = 1;
    singlePdn.apn = const_cast<char *>(apn);
    LteConf message = LTE_CONF__INIT;
    message.singlepdn = withSinglePdn ? &singlePdn : nullptr;
    QXCTRL_LTE_CONF conf{};

    Observed seen;
    seen.result = QXCtrl_LtePbToConf(&message, &conf);
    seen.detail = recordDetail(conf);
    return seen;
}

Observed store(const char *apn)
{
    const QXCTRL_LTE_CONF conf = qx::test::singlePdnRecord(TRUE, apn);
    json_object *layer3 = json_object_new_object();

    Observed seen;
    seen.result = QXCtrl_LteConfToJson(&conf, layer3);
    seen.detail = json_object_to_json_string_ext(layer3, JSON_C_TO_STRING_PLAIN);
    json_object_put(layer3);
    return seen;
}

Observed restore(const char *json)
{
    json_object *layer3 = json_tokener_parse(json);
    QXCTRL_LTE_CONF conf{};
    strcpy(conf.SinglePdnConf.Apn, "before");

    Observed seen;
    seen.result = QXCtrl_LteJsonToConf(layer3, &conf);
    seen.detail = recordDetail(conf);
    json_object_put(layer3);
    return seen;
}

void scriptLsusb(const char *output)
{
    std::string outputText = output;
    fake::core().execResult = [outputText](const char *, char *out, size_t size) {
        (void)snprintf(out, size, "%s", outputText.c_str());
        return 1;
    };
}

} // namespace

std::vector<Flow> configFlows()
{
    std::vector<Flow> flows;

    flows.push_back({"IntakeWithApn",
                     [] {},
                     [] { return intake("internet", true); },
                     {
                         // The APN copy is the only service call: its failure is the APN not fitting.
                         {kCopy, 0, -79, "", nullptr, "apn is overflow"},
                     }});

    // A refused message logs an error statement; every call it makes is a
    // logging call whose failure must not change the refusal.
    flows.push_back({"IntakeWithoutSinglePdn", [] {}, [] { return intake("internet", false); }, {}});

    // Storing calls only the comparisons of the carrier table: json-c's own
    // allocations cannot be made to fail from the agent core.
    flows.push_back({"StoreManualApn", [] {}, [] { return store("internet"); }, {}});

    flows.push_back({"RestoreManualApn",
                     [] {},
                     [] { return restore(R"({"lteEnable":true,"carrier":"manual","apn":"internet"})"); },
                     {
                         // A carrier that cannot be read empties the APN and is no error.
                         {kCopy, 0, 0, "", "type 1 enable 1 apn ''", "Get carrier failed"},
                         // What the APN holds after a failed copy is not defined; the result says it is unusable.
                         {kCopy, 1, -79, "", nullptr, "Get apn failed"},
                     }});

    flows.push_back({"RestoreCarrierDefault",
                     [] {},
                     [] { return restore(R"({"lteEnable":false,"carrier":"cmcc"})"); },
                     {
                         {kCopy, 0, 0, "", "type 1 enable 0 apn ''", "Get carrier failed"},
                         // The default APN's copy is not examined: it always fits.
                         {kCopy, 1, 0, "", nullptr, nullptr},
                     }});

    flows.push_back({"DetectGobiNetSinglePdn",
                     [] {
                         fake::core().files[kGobiNetQcrmcallMode] = "1\n";
                         fake::core().files[kGobiNetQmapMode] = "0\n";
                     },
                     [] {
                         Observed seen;
                         seen.result = QXCtrl_LteGetGobiNetMode();
                         return seen;
                     },
                     {
                         // Any open or read that fails is no known mode; handles opened before are closed.
                         {kOpen, 0, QXCTRL_LTE_TYPE_NONE, "", "", nullptr},
                         {kRead, 0, QXCTRL_LTE_TYPE_NONE, "", "", nullptr},
                         {kOpen, 1, QXCTRL_LTE_TYPE_NONE, "", "", nullptr},
                         {kRead, 1, QXCTRL_LTE_TYPE_NONE, "", "", nullptr},
                     }});

    flows.push_back({"DetectTM22",
                     [] { scriptLsusb("Bus 001 Device 002: ID 1782:000c LTE module\n"); },
                     [] {
                         Observed seen;
                         seen.result = QXCtrl_LteModuleCheckIsTM22();
                         return seen;
                     },
                     {
                         {kExec, 0, FALSE, "", "", "get lsusb failed"},
                     }});

    return flows;
}

} // namespace qx::lte::test
