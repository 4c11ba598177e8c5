/*
 * Puts configuration records into words and restores them from stored JSON through the module's
 * own converter. restoreConf keeps the converter's result beside an optional record, and
 * confInForce reduces that pair to a record that can always be compared.
 */
#include "LteConfView.h"

#include <cstring>

#include "Terminal.h"

namespace qx::cli {
namespace {

struct TypeName {
    QXCTRL_LTE_TYPE type;
    const char *name;
};

constexpr TypeName kTypeNames[] = {
    {QXCTRL_LTE_TYPE_NONE, "none"},
    {QXCTRL_LTE_TYPE_SINGLE_PDN, "single-PDN"},
    {QXCTRL_LTE_TYPE_MULTI_PDN, "multi-PDN"},
};

} // namespace

std::string confTypeName(QXCTRL_LTE_TYPE type)
{
    for (const TypeName &entry : kTypeNames) {
        if (entry.type == type) {
            return entry.name;
        }
    }
    // A value outside the table is shown by number, so 7 would read "type 7".
    return "type " + std::to_string(static_cast<int>(type));
}

const char *boolName(BOOL value)
{
    return value == FALSE ? "FALSE" : "TRUE";
}

std::string describeConf(const QXCTRL_LTE_CONF &conf)
{
    std::string text = confTypeName(conf.LteType);
    if (conf.LteType == QXCTRL_LTE_TYPE_SINGLE_PDN) {
        const QXCTRL_LTE_SINGLE_PDN_CONF &single = conf.SinglePdnConf;
        std::string apn(single.Apn, strnlen(single.Apn, sizeof single.Apn));
        text += std::string(", Enable ") + boolName(single.Enable) + ", Apn \"" + printable(apn) + "\"";
    }
    return text;
}

StoredConf restoreConf(json_object *layer3)
{
    StoredConf stored;
    // An empty object is an interface that was never configured.
    if (layer3 == nullptr || json_object_object_length(layer3) == 0) {
        return stored;
    }
    QXCTRL_LTE_CONF conf;
    std::memset(&conf, 0, sizeof conf);
    // A negative result is kept without a record. A caller can thus tell a failed conversion from
    // an interface never configured, which has result 0 and no record either.
    stored.result = QXCtrl_LteJsonToConf(layer3, &conf);
    if (stored.result >= 0) {
        stored.conf = conf;
    }
    return stored;
}

QXCTRL_LTE_CONF confInForce(const StoredConf &stored)
{
    if (stored.conf) {
        return *stored.conf;
    }
    // Zeroing first gives the fields besides the type a defined value.
    QXCTRL_LTE_CONF none;
    std::memset(&none, 0, sizeof none);
    none.LteType = QXCTRL_LTE_TYPE_NONE;
    return none;
}

} // namespace qx::cli
