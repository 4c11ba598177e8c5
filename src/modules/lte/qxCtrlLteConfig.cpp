// Whole LTE configurations: validity, sameness, intake from the controller's
// message, JSON persistence, the activation entry, and modem detection with
// the TM22 module's eSIM switch.
#include <errno.h>
#include <string.h>

#include "qxCtrlLte.h"
#include "qxCtrlLteLog.h"
#include "quorvexIo.h"
#include "quorvexPlatformIo.h"

namespace {

// The TM22 module's eSIM switch: written on the configuration path, read by
// whichever agent thread asks, so accessed atomically.
BOOL s_TM22CEnable = FALSE;

const char kGobiNetQcrmcallModePath[] = "/sys/module/GobiNet/parameters/qcrmcall_mode";
const char kGobiNetQmapModePath[] = "/sys/module/GobiNet/parameters/qmap_mode";

struct GobiNetModeRow {
    uint8_t QcrmcallMode;
    uint8_t QmapMode;
    QXCTRL_LTE_TYPE Mode;
};

// Tested in this order; any other pair is no known mode.
const GobiNetModeRow kGobiNetModeTable[] = {
    {0, 6, QXCTRL_LTE_TYPE_MULTI_PDN},
    {1, 0, QXCTRL_LTE_TYPE_SINGLE_PDN},
};

const char kLsusbCommand[] = "lsusb";
// Vendor and product of the TM22 module as lsusb prints them.
const char kTM22UsbId[] = "1782:000c";
constexpr size_t kLsusbOutputSize = 1024;

// Opens a driver parameter file and reads its first byte as a digit.
QX_ERR_T ReadParameterDigit(const char *Path, QX_FILE *Fd, uint8_t *Value)
{
    QX_ERR_T ret = QX_Open(Fd, Path, 0, 0666);
    if (ret < 0) {
        return ret;
    }
    QX_LEN_ERR_T len = QX_Read(*Fd, Value, 1);
    if (len < 0) {
        return len;
    }
    // An empty file leaves 0, which turns into a value that matches no row.
    *Value = (uint8_t)(*Value - '0');
    return 0;
}

} // namespace

static void _QXCtrl_LteModuleSetTugeEsimSwitch(BOOL Enable)
{
    __atomic_store_n(&s_TM22CEnable, Enable, __ATOMIC_RELAXED);
}

