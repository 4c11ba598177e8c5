/* The agent core's Comware channel (quorvexComwareNetconf.h) over NETCONF on
 * SSH (RFC 6241, RFC 6242): for running the agent against a router across the
 * network instead of the local Comware system.
 *
 * Connection. Public-key authentication only, with the identity file given or
 * else the SSH agent and ~/.ssh/id_*. The router's host key must match its
 * entry in the known-hosts file: a host that is not there, or whose key
 * changed, is refused with the fingerprint in the reason, unless
 * AcceptNewHostKey asks for an unknown host's key to be added (a changed key
 * is refused all the same). ~/.ssh/config is not read. TCP_NODELAY is set.
 * Both NETCONF base versions are offered; chunked framing follows when the
 * router offers base:1.1.
 *
 * Requests. QX_ComwareNetconfSendRequestSyncXml sends the caller's rpc text
 * byte for byte (the operation and edit operation of the call are not carried:
 * the text says what to do) and waits for the rpc-reply with the request's
 * message-id, read from the opening tag of its rpc element. A request whose
 * opening tag carries none (or is not an rpc in the base namespace declared
 * there) is refused before sending: -22 (EINVAL), logged at error level, the
 * session untouched. The result:
 *   <ok/>                                   0
 *   rpc-error of severity warning only      0 (each one logged at warning level)
 *   rpc-error                               by the error-tag of the first error:
 *     malformed-message                       -71  EPROTO
 *     unknown-namespace, unknown-element,
 *     unknown-attribute                        -2  ENOENT
 *     missing-element, missing-attribute,
 *     bad-element, bad-attribute,
 *     invalid-value                           -22  EINVAL
 *     too-big                                  -7  E2BIG
 *     data-exists                             -17  EEXIST
 *     data-missing                            -61  ENODATA
 *     operation-not-supported                  -1  EPERM
 *     operation-failed                         -5  EIO
 *     in-use                                  -16  EBUSY
 *     access-denied                           -13  EACCES
 *     lock-denied                             -11  EAGAIN
 *     resource-denied                         -12  ENOMEM
 *     rollback-failed, partial-operation,
 *     any other tag                            -5  EIO
 *   (one table for both devices, netconf/'s qxNetconf/ErrorTags.h, so the
 *   simulated router gives the same results); every rpc-error
 *   is logged with its tag, severity, path (when it has one), message and
 *   error-info (when it has one), each escaped, up to the bound below.
 * Failures of the session itself (errno names; the numbers are the build
 * target's):
 *   -ETIMEDOUT     no whole reply within ReplyTimeoutMs
 *   -ECONNRESET    the session was lost during the call
 *   -EPROTO        a framing error, a reply that is not well-formed, that
 *                  answers another message-id or carries none (a
 *                  malformed-message rpc-error without one is the answer:
 *                  a router that cannot read a request cannot read its
 *                  message-id), or holds neither ok nor errors
 *   and the connection failures below when the session had to be opened.
 * After a time-out, a framing error or a reply that cannot be read the session
 * is closed: every request of the LTE module carries message-id 101, so a late
 * reply must never meet the next request. A session found closed by the router
 * between two calls is opened again before anything is sent.
 *
 * Lookups. QX_ComwareGetIfIndexByName sends a <get> with a subtree filter on
 * Ifmgr/Interfaces/Interface by Name in the Comware data namespace and reads
 * IfIndex from the reply; 0 when the interface is absent or the lookup failed
 * (logged). Only a data element without the row says the interface is absent;
 * a reply without data (an ok, warnings alone) answers nothing and fails the
 * lookup like a refusal does. A lookup changes nothing on the router, so one whose session is
 * lost during the call is tried once more on a new session.
 *
 * Time. Each reply is awaited at most ReplyTimeoutMs, each connection
 * ConnectTimeoutMs, and neither beyond the deadline a tool set for its whole
 * operation (QX_ComwareChannelSetDeadline). A failed lookup answers 0 like an
 * absent interface, and the module cannot tell them apart, so the channel
 * does: after a call with no usable answer (time-out, framing error, wrong or
 * missing message-id, lost session not reopened) or a lookup the router did not
 * answer, it holds
 * off for HoldOffMs (default QX_NETCONF_SSH_HOLD_OFF_DEFAULT_MS; changed for the
 * session in place with QX_ComwareChannelSetHoldOff; 0: no period, sends held
 * back until a lookup is answered again): every
 * request fails at once with -EAGAIN, unsent, and a lookup answers the index
 * the router last confirmed for that name, so a module sees its interfaces
 * still there and sends nothing. Confirmed indexes serve only that: no edit
 * ever goes out on one. The channel's counts (quorvexComwareChannel.h) tell
 * "the router has none" from "the router could not be asked". A refused edit
 * is an answer and starts no hold-off. QX_ComwareChannelCancel, safe in a
 * signal handler, ends a reply's wait and every wait of a connection's set-up
 * (TCP connect, SSH handshake, authentication, channel, hello; not the host
 * name's resolution) within 50 ms and fails it as a time-out, the reason
 * saying "cancelled". A set-up cut short by the operation's deadline says
 * "before the operation's deadline passed" where the connect time-out says
 * "within N ms".
 *
 * Bounds on what a router sends (netconf/'s qxNetconf/Framing.h, Hello.h and
 * ReplyReading.h), each far above what a router sends and far below what would
 * cost the agent memory:
 *   hello          64 KiB and 1024 capabilities: a router lists a few hundred
 *                  capability URIs at most (-EPROTO beyond, the session is
 *                  not opened)
 *   reply          1 MiB: the replies to the module's edit-config and to a
 *                  lookup are under 1 KiB (-EPROTO beyond: a chunk header
 *                  announcing more is refused before its data is read, and
 *                  the session is closed)
 *   rpc-errors     16 kept of one reply, and the first error (not warning)
 *                  after them when those are warnings only, so the result is
 *                  the first error's all the same; all are counted
 *   logged         the first 4 rpc-errors of a reply, then one line with
 *                  the count: one refused request never floods the log
 *   libxml2        its own messages while it reads a message (a failed
 *                  encoding conversion) go to the log sink at warning level,
 *                  at most 4 a message and a count line; never to stderr
 *
 * Connection failures:
 *   -EINVAL        bad settings
 *   -EHOSTUNREACH  the host name could not be resolved
 *   -ECONNREFUSED  the host could not be reached or the SSH handshake failed
 *   -EKEYREJECTED  the host key is not in the known-hosts file, or differs
 *   -EACCES        the identity could not be read or was refused
 *   -ETIMEDOUT     a step of the set-up, or the router's hello, took longer
 *                  than ConnectTimeoutMs (or than what was left of the
 *                  operation's deadline), or a cancel ended it
 *   -EPROTO        no subsystem "netconf", or a hello that cannot be used
 *                  (a server hello without a session-id ends the session)
 *
 * Log lines go through the agent core's log sink under module id
 * QX_NETCONF_SSH_LOG_MODULE_ID (thresholds as quorvexAgentCore.h has them):
 * session opened and closed (info), lost sessions, time-outs and refusals
 * (error). No key material, no request or reply text is ever logged. */
