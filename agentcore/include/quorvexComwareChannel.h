/* The device behind the agent core's Comware channel (quorvexComwareNetconf.h).
 * The channel talks to the backend put in place (quorvexNetconfSsh.h puts a
 * real router there), else to a default one, made on first use, that a
 * backend library registered when it was loaded (qxComwareBackend.h). With no
 * device set up, lookups answer 0 and requests -19 (ENODEV), and the log says
 * so once, at warning level under QX_COMWARE_CHANNEL_LOG_MODULE_ID.
 * Every function may be called from any thread; channel calls are serialized. */
#ifndef QUORVEX_COMWARE_CHANNEL_H
#define QUORVEX_COMWARE_CHANNEL_H

#include <stdint.h>

#include "quorvexErrno.h"
#include "quorvexPlatformDefs.h"

QX_EXTERN_C_BEGIN

#define QX_COMWARE_CHANNEL_LOG_MODULE_ID 257U

/* Closes the device; the next channel call starts on the default device. */
QX_EXPORT void QX_ComwareChannelClose(void);

/* What the last lookup (QX_ComwareGetIfIndexByName) learnt. Its answer is 0
 * both when the router has no such interface and when it could not be asked;
 * this tells the two apart. */
typedef enum {
    QX_COMWARE_LOOKUP_NONE_YET = 0, /* no lookup since the counts were reset */
    QX_COMWARE_LOOKUP_FOUND,        /* the router gave the interface's index */
    QX_COMWARE_LOOKUP_ABSENT,       /* the router says it has no such interface */
    QX_COMWARE_LOOKUP_NOT_ASKED     /* the router could not be asked: refused, no usable answer, no device */
} QX_COMWARE_LOOKUP_STATUS_E;

/* The channel's counts since the last reset, kept around whichever device is
 * in place (the device changing does not reset them). A call refused before
 * it reaches the device (a NULL name or request) is not counted. */
typedef struct {
    uint64_t RequestsSent;       /* requests handed to the channel (QX_ComwareNetconfSendRequestSyncXml) */
    uint64_t RequestsAccepted;   /* ... that the device carried out (result 0 or more) */
    uint64_t RequestsRefused;    /* ... that the device answered with a refusal */
    uint64_t RequestsUnanswered; /* ... with no usable answer: time-out, lost session, framing error, wrong
                                    message-id, no device, held off, cancelled, past the deadline */
    uint64_t LookupsDone;        /* lookups handed to the device, failed ones included */
    uint64_t LookupsFailed;      /* ... where the router could not be asked (answered 0, or during a hold-off
                                    the index it last confirmed) */
    QX_COMWARE_LOOKUP_STATUS_E LastLookup;
} QX_COMWARE_CHANNEL_COUNTS;

/* The hold-off. After a call that got no usable answer from the device (a
 * time-out, a framing error, a reply with a wrong or no message-id, a lost
 * session that could not be opened again, a cancel or a passed deadline) or a
 * refused lookup, every call fails at once for the hold-off period: requests
 * return -11 (EAGAIN) without reaching the device, and lookups answer the
 * index the device last confirmed for that name (0 when it confirmed none),
 * counted as lookups that could not be asked. A refused request is an answer
 * and starts none. So a failure is never read as a missing interface, and no
 * edit ever goes out on a remembered index; the next call after the period
 * (a monitor tick) asks the device again. Putting a device in place sets the
 * period to that device's (quorvexNetconfSsh.h; the simulated router and no
 * device: none) and forgets the indexes. */
#define QX_COMWARE_CHANNEL_HOLD_OFF_MAX_MS 3600000U

/* Sets the period for the device in place; 0: no hold-off. Ends a hold-off
 * under way. -22 (EINVAL) above QX_COMWARE_CHANNEL_HOLD_OFF_MAX_MS. */
QX_EXPORT QX_ERR_T QX_ComwareChannelSetHoldOff(uint32_t Ms);

/* Async-signal-safe: the call under way gives up its wait at once (within
 * 50 ms of a reply wait; a step of the SSH set-up ends by its own bound) and
 * fails as on a time-out, -110 (ETIMEDOUT), and so does every later call
 * until QX_ComwareChannelClearCancel. For a signal handler that ends the
 * agent. */
QX_EXPORT void QX_ComwareChannelCancel(void);
QX_EXPORT void QX_ComwareChannelClearCancel(void);

/* A bound on a whole operation of the tool, Ms from now, across every channel
 * call, connects included: a wait ends when it passes, and a call after it
 * fails at once with -110 (ETIMEDOUT). Replaces the deadline before. */
QX_EXPORT void QX_ComwareChannelSetDeadline(uint32_t Ms);
QX_EXPORT void QX_ComwareChannelClearDeadline(void);

/* Copies the counts into Counts (nothing when NULL). */
QX_EXPORT void QX_ComwareChannelGetCounts(QX_COMWARE_CHANNEL_COUNTS *Counts);

/* Sets every count to 0 and LastLookup to QX_COMWARE_LOOKUP_NONE_YET: a tool
 * does this before a step whose outcome it reports. */
QX_EXPORT void QX_ComwareChannelResetCounts(void);

QX_EXTERN_C_END

#endif