extern "C" {

BOOL _QXCtrl_LteConfCheck(const char *IfName, const QXCTRL_LTE_CONF *LteConf)
{
    BOOL isValid = FALSE;

    if (LteConf->LteType == QXCTRL_LTE_TYPE_SINGLE_PDN) {
        isValid = QXCtrl_LteSinglePdnConfCheck(IfName, &LteConf->SinglePdnConf);
    }
    return isValid;
}

BOOL QXCtrl_LteConfIsSame(const QXCTRL_LTE_CONF *CurLteConf, const QXCTRL_LTE_CONF *NewLteConf)
{
    BOOL isSame = FALSE;

    // Only single-PDN configurations can be the same; any other pair counts as changed.
    if (CurLteConf->LteType == NewLteConf->LteType && CurLteConf->LteType == QXCTRL_LTE_TYPE_SINGLE_PDN) {
        isSame = QXCtrl_LteSinglePdnConfSame(&CurLteConf->SinglePdnConf, &NewLteConf->SinglePdnConf);
    }
    return isSame;
}

QX_ERR_T QXCtrl_LtePbToConf(const LteConf *LtePb, QXCTRL_LTE_CONF *LteConf)
{
    QX_ERR_T ret = 0;

    if (LtePb == NULL) {
        ret = -QX_EINVAL;
        QX_LOG_ERROR("LtePb is NULL.\n");
        goto CommonReturn;
    }

    // Only single-PDN configurations are taken in.
    if (LtePb->singlepdn == NULL) {
        ret = -QX_EINVAL;
        QX_LOG_ERROR("Lte pb msg invalid\n");
        goto CommonReturn;
    }

    LteConf->LteType = QXCTRL_LTE_TYPE_SINGLE_PDN;
    ret = QXCtrl_LteSinglePdnPbToConf(LtePb->singlepdn, &LteConf->SinglePdnConf);

CommonReturn:
    return ret;
}

QX_ERR_T QXCtrl_LteConfToJson(const QXCTRL_LTE_CONF *LteConf, struct json_object *Layer3Json)
{
    QX_ERR_T ret = 0;

    if (LteConf == NULL) {
        ret = -QX_EINVAL;
        QX_LOG_ERROR("LteConf is invalid\n");
        goto CommonReturn;
    }

    // Only the single-PDN type has a stored form.
    if (LteConf->LteType == QXCTRL_LTE_TYPE_SINGLE_PDN) {
        ret = QXCtrl_LteSinglePdnConfToJson(&LteConf->SinglePdnConf, Layer3Json);
    } else {
        ret = -QX_EINVAL;
    }
    if (ret < 0) {
        QX_LOG_ERROR("Lte conf to json failed, ret = %d\n", ret);
    }

CommonReturn:
    return ret;
}

QX_ERR_T QXCtrl_LteJsonToConf(struct json_object *Layer3Json, QXCTRL_LTE_CONF *LteConf)
{
    // A restore always yields a single-PDN configuration.
    LteConf->LteType = QXCTRL_LTE_TYPE_SINGLE_PDN;
    return QXCtrl_LteSinglePdnJsonToConf(Layer3Json, &LteConf->SinglePdnConf);
}

QX_ERR_T QXCtrl_LteEnableIpv4(const char *IfName, const QXCTRL_LTE_CONF *LteConf)
{
    QX_ERR_T ret = 0;

    // A configuration this interface cannot take is not applied, and that is not an error.
    if (_QXCtrl_LteConfCheck(IfName, LteConf) == FALSE) {
        goto CommonReturn;
    }

    if (LteConf->LteType == QXCTRL_LTE_TYPE_SINGLE_PDN) {
        ret = QXCtrl_LteSinglePdnEnable(IfName, &LteConf->SinglePdnConf);
    } else {
        ret = -QX_EINVAL;
        QX_LOG_ERROR("lte type invalid, ret = %d\n", ret);
    }
    if (ret < 0) {
        goto CommonReturn;
    }

    if (QXCtrl_LteModuleCheckIsTM22() == TRUE) {
        _QXCtrl_LteModuleSetTugeEsimSwitch(LteConf->SinglePdnConf.Enable);
    }

CommonReturn:
    return ret;
}

QXCTRL_LTE_TYPE QXCtrl_LteGetGobiNetMode(void)
{
    QXCTRL_LTE_TYPE mode = QXCTRL_LTE_TYPE_NONE;
    QX_FILE qcrmcallModeFd = QX_INVALID_FILE;
    QX_FILE qmapModeFd = QX_INVALID_FILE;
    uint8_t qcrmcallModeVal = 0;
    uint8_t qmapModeVal = 0;

    if (ReadParameterDigit(kGobiNetQcrmcallModePath, &qcrmcallModeFd, &qcrmcallModeVal) < 0 ||
        ReadParameterDigit(kGobiNetQmapModePath, &qmapModeFd, &qmapModeVal) < 0) {
        goto CommonReturn;
    }

    for (const GobiNetModeRow &row : kGobiNetModeTable) {
        if (row.QcrmcallMode == qcrmcallModeVal && row.QmapMode == qmapModeVal) {
            mode = row.Mode;
            break;
        }
    }
    if (mode == QXCTRL_LTE_TYPE_MULTI_PDN) {
        QX_LOG_NOTICE("GobiNet driver is multi pdn mode\n");
    } else if (mode == QXCTRL_LTE_TYPE_SINGLE_PDN) {
        QX_LOG_NOTICE("GobiNet driver is single pdn mode\n");
    }

CommonReturn:
    if (qcrmcallModeFd != QX_INVALID_FILE) {
        (void)QX_Close(qcrmcallModeFd);
    }
    if (qmapModeFd != QX_INVALID_FILE) {
        (void)QX_Close(qmapModeFd);
    }
    return mode;
}

BOOL QXCtrl_LteModuleCheckIsTM22(void)
{
    BOOL isTM22 = FALSE;
    char buf[kLsusbOutputSize];
    int execErrno = 0;

    memset(buf, 0, sizeof(buf));
    // Asked afresh on every call: modules can be swapped while the agent runs.
    if (QX_RTCExecCmd(kLsusbCommand, buf, sizeof(buf)) == 0) {
        execErrno = errno; // the log statement's own calls may change errno
        QX_LOG_ERROR("get lsusb failed, lsusb:%s, errno:%d\n", buf, execErrno);
        goto CommonReturn;
    }
    if (strstr(buf, kTM22UsbId) != NULL) {
        isTM22 = TRUE;
    }

CommonReturn:
    return isTM22;
}

BOOL QXCtrl_LteModuleGetTugeEsimSwitch(void)
{
    return __atomic_load_n(&s_TM22CEnable, __ATOMIC_RELAXED);
}

} // extern "C"