#ifndef QUORVEX_NETCONF_SSH_H
#define QUORVEX_NETCONF_SSH_H

#include <stddef.h>
#include <stdint.h>

#include "quorvexErrno.h"
#include "quorvexPlatformDefs.h"

QX_EXTERN_C_BEGIN

#define QX_NETCONF_SSH_DEFAULT_PORT 830U /* RFC 6242 */
#define QX_NETCONF_SSH_CONNECT_TIMEOUT_DEFAULT_MS 10000U
#define QX_NETCONF_SSH_REPLY_TIMEOUT_DEFAULT_MS 30000U
#define QX_NETCONF_SSH_TIMEOUT_MAX_MS 600000U
#define QX_NETCONF_SSH_HOLD_OFF_DEFAULT_MS 10000U
/* One operation of a tool (QX_ComwareChannelBeginOperation), connecting
 * included, is bounded by default by the connect time-out and this many
 * reply time-outs. */
#define QX_NETCONF_SSH_OPERATION_REPLIES 3U
#define QX_NETCONF_SSH_OPERATION_TIMEOUT_MAX_MS 3600000U
#define QX_NETCONF_SSH_LOG_MODULE_ID 256U

typedef struct _QX_NETCONF_SSH_SETTINGS {
    const char *Host;           /* name or address of the router (IPv6 without brackets); required */
    uint16_t Port;              /* 0: QX_NETCONF_SSH_DEFAULT_PORT */
    const char *User;           /* NULL or "": the user the agent runs as */
    const char *IdentityFile;   /* private key without passphrase; NULL or "": SSH agent, ~/.ssh/id_* */
    const char *KnownHostsFile; /* the only file trusted; NULL or "": ~/.ssh/known_hosts and /etc/ssh/ssh_known_hosts */
    BOOL AcceptNewHostKey;      /* TRUE: an unknown host's key is added to KnownHostsFile */
    uint32_t ConnectTimeoutMs;  /* TCP connect, SSH set-up and the hello; 0: the default */
    uint32_t ReplyTimeoutMs;    /* each reply; 0: the default */
    const char *DataNamespace;  /* Comware data namespace of lookups; NULL or "": the build's default */
    uint32_t HoldOffMs;         /* the channel's hold-off after a failure (see below); 0: the shortest, no period */
    uint32_t OperationTimeoutMs; /* one operation of a tool, connecting included (QX_ComwareChannelBeginOperation);
                                    0: ConnectTimeoutMs + QX_NETCONF_SSH_OPERATION_REPLIES x ReplyTimeoutMs */
} QX_NETCONF_SSH_SETTINGS;

