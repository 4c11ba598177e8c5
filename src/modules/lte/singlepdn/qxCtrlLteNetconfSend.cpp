/*
 * Turns a catalogue request into XML and sends it synchronously to the Comware system. A sender
 * takes one zeroed buffer, then reuses it for each request of its sequence until a step returns
 * FALSE. Log statements carry the sender's function name and line, passed in by the caller.
 */
#include "qxCtrlLteNetconfSend.h"

#include <string.h>

#include "qxCtrlLteLog.h"
#include "quorvexComwareNetconf.h"
#include "quorvexIo.h"

namespace {

size_t FormatRequest(char *XmlRequest, const QXCTRL_LTE_NETCONF_REQUEST *Request, uint32_t IfIndex)
{
    // The catalogue's formats are constants of the module; each gets the index
    // exactly once for each of its placeholders.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    switch (Request->Placeholders) {
    case 1: return QX_SNPrintf(XmlRequest, QXCTRL_LTE_XML_REQUEST_SIZE, Request->Format, IfIndex);
    case 2: return QX_SNPrintf(XmlRequest, QXCTRL_LTE_XML_REQUEST_SIZE, Request->Format, IfIndex, IfIndex);
    case 3: return QX_SNPrintf(XmlRequest, QXCTRL_LTE_XML_REQUEST_SIZE, Request->Format, IfIndex, IfIndex, IfIndex);
    // Serves the four-placeholder channel edit. A request with five would need its own case, since
    // the format would read an argument that was not passed.
    default:
        return QX_SNPrintf(XmlRequest, QXCTRL_LTE_XML_REQUEST_SIZE, Request->Format, IfIndex, IfIndex, IfIndex,
                           IfIndex);
    }
#pragma GCC diagnostic pop
}

} // namespace

extern "C" {

char *_QXCtrl_LteNetconfAllocRequest(const char *FuncName, int Line, QX_ERR_T *Ret)
{
    char *xmlRequest = (char *)QX_AgentMemZeroAlloc(QXCTRL_LTE_XML_REQUEST_SIZE);

    if (xmlRequest == NULL) {
        *Ret = -QX_ENOMEM;
        QX_LOG_AT(FuncName, Line, QX_LOG_LEVEL_ERROR, "memory alloc failed\n");
    }
    return xmlRequest;
}

BOOL _QXCtrl_LteNetconfBuildAndSend(const char *FuncName, int Line, char *XmlRequest,
                                    const QXCTRL_LTE_NETCONF_REQUEST *Request, uint32_t IfIndex, QX_ERR_T *Ret)
{
    size_t xmlLen = 0;
    QX_ERR_T sendRet = 0;

    memset(XmlRequest, 0, QXCTRL_LTE_XML_REQUEST_SIZE);
    xmlLen = FormatRequest(XmlRequest, Request, IfIndex);
    // The terminator needs a byte too, so 4095 characters fit and 4096 do not.
    if (xmlLen >= QXCTRL_LTE_XML_REQUEST_SIZE) {
        *Ret = -QX_EOVERFLOW;
        QX_LOG_AT(FuncName, Line, QX_LOG_LEVEL_ERROR, "xmlRequest is overflow\n");
        return FALSE;
    }

    sendRet = QX_ComwareNetconfSendRequestSyncXml(XmlRequest, QX_NETCONF_EDIT_CONFIG, Request->EditOperation, 0);
    // When the result is not examined, as for channel down, a failed send leaves *Ret alone, the
    // done line is still logged and the sequence goes on.
    if (Request->ResultExamined) {
        *Ret = sendRet;
        if (sendRet < 0) {
            QX_LOG_AT(FuncName, Line, QX_LOG_LEVEL_ERROR, "Send Xml Request error, ret:%d.\n", sendRet);
            return FALSE;
        }
    }

    QX_LOG_STATEMENT_AT(FuncName, Line, QX_LOG_LEVEL_INFO, Request->DoneLine, Request->DoneMessage);
    return TRUE;
}

} // extern "C"
