// Text as a stored layer-3 JSON object, restored into a configuration record:
// only the restore's own results, a single-PDN record, and an APN that is a
// terminated text of at most 62 characters whenever the restore succeeded.
#include <json-c/json.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "fakeAgentCore.h"
#include "fuzzCheck.h"
#include "qxCtrlLte.h"

namespace fake = qx::lte::test::fake;

namespace {

constexpr unsigned char kUnwritten = 0x5A;

bool hasMember(json_object *object, const char *key)
{
    return json_object_object_get_ex(object, key, nullptr) != 0;
}

bool isUnwritten(const void *field, size_t size)
{
    const unsigned char *bytes = static_cast<const unsigned char *>(field);
    for (size_t i = 0; i < size; i++) {
        if (bytes[i] != kUnwritten) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    fake::reset(fake::Mode::NoStrings);
    const std::string text(reinterpret_cast<const char *>(Data), Size);
    json_object *layer3 = json_tokener_parse(text.c_str());
    // The agent hands over its layer-3 object, never another kind of value.
    if (layer3 == nullptr || !json_object_is_type(layer3, json_type_object)) {
        json_object_put(layer3);
        return 0;
    }

    QXCTRL_LTE_CONF conf;
    memset(&conf, kUnwritten, sizeof(conf));
    QX_ERR_T ret = QXCtrl_LteJsonToConf(layer3, &conf);
    const QXCTRL_LTE_SINGLE_PDN_CONF &single = conf.SinglePdnConf;

    QX_FUZZ_CHECK(ret == 0 || ret == -22 || ret == -79);
    QX_FUZZ_CHECK(conf.LteType == QXCTRL_LTE_TYPE_SINGLE_PDN);
    if (!hasMember(layer3, "lteEnable")) {
        // Nothing is read after a missing switch.
        QX_FUZZ_CHECK(ret == -22);
        QX_FUZZ_CHECK(isUnwritten(&single.Enable, sizeof(single.Enable)));
        QX_FUZZ_CHECK(isUnwritten(single.Apn, sizeof(single.Apn)));
    } else {
        QX_FUZZ_CHECK(single.Enable == TRUE || single.Enable == FALSE);
    }
    if (ret == 0) {
        QX_FUZZ_CHECK(memchr(single.Apn, '\0', sizeof(single.Apn)) != nullptr);
    }

    json_object_put(layer3);
    return 0;
}