/* Every field at its default: a zeroed structure but for HoldOffMs, which is
 * QX_NETCONF_SSH_HOLD_OFF_DEFAULT_MS (0 there is the shortest hold-off). */
QX_EXPORT void QX_NetconfSshSettingsInit(QX_NETCONF_SSH_SETTINGS *Settings);

/* A target as the command line gives it: "netconf://[user@]host[:port]";
 * host is a name, an IPv4 address or an IPv6 address in brackets. */
#define QX_NETCONF_SSH_USER_SIZE 64
#define QX_NETCONF_SSH_HOST_SIZE 256
typedef struct _QX_NETCONF_SSH_TARGET {
    char User[QX_NETCONF_SSH_USER_SIZE]; /* "" when the target names none */
    char Host[QX_NETCONF_SSH_HOST_SIZE]; /* without brackets */
    uint16_t Port;                       /* 0 when the target names none */
} QX_NETCONF_SSH_TARGET;

/* 0, or -22 (EINVAL) with a reason in ErrText (when not NULL, cut to
 * ErrTextSize - 1 characters) for a text that is not such a target. */
QX_EXPORT QX_ERR_T QX_NetconfSshParseTarget(const char *Text, QX_NETCONF_SSH_TARGET *Target, char *ErrText,
                                            size_t ErrTextSize);

/* Connects to the router now and, when that works, puts the session behind
 * the Comware channel, closing the device before. Connecting is the first
 * step of an operation: it begins one (QX_ComwareChannelBeginOperation) with
 * the settings' OperationTimeoutMs, which later operations keep. The settings are copied.
 * Returns 0, or a connection failure (above) with a one-line reason in ErrText;
 * the channel then keeps its device. Later losses are mended by the channel
 * itself (the next call connects again). QX_ComwareChannelClose ends the
 * session with close-session. */
QX_EXPORT QX_ERR_T QX_ComwareChannelUseNetconfSsh(const QX_NETCONF_SSH_SETTINGS *Settings, char *ErrText,
                                                  size_t ErrTextSize);

/* The host key the last connection attempt (QX_ComwareChannelUseNetconfSsh,
 * or the channel connecting again for a call) added to the known-hosts file
 * because AcceptNewHostKey allowed it, for the agent to tell its user: 0 with
 * the key's SHA256 fingerprint ("SHA256:" and unpadded base64, as refusals
 * show it) in Fingerprint and, when KnownHostsFile is not NULL, the file it
 * was added to. -ENOENT when that attempt added no key (the key was known,
 * or the attempt ended before the host key was checked) and -ERANGE when a
 * text does not fit, both buffers holding "" then; -EINVAL for a NULL
 * Fingerprint or a zero size. */
#define QX_NETCONF_SSH_FINGERPRINT_SIZE 64
QX_EXPORT QX_ERR_T QX_NetconfSshRecordedHostKey(char *Fingerprint, size_t FingerprintSize, char *KnownHostsFile,
                                                size_t KnownHostsFileSize);

QX_EXTERN_C_END

#endif
