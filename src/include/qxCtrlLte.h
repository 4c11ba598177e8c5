/* LTE module of the CPE agent: configuration records and exported operations.
 *
 * Results are QX_ERR_T: not negative is success, a negative errno a failure
 * (-22 EINVAL, -12 ENOMEM, -79 EOVERFLOW, or the agent core's own codes).
 * Records belong to the caller; no operation keeps a pointer to one. */
#ifndef QX_CTRL_LTE_H
#define QX_CTRL_LTE_H

#include <stdint.h>

#include "quorvexErrno.h"
#include "quorvexMsg.pb-c.h"
#include "quorvexPlatformDefs.h"

struct json_object;

QX_EXTERN_C_BEGIN

/* Access point names hold at most 62 characters. */
#define QXCTRL_LTE_APN_SIZE 63

/* The LTE channel interface, the only one single-PDN service is configured on. */
#define QXCTRL_LTE_CHANNEL_IF_NAME "Eth-channel1/0/0:0"
/* The cellular interface that carries the channel interface. */
#define QXCTRL_LTE_CELLULAR_IF_NAME "Cellular1/0/0"

typedef enum _QXCTRL_LTE_TYPE QX_ENUM_32 {
    QXCTRL_LTE_TYPE_NONE = 0,
    QXCTRL_LTE_TYPE_SINGLE_PDN = 1,
    QXCTRL_LTE_TYPE_MULTI_PDN = 2,
    QXCTRL_LTE_TYPE_MAX = 3
} QXCTRL_LTE_TYPE;

typedef struct _QXCTRL_LTE_SINGLE_PDN_CONF {
    BOOL Enable;
    char Apn[QXCTRL_LTE_APN_SIZE];
} QXCTRL_LTE_SINGLE_PDN_CONF;

typedef struct _QXCTRL_LTE_MULTI_PDN_CONF {
    BOOL Enable;
    uint32_t Index;
    char Apn[QXCTRL_LTE_APN_SIZE];
} QXCTRL_LTE_MULTI_PDN_CONF;

typedef struct _QXCTRL_LTE_CONF {
    QXCTRL_LTE_TYPE LteType; /* names the valid member of the union */
    union {
        QXCTRL_LTE_SINGLE_PDN_CONF SinglePdnConf;
        QXCTRL_LTE_MULTI_PDN_CONF MultiPdnConf;
    };
} QXCTRL_LTE_CONF;

/* Validity and sameness. */
QX_EXPORT BOOL _QXCtrl_LteIsSinglePdnIfName(const char *IfName);
QX_EXPORT BOOL QXCtrl_LteSinglePdnConfCheck(const char *IfName, const QXCTRL_LTE_SINGLE_PDN_CONF *SinglePdnConf);
QX_EXPORT BOOL _QXCtrl_LteConfCheck(const char *IfName, const QXCTRL_LTE_CONF *LteConf);
QX_EXPORT BOOL QXCtrl_LteSinglePdnConfSame(const QXCTRL_LTE_SINGLE_PDN_CONF *CurSinglePdnConf,
                                           const QXCTRL_LTE_SINGLE_PDN_CONF *NewSinglePdnConf);
QX_EXPORT BOOL QXCtrl_LteConfIsSame(const QXCTRL_LTE_CONF *CurLteConf, const QXCTRL_LTE_CONF *NewLteConf);

/* Intake of the controller's decoded message. */
QX_EXPORT QX_ERR_T QXCtrl_LtePbToConf(const LteConf *LtePb, QXCTRL_LTE_CONF *LteConf);
QX_EXPORT QX_ERR_T QXCtrl_LteSinglePdnPbToConf(const SinglePdnParam *SinglePdnPb,
                                               QXCTRL_LTE_SINGLE_PDN_CONF *SinglePdnConf);

/* Storing into and restoring from the interface's layer-3 JSON object. */
QX_EXPORT QX_ERR_T QXCtrl_LteConfToJson(const QXCTRL_LTE_CONF *LteConf, struct json_object *Layer3Json);
QX_EXPORT QX_ERR_T QXCtrl_LteJsonToConf(struct json_object *Layer3Json, QXCTRL_LTE_CONF *LteConf);
QX_EXPORT QX_ERR_T QXCtrl_LteSinglePdnConfToJson(const QXCTRL_LTE_SINGLE_PDN_CONF *SinglePdnConf,
                                                 struct json_object *Layer3Json);
QX_EXPORT QX_ERR_T QXCtrl_LteSinglePdnJsonToConf(struct json_object *Layer3Json,
                                                 QXCTRL_LTE_SINGLE_PDN_CONF *SinglePdnConf);

/* Applying a configuration to the Comware router. */
QX_EXPORT QX_ERR_T QXCtrl_LteEnableIpv4(const char *IfName, const QXCTRL_LTE_CONF *LteConf);
QX_EXPORT QX_ERR_T QXCtrl_LteSinglePdnEnable(const char *IfName, const QXCTRL_LTE_SINGLE_PDN_CONF *SinglePdnConf);

/* Event-loop callback: initializes the interfaces while one is missing. */
QX_EXPORT void QXCtrl_LTEH3CMonitorCallBack(int Fd, short Event, void *Arg);

/* Ends every single-PDN dialer process found in the process table. */
QX_EXPORT QX_ERR_T _QXCtrl_LteSinglePdnDisable(void);

/* Modem detection and the eSIM switch. */
QX_EXPORT QXCTRL_LTE_TYPE QXCtrl_LteGetGobiNetMode(void);
QX_EXPORT BOOL QXCtrl_LteModuleCheckIsTM22(void);
QX_EXPORT BOOL QXCtrl_LteModuleGetTugeEsimSwitch(void);

QX_EXTERN_C_END

#endif
