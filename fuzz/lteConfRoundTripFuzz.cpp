// Bytes as the controller's LteConf message: decoded, taken in, stored into a
// layer-3 JSON object and restored from it (directly and from the object's
// text, as the agent persists it). A configuration that is taken in must
// restore to the same Enable and Apn.
#include <json-c/json.h>

#include <cstdint>
#include <cstring>

#include "fakeAgentCore.h"
#include "fuzzCheck.h"
#include "qxCtrlLte.h"

namespace fake = qx::lte::test::fake;

namespace {

// Filled into records before the module writes them, so that a field the
// module should have written and did not shows up.
constexpr unsigned char kUnwritten = 0xA5;

const char *memberText(json_object *object, const char *key)
{
    json_object *member = nullptr;
    QX_FUZZ_CHECK(json_object_object_get_ex(object, key, &member));
    return json_object_get_string(member);
}

const char *carrierOfApn(const char *apn)
{
    static const char *const kDefaults[][2] = {{"cmnet", "cmcc"}, {"3gnet", "cucc"}, {"ctnet", "ctcc"}};
    for (const auto &row : kDefaults) {
        if (strcmp(apn, row[0]) == 0) {
            return row[1];
        }
    }
    return apn[0] == '\0' ? "" : "manual";
}

void checkRestores(json_object *layer3Json, const QXCTRL_LTE_CONF &stored)
{
    QXCTRL_LTE_CONF restored;
    memset(&restored, kUnwritten, sizeof(restored));
    QX_FUZZ_CHECK(QXCtrl_LteJsonToConf(layer3Json, &restored) == 0);
    QX_FUZZ_CHECK(restored.LteType == QXCTRL_LTE_TYPE_SINGLE_PDN);
    QX_FUZZ_CHECK(restored.SinglePdnConf.Enable == (stored.SinglePdnConf.Enable != 0 ? TRUE : FALSE));
    QX_FUZZ_CHECK(memchr(restored.SinglePdnConf.Apn, '\0', sizeof(restored.SinglePdnConf.Apn)) != nullptr);
    QX_FUZZ_CHECK(strcmp(restored.SinglePdnConf.Apn, stored.SinglePdnConf.Apn) == 0);
    QX_FUZZ_CHECK(QXCtrl_LteConfIsSame(&stored, &restored) == TRUE);
}

void checkStoreAndRestore(const QXCTRL_LTE_CONF &conf)
{
    json_object *layer3 = json_object_new_object();
    QX_FUZZ_CHECK(QXCtrl_LteConfToJson(&conf, layer3) == 0);
    QX_FUZZ_CHECK(strcmp(memberText(layer3, "carrier"), carrierOfApn(conf.SinglePdnConf.Apn)) == 0);
    QX_FUZZ_CHECK(strcmp(memberText(layer3, "apn"), conf.SinglePdnConf.Apn) == 0);
    QX_FUZZ_CHECK(strcmp(memberText(layer3, "dialNumber"), "*99#") == 0);
    checkRestores(layer3, conf);

    json_object *reread = json_tokener_parse(json_object_to_json_string_ext(layer3, JSON_C_TO_STRING_PLAIN));
    QX_FUZZ_CHECK(reread != nullptr);
    checkRestores(reread, conf);

    json_object_put(reread);
    json_object_put(layer3);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    fake::reset(fake::Mode::NoStrings);
    LteConf *message = lte_conf__unpack(nullptr, Size, Data);
    if (message == nullptr) {
        return 0;
    }

    QXCTRL_LTE_CONF conf;
    memset(&conf, kUnwritten, sizeof(conf));
    QX_ERR_T ret = QXCtrl_LtePbToConf(message, &conf);

    const SinglePdnParam *singlePdn = message->singlepdn;
    const char *apn = singlePdn != nullptr && singlePdn->apn != nullptr ? singlePdn->apn : "";
    if (singlePdn == nullptr) {
        QX_FUZZ_CHECK(ret == -22);
    } else if (strlen(apn) >= QXCTRL_LTE_APN_SIZE) {
        QX_FUZZ_CHECK(ret == -79);
    } else {
        QX_FUZZ_CHECK(ret == 0);
        QX_FUZZ_CHECK(conf.LteType == QXCTRL_LTE_TYPE_SINGLE_PDN);
        QX_FUZZ_CHECK(conf.SinglePdnConf.Enable == (BOOL)singlePdn->enable);
        QX_FUZZ_CHECK(strcmp(conf.SinglePdnConf.Apn, apn) == 0);
        checkStoreAndRestore(conf);
    }

    lte_conf__free_unpacked(message, nullptr);
    return 0;
}
