/* The device behind the agent core's Comware channel (quorvexComwareNetconf.h).
 * The channel talks to the backend put in place (quorvexNetconfSsh.h puts a
 * real router there), else to a default one, made on first use, that a
 * backend library registered when it was loaded (qxComwareBackend.h). With no
 * device set up, lookups answer 0 and requests -19 (ENODEV), and the log says
 * so once, at warning level under QX_COMWARE_CHANNEL_LOG_MODULE_ID.
 * Every function may be called from any thread; channel calls are serialized. */
#ifndef QUORVEX_COMWARE_CHANNEL_H
#define QUORVEX_COMWARE_CHANNEL_H

#include "quorvexPlatformDefs.h"

QX_EXTERN_C_BEGIN

#define QX_COMWARE_CHANNEL_LOG_MODULE_ID 257U

/* Closes the device; the next channel call starts on the default device. */
QX_EXPORT void QX_ComwareChannelClose(void);

QX_EXTERN_C_END

#endif
