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

#include "quorvexComwareNetconf.h"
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
    uint64_t RequestsSent;       /* requests that went out to the device (QX_ComwareNetconfSendRequestSyncXml) */
    uint64_t RequestsAccepted;   /* ... that the device carried out (result 0 or more) */
    uint64_t RequestsRefused;    /* ... that the device answered with a refusal */
    uint64_t RequestsUnanswered; /* ... with no usable answer: time-out, lost session, framing error, wrong
                                    message-id, no session, cancelled, past the deadline */
    uint64_t LookupsDone;        /* lookups handed to the channel, failed and held-off ones included */
    uint64_t LookupsFailed;      /* ... that the router did not answer (refused, no usable answer, no data,
                                    held off): the channel answered the index it last confirmed, or 0 */
    QX_COMWARE_LOOKUP_STATUS_E LastLookup;
    uint64_t RequestsNotSent; /* requests held back: never sent (hold-off, cancel, deadline, no device,
                                 a request that cannot be sent as it is) */
} QX_COMWARE_CHANNEL_COUNTS;

/* The hold-off. After a call that got no usable answer from the device (a
 * time-out, a framing error, a reply with a wrong or no message-id, a lost
 * session that could not be opened again, a cancel or a passed deadline) or a
 * lookup the router did not answer (refused, or a reply without data), the
 * channel holds back: for the hold-off period every call fails at once, and
 * after it sends stay held back until a lookup is answered again. A held-back
 * request returns -11 (EAGAIN) unsent; a lookup during the period (or one
 * that fails) answers the index the device last confirmed for that name (0
 * when it confirmed none), counted as a lookup that failed. A remembered
 * index is answered only while every send is held back, so a failure is
 * never read as a missing interface and no edit ever goes out on a
 * remembered index; the next call after the period (a monitor tick) asks the
 * device again. A refused request is an answer and starts none. Putting a
 * device in place sets the period to that device's (quorvexNetconfSsh.h; the
 * simulated router and no device: 0) and forgets the indexes. */
#define QX_COMWARE_CHANNEL_HOLD_OFF_MAX_MS 3600000U

/* Sets the period for the device in place. 0 is the shortest hold-off: no
 * period, sends held back only until a lookup is answered again. Ends the
 * period of a hold-off under way. -22 (EINVAL) above
 * QX_COMWARE_CHANNEL_HOLD_OFF_MAX_MS. */
QX_EXPORT QX_ERR_T QX_ComwareChannelSetHoldOff(uint32_t Ms);

/* TRUE while the channel holds sends back (a hold-off under way, or a failure
 * not yet followed by an answered lookup): a request now would not be sent. */
QX_EXPORT BOOL QX_ComwareChannelSendsHeld(void);

/* Async-signal-safe: the call under way gives up its wait at once (within
 * 50 ms of a reply wait; a step of the SSH set-up ends by its own bound) and
 * fails as on a time-out, -110 (ETIMEDOUT), and so does every later call
 * until QX_ComwareChannelClearCancel. For a signal handler that ends the
 * agent. */
QX_EXPORT void QX_ComwareChannelCancel(void);
QX_EXPORT void QX_ComwareChannelClearCancel(void);

/* A tool's operation (a command, a monitor tick) begins: every channel call
 * from now on, connects included, is bounded by the device's operation bound
 * (quorvexNetconfSsh.h: OperationTimeoutMs; the simulated router and no
 * device have none, and the deadline is cleared). */
QX_EXPORT void QX_ComwareChannelBeginOperation(void);

/* A bound on a whole operation of the tool, Ms from now, across every channel
 * call, connects included: a wait ends when it passes, and a call after it
 * fails at once with -110 (ETIMEDOUT). Replaces the deadline before. */
QX_EXPORT void QX_ComwareChannelSetDeadline(uint32_t Ms);
QX_EXPORT void QX_ComwareChannelClearDeadline(void);

/* The record: each channel call as it happened, the newest last, kept
 * around whichever device is in place. What a tool tells the operator about
 * what the device did comes from here, never from log text. At least
 * QX_COMWARE_RECORD_CALLS calls are kept; older ones are dropped and counted. */
#define QX_COMWARE_RECORD_CALLS 64U
#define QX_COMWARE_RECORD_TEXT_MAX 4096U /* bytes of a request's text kept */
#define QX_COMWARE_RECORD_FIELD_MAX 256U /* bytes of an error tag, message or path kept */

typedef enum {
    QX_COMWARE_CALL_REQUEST = 0, /* QX_ComwareNetconfSendRequestSyncXml */
    QX_COMWARE_CALL_LOOKUP       /* QX_ComwareGetIfIndexByName */
} QX_COMWARE_CALL_KIND_E;

