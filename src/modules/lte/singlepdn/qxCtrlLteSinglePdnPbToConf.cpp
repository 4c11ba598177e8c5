// Intake of the controller's single-PDN parameters.
#include "qxCtrlLte.h"
#include "qxCtrlLteLog.h"
#include "quorvexIo.h"

extern "C" {

QX_ERR_T QXCtrl_LteSinglePdnPbToConf(const SinglePdnParam *SinglePdnPb, QXCTRL_LTE_SINGLE_PDN_CONF *SinglePdnConf)
{
    QX_ERR_T ret = 0;
    size_t len = 0;

    if (SinglePdnPb == NULL) {
        ret = -QX_EINVAL;
        QX_LOG_ERROR("SinglePdnPb is NULL.\n");
        goto CommonReturn;
    }

    SinglePdnConf->Enable = (BOOL)SinglePdnPb->enable;
    if (SinglePdnPb->apn == NULL || SinglePdnPb->apn[0] == '\0') {
        SinglePdnConf->Apn[0] = '\0';
        goto CommonReturn;
    }

    // An APN that does not fit is refused, never truncated.
    len = QX_SafeStrCopy(SinglePdnConf->Apn, sizeof(SinglePdnConf->Apn), SinglePdnPb->apn);
    if (len >= sizeof(SinglePdnConf->Apn)) {
        ret = -QX_EOVERFLOW;
        QX_LOG_ERROR("apn is overflow\n");
    }

CommonReturn:
    return ret;
}

} // extern "C"
