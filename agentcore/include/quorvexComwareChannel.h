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
    uint64_t RequestsSent;       /* requests handed to the device (QX_ComwareNetconfSendRequestSyncXml) */
    uint64_t RequestsAccepted;   /* ... that the device carried out (result 0 or more) */
    uint64_t RequestsRefused;    /* ... that the device answered with a refusal */
    uint64_t RequestsUnanswered; /* ... with no usable answer: time-out, lost session, framing error, wrong
                                    message-id, no device */
    uint64_t LookupsDone;        /* lookups handed to the device, failed ones included */
    uint64_t LookupsFailed;      /* ... where the router could not be asked (answered 0 for that) */
    QX_COMWARE_LOOKUP_STATUS_E LastLookup;
} QX_COMWARE_CHANNEL_COUNTS;

/* Copies the counts into Counts (nothing when NULL). */
QX_EXPORT void QX_ComwareChannelGetCounts(QX_COMWARE_CHANNEL_COUNTS *Counts);

/* Sets every count to 0 and LastLookup to QX_COMWARE_LOOKUP_NONE_YET: a tool
 * does this before a step whose outcome it reports. */
QX_EXPORT void QX_ComwareChannelResetCounts(void);

QX_EXTERN_C_END

#endif