typedef enum {
    QX_COMWARE_CALL_ACCEPTED = 0, /* request: the device carried it out */
    QX_COMWARE_CALL_REFUSED,      /* request: the device refused it (ErrorTag, ErrorMessage, ErrorPath) */
    QX_COMWARE_CALL_NOT_SENT,     /* request: it never reached the device (Cause) */
    QX_COMWARE_CALL_UNANSWERED,   /* request: sent, no usable answer (Cause) */
    QX_COMWARE_CALL_FOUND,        /* lookup: the router gave IfIndex */
    QX_COMWARE_CALL_NONE,         /* lookup: the router says it has no such interface */
    QX_COMWARE_CALL_NOT_ANSWERED  /* lookup: not answered (Cause); IfIndex is what the channel answered */
} QX_COMWARE_CALL_OUTCOME_E;

typedef enum {
    QX_COMWARE_CAUSE_NONE = 0,
    QX_COMWARE_CAUSE_HELD_OFF,         /* the channel held the call back; HoldOffCause started the hold-off */
    QX_COMWARE_CAUSE_REFUSED,          /* a lookup the router answered with an rpc-error (ErrorTag ...) */
    QX_COMWARE_CAUSE_NO_DATA,          /* a lookup's reply without a data element: it answers nothing */
    QX_COMWARE_CAUSE_BAD_ROW,          /* a lookup's row whose IfIndex cannot be read */
    QX_COMWARE_CAUSE_TIMED_OUT,        /* no whole reply in time */
    QX_COMWARE_CAUSE_SESSION_LOST,     /* the session went away during the call */
    QX_COMWARE_CAUSE_NO_SESSION,       /* no session could be opened */
    QX_COMWARE_CAUSE_UNREADABLE,       /* a framing error, or a reply that cannot be read */
    QX_COMWARE_CAUSE_WRONG_MESSAGE_ID, /* a reply to another message-id, or with none */
    QX_COMWARE_CAUSE_CANCELLED,        /* QX_ComwareChannelCancel */
    QX_COMWARE_CAUSE_DEADLINE,         /* the operation's deadline (QX_ComwareChannelSetDeadline) passed */
    QX_COMWARE_CAUSE_NO_DEVICE,        /* no device is set up */
    QX_COMWARE_CAUSE_BAD_REQUEST       /* the request cannot be sent as it is (no message-id, no rpc) */
} QX_COMWARE_CALL_CAUSE_E;

typedef struct {
    uint64_t Sequence; /* 1 for the channel's first call since the record was reset */
    QX_COMWARE_CALL_KIND_E Kind;
    QX_COMWARE_CALL_OUTCOME_E Outcome;
    QX_COMWARE_CALL_CAUSE_E Cause;        /* why a call was not sent, unanswered or not answered */
    QX_COMWARE_CALL_CAUSE_E HoldOffCause; /* Cause HELD_OFF: what started the hold-off */
    QX_ERR_T Result;                      /* request: what the call returned; lookup: 0 */
    uint32_t IfIndex;                     /* lookup: what the call answered */
    QX_COMWARE_NETCONF_OPT_E Operation;   /* request: the call's operation and edit operation */
    QX_COMWARE_NETCONF_EDIT_OPT_E EditOperation;
    uint32_t TextLength;                            /* the whole text's length; Text keeps its first bytes */
    char Text[QX_COMWARE_RECORD_TEXT_MAX + 1];      /* request: its text; lookup: the name asked */
    char ErrorTag[QX_COMWARE_RECORD_FIELD_MAX + 1]; /* the deciding rpc-error, when the router refused */
    char ErrorMessage[QX_COMWARE_RECORD_FIELD_MAX + 1];
    char ErrorPath[QX_COMWARE_RECORD_FIELD_MAX + 1];
} QX_COMWARE_CALL_RECORD;

/* Copies the kept calls, oldest first, into Records (at most Max of them,
 * the newest when more are kept) and returns how many it copied; Dropped
 * (when not NULL) gets the number of calls the record no longer holds. */
QX_EXPORT uint32_t QX_ComwareChannelGetRecord(QX_COMWARE_CALL_RECORD *Records, uint32_t Max, uint64_t *Dropped);

/* A cause in a few words for people ("no reply in time"); never NULL. */
QX_EXPORT const char *QX_ComwareCallCauseText(QX_COMWARE_CALL_CAUSE_E Cause);

/* Forgets every kept call and the dropped count; Sequence starts at 1 again.
 * A tool does this before each command and each tick it reports. */
QX_EXPORT void QX_ComwareChannelResetRecord(void);

/* Copies the counts into Counts (nothing when NULL). */
QX_EXPORT void QX_ComwareChannelGetCounts(QX_COMWARE_CHANNEL_COUNTS *Counts);

/* Sets every count to 0 and LastLookup to QX_COMWARE_LOOKUP_NONE_YET: a tool
 * does this before a step whose outcome it reports. */
QX_EXPORT void QX_ComwareChannelResetCounts(void);

QX_EXTERN_C_END

#endif
