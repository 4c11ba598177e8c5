/* The build-and-send step every sender of the module uses for one request. */
#ifndef QX_CTRL_LTE_NETCONF_SEND_H
#define QX_CTRL_LTE_NETCONF_SEND_H

#include <stdint.h>

#include "qxCtrlLteNetconfRequests.h"
#include "quorvexErrno.h"
#include "quorvexPlatformDefs.h"

QX_EXTERN_C_BEGIN

/* Takes the request buffer of one sending call (QXCTRL_LTE_XML_REQUEST_SIZE
 * zero-filled bytes from the agent core). NULL when none is left: *Ret is then
 * -ENOMEM and the statement is logged in the name of the sender. */
char *_QXCtrl_LteNetconfAllocRequest(const char *FuncName, int Line, QX_ERR_T *Ret);

/* Clears the whole XmlRequest buffer (QXCTRL_LTE_XML_REQUEST_SIZE bytes),
 * formats Request with IfIndex in every placeholder and sends it. An examined
 * result becomes *Ret; a dropped one leaves *Ret as it was. Returns TRUE when
 * the sender's sequence goes on, FALSE when it ends (*Ret then tells why).
 * Its statements are logged in the name of the sender (FuncName, Line). */
BOOL _QXCtrl_LteNetconfBuildAndSend(const char *FuncName, int Line, char *XmlRequest,
                                    const QXCTRL_LTE_NETCONF_REQUEST *Request, uint32_t IfIndex, QX_ERR_T *Ret);

QX_EXTERN_C_END

#define QXCTRL_LTE_NETCONF_ALLOC(Ret) _QXCtrl_LteNetconfAllocRequest(__func__, __LINE__, (Ret))

#define QXCTRL_LTE_NETCONF_SEND(XmlRequest, Request, IfIndex, Ret)                                                     \
    _QXCtrl_LteNetconfBuildAndSend(__func__, __LINE__, (XmlRequest), &(Request), (IfIndex), (Ret))

#endif
