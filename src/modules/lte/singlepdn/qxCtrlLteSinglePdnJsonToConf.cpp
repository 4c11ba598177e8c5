// The single-PDN configuration as members of the interface's layer-3 JSON
// object. The stored form names the mobile carrier instead of the APN when the
// APN is one of the carriers' default APNs.
#include <stddef.h>

#include "qxCtrlLte.h"
#include "qxCtrlLteLog.h"
#include "quorvexIo.h"
#include "quorvexSafeJson.h"

namespace {

const char *const kKeyEnable = "lteEnable";
const char *const kKeyCarrier = "carrier";
const char *const kKeyApn = "apn";
const char *const kKeyDialNumber = "dialNumber";
const char *const kDialNumber = "*99#";
const char *const kCarrierManual = "manual";
const char *const kCarrierNone = "";

// A carrier name read from the object is at most 15 characters.
constexpr size_t kCarrierSize = 16;

struct CarrierApn {
    const char *Carrier;
    const char *Apn;
};

// Tested in this order; "manual" comes after them.
const CarrierApn kCarrierTable[] = {
    {"cmcc", "cmnet"},
    {"cucc", "3gnet"},
    {"ctcc", "ctnet"},
};

// Exact, case-sensitive: the bound is the constant's size with its terminator.
BOOL IsText(const char *Text, const char *Constant)
{
    return QX_SafeStrCmp(Text, Constant, __builtin_strlen(Constant) + 1) == 0 ? TRUE : FALSE;
}

const char *CarrierOfApn(const char *Apn)
{
    for (const CarrierApn &row : kCarrierTable) {
        if (IsText(Apn, row.Apn)) {
            return row.Carrier;
        }
    }
    return Apn[0] == '\0' ? kCarrierNone : kCarrierManual;
}

const char *DefaultApnOfCarrier(const char *Carrier)
{
    for (const CarrierApn &row : kCarrierTable) {
        if (IsText(Carrier, row.Carrier)) {
            return row.Apn;
        }
    }
    return NULL;
}

} // namespace

extern "C" {

QX_ERR_T QXCtrl_LteSinglePdnConfToJson(const QXCTRL_LTE_SINGLE_PDN_CONF *SinglePdnConf, struct json_object *Layer3Json)
{
    QX_ERR_T ret = 0;

    ret = QX_JsonObjectAddBoolObject(kKeyEnable, (uint32_t)SinglePdnConf->Enable, Layer3Json);
    if (ret < 0) {
        QX_LOG_ERROR("Add enable object failed, ret = %d\n", ret);
        goto CommonReturn;
    }

    ret = QX_JsonObjectAddStrObject(kKeyCarrier, CarrierOfApn(SinglePdnConf->Apn), Layer3Json);
    if (ret < 0) {
        QX_LOG_ERROR("Add carrier object failed, ret = %d\n", ret);
        goto CommonReturn;
    }

    // The APN is stored for every carrier, so a restore never depends on the table alone.
    ret = QX_JsonObjectAddStrObject(kKeyApn, SinglePdnConf->Apn, Layer3Json);
    if (ret < 0) {
        QX_LOG_ERROR("Add apn object failed, ret = %d\n", ret);
        goto CommonReturn;
    }

    ret = QX_JsonObjectAddStrObject(kKeyDialNumber, kDialNumber, Layer3Json);
    if (ret < 0) {
        QX_LOG_ERROR("Add dialNumber object failed, ret = %d\n", ret);
    }

CommonReturn:
    return ret;
}

QX_ERR_T QXCtrl_LteSinglePdnJsonToConf(struct json_object *Layer3Json, QXCTRL_LTE_SINGLE_PDN_CONF *SinglePdnConf)
{
    QX_ERR_T ret = 0;
    char carrier[kCarrierSize] = {0};
    const char *defaultApn = NULL;

    ret = QX_JsonSafeGetBool(Layer3Json, kKeyEnable, &SinglePdnConf->Enable);
    if (ret < 0) {
        QX_LOG_ERROR("Get enable from singlePdn json failed, ret = %d\n", ret);
        goto CommonReturn;
    }

    // A carrier that cannot be read leaves the APN empty; it is not an error.
    ret = QX_JsonSafeGetStr(Layer3Json, kKeyCarrier, carrier, sizeof(carrier));
    if (ret < 0) {
        ret = 0;
        carrier[0] = '\0';
        QX_LOG_WARNING("Get carrier failed\n");
    }

    defaultApn = DefaultApnOfCarrier(carrier);
    if (defaultApn != NULL) {
        (void)QX_SafeStrCopy(SinglePdnConf->Apn, sizeof(SinglePdnConf->Apn), defaultApn);
    } else if (IsText(carrier, kCarrierManual)) {
        ret = QX_JsonSafeGetStr(Layer3Json, kKeyApn, SinglePdnConf->Apn, sizeof(SinglePdnConf->Apn));
        if (ret < 0) {
            QX_LOG_ERROR("Get apn failed\n");
        }
    } else {
        SinglePdnConf->Apn[0] = '\0';
    }

CommonReturn:
    return ret;
}

} // extern "C"
