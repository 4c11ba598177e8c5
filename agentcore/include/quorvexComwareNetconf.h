/* The agent core's channel to the local Comware system. */
#ifndef QUORVEX_COMWARE_NETCONF_H
#define QUORVEX_COMWARE_NETCONF_H

#include <stdint.h>

#include "quorvexErrno.h"
#include "quorvexPlatformDefs.h"

QX_EXTERN_C_BEGIN

typedef enum {
    QX_NETCONF_GET = 0,
    QX_NETCONF_GET_CONFIG = 1,
    QX_NETCONF_GET_BULK = 2,
    QX_NETCONF_GET_BULK_CONFIG = 3,
    QX_NETCONF_EDIT_CONFIG = 4,
    QX_NETCONF_ACTION = 5,
    QX_NETCONF_LOCK = 6,
    QX_NETCONF_UNLOCK = 7,
    QX_NETCONF_KILL_SESSION = 8,
    QX_NETCONF_CLOSE_SESSION = 9,
    QX_NETCONF_GET_SESSION = 10,
    QX_NETCONF_GET_SCHEMA = 11,
    QX_NETCONF_CREATE_SUBSCRIPTION = 12,
    QX_NETCONF_CLI = 13,
    QX_NETCONF_SAVE = 14,
    QX_NETCONF_LOAD = 15,
    QX_NETCONF_ROLLBACK = 16,
    QX_NETCONF_COPY_CONFIG = 17,
    QX_NETCONF_DELETE_CONFIG = 18,
    QX_NETCONF_VALIDATE = 19,
    QX_NETCONF_SAVE_POINT = 20,
    QX_NETCONF_HELLO = 21,
    QX_NETCONF_CONFIG_PROVISIONED = 22,
    QX_NETCONF_CANCEL_SUBSCRIPTION = 23,
    QX_NETCONF_OPERATION_MAX = 24
} QX_COMWARE_NETCONF_OPT_E;

typedef enum {
    QX_NETCONF_EDIT_MERGE = 0,
    QX_NETCONF_EDIT_REPLACE = 1,
    QX_NETCONF_EDIT_CREATE = 2,
    QX_NETCONF_EDIT_DELETE = 3,
    QX_NETCONF_EDIT_REMOVE = 4,
    QX_NETCONF_EDIT_INVALID = 5
} QX_COMWARE_NETCONF_EDIT_OPT_E;

/* Interface index by Comware name; 0 when the device has no such interface. */
uint32_t QX_ComwareGetIfIndexByName(const char *IfName);

/* Sends one whole rpc and returns once the device answered: negative is a
 * failure, 0 or more success. The buffer stays the caller's. */
QX_ERR_T QX_ComwareNetconfSendRequestSyncXml(const char *XmlRequest, QX_COMWARE_NETCONF_OPT_E Operation,
                                             QX_COMWARE_NETCONF_EDIT_OPT_E EditOperation, uint32_t Flags);

QX_EXTERN_C_END

#endif
