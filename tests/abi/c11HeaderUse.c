/* An agent written in C includes the module header and calls it. */
#include <stdio.h>

#include "qxCtrlLte.h"
#include "quorvexLogTemplate.h"

int main(void)
{
    QXCTRL_LTE_CONF conf = {.LteType = QXCTRL_LTE_TYPE_SINGLE_PDN, .SinglePdnConf = {.Enable = TRUE, .Apn = "cmnet"}};
    QXCTRL_LTE_CONF other = conf;

    if (QX_LogGetThreadInfo() == NULL) {
        return 1;
    }
    if (_QXCtrl_LteConfCheck(QXCTRL_LTE_CHANNEL_IF_NAME, &conf) != TRUE ||
        QXCtrl_LteConfIsSame(&conf, &other) != TRUE) {
        puts("unexpected result");
        return 1;
    }
    return 0;
}
