// The request catalogue: each request's text next to the edit operation it is
// sent with and what its sender does with the result.
#include "qxCtrlLteNetconfRequests.h"

#include "qxCtrlLteLog.h"

/* RequestTextMacro is the name of the macro that holds the request's text:
 * expanded it is the text, spelled out (#) it names the request in the log. */
#define QXCTRL_LTE_NETCONF_REQUEST_ROW(RequestTextMacro, EditOperation, Placeholders, ResultExamined)                  \
    {                                                                                                                  \
        RequestTextMacro, EditOperation, Placeholders, ResultExamined,                                                 \
            QX_LOG_PREFIX "Netconf API of " #RequestTextMacro " done\n", "Netconf API of " #RequestTextMacro " done\n" \
    }

extern "C" {

const QXCTRL_LTE_NETCONF_REQUEST g_QXCtrlLteChannelDown =
    QXCTRL_LTE_NETCONF_REQUEST_ROW(QX_NETCONF_CHANNEL_DOWN_XML, QX_NETCONF_EDIT_MERGE, 2, FALSE);
const QXCTRL_LTE_NETCONF_REQUEST g_QXCtrlLteCellularDel =
    QXCTRL_LTE_NETCONF_REQUEST_ROW(QX_NETCONF_CELLULAR_DEL_XML, QX_NETCONF_EDIT_REMOVE, 1, FALSE);
const QXCTRL_LTE_NETCONF_REQUEST g_QXCtrlLteCellularInit =
    QXCTRL_LTE_NETCONF_REQUEST_ROW(QX_NETCONF_CELLULAR_INIT_XML, QX_NETCONF_EDIT_CREATE, 1, TRUE);
const QXCTRL_LTE_NETCONF_REQUEST g_QXCtrlLteDdrInit =
    QXCTRL_LTE_NETCONF_REQUEST_ROW(QX_NETCONF_DDR_INIT_XML, QX_NETCONF_EDIT_CREATE, 1, TRUE);
const QXCTRL_LTE_NETCONF_REQUEST g_QXCtrlLteChannelInit =
    QXCTRL_LTE_NETCONF_REQUEST_ROW(QX_NETCONF_CHANNEL_INIT_XML, QX_NETCONF_EDIT_CREATE, 3, TRUE);
const QXCTRL_LTE_NETCONF_REQUEST g_QXCtrlLteSecurityInit =
    QXCTRL_LTE_NETCONF_REQUEST_ROW(QX_NETCONF_SECURITY_INIT_XML, QX_NETCONF_EDIT_CREATE, 1, TRUE);
const QXCTRL_LTE_NETCONF_REQUEST g_QXCtrlLteChannelUp =
    QXCTRL_LTE_NETCONF_REQUEST_ROW(QX_NETCONF_CHANNEL_UP_XML, QX_NETCONF_EDIT_CREATE, 1, TRUE);
const QXCTRL_LTE_NETCONF_REQUEST g_QXCtrlLteChannelEdit =
    QXCTRL_LTE_NETCONF_REQUEST_ROW(QX_NETCONF_CHANNEL_EDIT_XML, QX_NETCONF_EDIT_MERGE, 4, TRUE);

} // extern "C"
