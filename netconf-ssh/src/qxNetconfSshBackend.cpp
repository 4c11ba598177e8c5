/*
 * Carries requests to one router over a single NETCONF session that is opened on demand and
 * dropped whenever an exchange fails, so the next call starts on a fresh one. sendRequest(),
 * lookUp() and getData() each settle a message-id, hand the request to exchange() and then judge
 * the reply it leaves in reply_. How the call went stays in lastOutcome_, lastCause_ and the
 * copied deciding error until the next call, and lastCall() gathers it. The buffers are shared
 * between calls, so a reply must be used before the next exchange and before CallEnd trims them.
 * Nothing here takes a lock: calls must come one at a time.
 */
#include "qxNetconfSshBackend.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "qxNetconf/Xml.h"
#include "qxNetconfSshLog.h"
#include "qxNetconfSshLookup.h"

namespace qx::netconfssh {
namespace {

// A counter follows this prefix and kGetIdPrefix, giving qx-lookup-1 or qx-get-1, so a lookup's id
// never equals a get's.
constexpr const char *kLookupIdPrefix = "qx-lookup-";
// One fixed id is enough: closeSession() discards the reply without comparing ids.
constexpr const char *kCloseMessageId = "qx-close";
constexpr const char *kGetIdPrefix = "qx-get-";
// close-session is polite, not essential: it never holds the agent longer.
constexpr std::chrono::milliseconds kCloseSessionBound{2000};
// rpc-errors of one reply logged one by one; the rest make one line.
constexpr size_t kMaxLoggedRpcErrors = 4;
// Bytes the kept reply text and reply may hold from one call to the next:
// a reply to the module's requests is under 1 KiB.
constexpr size_t kMaxKeptReplyBytes = size_t{16} << 10;

const char *framingName(netconf::Framing framing)
{
    return framing == netconf::Framing::Chunked ? "chunked" : "end-of-message";
}

std::string closeSessionRequest()
{
    return "<rpc message-id='" + std::string(kCloseMessageId) + "' xmlns='" + std::string(netconf::kBaseNamespace) +
           "'><close-session/></rpc>";
}

std::string subtreeGetRequest(std::string_view messageId, std::string_view subtreeFilter)
{
    std::string request = "<rpc message-id='";
    netconf::appendXmlEscaped(request, messageId);
    request += "' xmlns='";
    request += netconf::kBaseNamespace;
    request += "'><get><filter type='subtree'>";
    // The filter is markup and goes in unescaped, since escaping would turn its elements into
    // plain text. The caller must therefore pass well-formed XML.
    request += subtreeFilter;
    request += "</filter></get></rpc>";
    return request;
}

// A router that cannot parse a request cannot read its message-id either, and
// says so without one (RFC 6241 section 4.3, malformed-message); with one
// request in flight that reply is its answer.
bool answersUnreadableRequest(const netconf::RpcReply &reply)
{
    // Only the first rpc-error is looked at, and front() relies on kind Errors coming with at
    // least one entry.
    return reply.kind == netconf::ReplyKind::Errors && reply.errors.front().tag == "malformed-message";
}

// The first rpc-error that is not a warning: the one that decides the result.
const netconf::RpcError *decidingError(const netconf::RpcReply &reply)
{
    // Null means no errors or only warnings. Otherwise the pointer leads into reply.errors and is
    // good only while that reply is unchanged.
    for (const netconf::RpcError &error : reply.errors) {
        if (!error.isWarning()) {
            return &error;
        }
    }
    return nullptr;
}

// A wait that ended before its own bound ended at the operation's deadline.
QX_COMWARE_CALL_CAUSE_E timeOutCause(std::chrono::milliseconds bound, std::chrono::milliseconds replyTimeout)
{
    // With a reply timeout of 30000 ms, a bound of 4000 gives DEADLINE and a bound of 30000 gives
    // TIMED_OUT.
    return bound < replyTimeout ? QX_COMWARE_CAUSE_DEADLINE : QX_COMWARE_CAUSE_TIMED_OUT;
}

// What libxml2 says while it reads a router's message (a failed encoding
// conversion, say) belongs in the log, not on the agent's stderr.
void logXmlDiagnostic(const char *line)
{
    QX_NETCONF_SSH_WARNING("reading a NETCONF message: %s\n", line);
}

} // namespace

// target_ is computed from settings_ after the move, so settings_ must stay declared ahead of
// target_ in the class.
NetconfSshBackend::NetconfSshBackend(NetconfSshSettings settings)
    : settings_(std::move(settings)), target_(settings_.target())
{
    xml::setDiagnosticSink(logXmlDiagnostic);
}

NetconfSshBackend::~NetconfSshBackend()
{
    // Not close(): a virtual call from the destructor would not dispatch.
    closeSession();
}

bool NetconfSshBackend::connect(SessionFailure &failure)
{
    // The old session goes first, so a failed open leaves session_ null rather than pointing at
    // the earlier session.
    dropSession();
    auto started = std::chrono::steady_clock::now();
    session_ = NetconfSshSession::open(settings_, failure);
    if (!session_) {
        QX_NETCONF_SSH_ERROR("%s\n", failure.reason.c_str());
        return false;
    }
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    QX_NETCONF_SSH_INFO("NETCONF session %u with %s open in %lld ms, %s framing\n", session_->sessionId().value_or(0),
                        target_.c_str(), static_cast<long long>(took.count()), framingName(session_->framing()));
    return true;
}

QX_ERR_T NetconfSshBackend::openSession()
{
    SessionFailure failure;
    // connect() has already logged the reason, so only the code is passed on. It has to be
    // negative: exchange() takes anything else as a ready session and goes on to use session_.
    return connect(failure) ? 0 : failure.code;
}

void NetconfSshBackend::dropSession()
{
    session_.reset();
}

QX_ERR_T NetconfSshBackend::ensureSession()
{
    // Checked before each request, because bytes already waiting on the session would be read as
    // the answer to the request about to be sent.
    if (session_ && !session_->idleAndOpen()) {
        QX_NETCONF_SSH_NOTICE("the NETCONF session with %s has ended or holds data nobody asked for; opening a new "
                              "one\n",
                              target_.c_str());
        dropSession();
    }
    return session_ ? 0 : openSession();
}

// Writes the request, then reads until a message other than a notification arrives. A result of 0
// means a usable reply, refusals included: an rpc-error is a completed exchange whose outcome is
// Refused. On each negative result session_ is null, so the next call opens a new one.
NetconfSshBackend::Exchange NetconfSshBackend::exchange(std::string_view request,
                                                        std::optional<std::string_view> messageId,
                                                        const netconf::RowQuery *query)
{
    Exchange outcome;
    // The pessimistic outcome is set before anything can fail, so the error returns need not set
    // it. Clearing decided_ keeps an earlier call's rpc-error out of this call's record.
    lastOutcome_ = ComwareOutcome::Unanswered;
    decided_ = false;
    outcome.result = ensureSession();
    if (outcome.result < 0) {
        // A cancelled connect also ends up here; the check keeps it from being recorded as a
        // router that could not be reached.
        lastCause_ = comwareCallCancelled() ? QX_COMWARE_CAUSE_CANCELLED : QX_COMWARE_CAUSE_NO_SESSION;
        return outcome;
    }
    lastCause_ = QX_COMWARE_CAUSE_NONE;
    // Taken after ensureSession(), so the wait for the reply does not start until a session is
    // there.
    std::chrono::milliseconds bound = withinOperation(settings_.replyTimeout);
    // One deadline covers the write and all reads, so a stream of notifications cannot prolong the
    // wait.
    Deadline deadline(bound);
    std::string detail;
    ExchangeStatus status = session_->write(request, deadline, detail);
    // A failed write skips the loop and a failed read breaks out of it. Either way status and
    // detail reach the switch below, while a reply that was read returns from inside.
    while (status == ExchangeStatus::Done) {
        status = session_->read(replyText_, deadline, detail);
        if (status != ExchangeStatus::Done) {
            break;
        }
        replyReader_.read(replyText_, query, reply_);
        if (reply_.kind == netconf::ReplyKind::Notification) {
            continue;
        }
        // Tested before the message-id, which means nothing in a reply that could not be read.
        if (reply_.kind == netconf::ReplyKind::Unreadable) {
            QX_NETCONF_SSH_ERROR("unreadable reply from %s (%s); closing the session\n", target_.c_str(),
                                 reply_.problem.c_str());
            dropSession();
            outcome.result = -EPROTO;
            lastCause_ = QX_COMWARE_CAUSE_UNREADABLE;
        } else if (messageId && !reply_.messageId && !answersUnreadableRequest(reply_)) {
            // RFC 6241 section 4.2: the reply carries the rpc's message-id; without one it answers nothing known.
            QX_NETCONF_SSH_ERROR("reply from %s carries no message-id while '%s' was asked; closing the session\n",
                                 target_.c_str(), std::string(*messageId).c_str());
            dropSession();
            outcome.result = -EPROTO;
            lastCause_ = QX_COMWARE_CAUSE_WRONG_MESSAGE_ID;
        } else if (messageId && reply_.messageId && *reply_.messageId != *messageId) {
            QX_NETCONF_SSH_ERROR("reply from %s answers message-id '%s' while '%s' was asked; closing the session\n",
                                 target_.c_str(), reply_.messageId->c_str(), std::string(*messageId).c_str());
            // If the answer to qx-lookup-7 arrives while qx-lookup-8 is waiting, requests and
            // replies are out of step. Keeping the session would leave the real answer queued for
            // the request after it.
            dropSession();
            outcome.result = -EPROTO;
            lastCause_ = QX_COMWARE_CAUSE_WRONG_MESSAGE_ID;
        }
        if (outcome.result == 0) {
            // Copied now, while reply_ is still whole: the record is gathered after CallEnd may
            // have released it.
            keepDecidingError();
            // Both conditions are needed. A reply of another kind counts as Answered whatever
            // editResult() makes of it, since only rpc-errors can be a refusal.
            lastOutcome_ = netconf::editResult(reply_) < 0 && reply_.kind == netconf::ReplyKind::Errors
                               ? ComwareOutcome::Refused
                               : ComwareOutcome::Answered;
        }
        return outcome;
    }
    // All four cases fall through to the dropSession() below, because the request may still be
    // answered or the position in the stream is no longer known.
    switch (status) {
    case ExchangeStatus::TimedOut:
        QX_NETCONF_SSH_ERROR("no reply from %s within %lld ms%s; closing the session so that a late reply cannot "
                             "answer a later request\n",
                             target_.c_str(), static_cast<long long>(bound.count()),
                             bound < settings_.replyTimeout ? " (the operation's deadline)" : "");
        outcome.result = -ETIMEDOUT;
        lastCause_ = timeOutCause(bound, settings_.replyTimeout);
        break;
    case ExchangeStatus::Cancelled:
        QX_NETCONF_SSH_ERROR("waiting for %s cancelled; closing the session so that a late reply cannot answer a "
                             "later request\n",
                             target_.c_str());
        // Same code as a time-out; only lastCause_ tells the two apart.
        outcome.result = -ETIMEDOUT;
        lastCause_ = QX_COMWARE_CAUSE_CANCELLED;
        break;
    case ExchangeStatus::Lost:
        QX_NETCONF_SSH_ERROR("NETCONF session with %s lost: %s\n", target_.c_str(), detail.c_str());
        outcome.result = -ECONNRESET;
        // Set in this case alone. lookUp() and getData() take it as leave to ask once more; after
        // a time-out or a cancellation they do not.
        outcome.lost = true;
        lastCause_ = QX_COMWARE_CAUSE_SESSION_LOST;
        break;
    default:
        QX_NETCONF_SSH_ERROR("NETCONF framing error from %s: %s; closing the session\n", target_.c_str(),
                             detail.c_str());
        outcome.result = -EPROTO;
        lastCause_ = QX_COMWARE_CAUSE_UNREADABLE;
        break;
    }
    dropSession();
    return outcome;
}

void NetconfSshBackend::logRpcError(const netconf::RpcError &error) const
{
    // Path and info only when the router gave them; each piece is escaped by the log line.
    const bool hasPath = !error.path.empty();
    const bool hasInfo = !error.info.empty();
    if (error.isWarning()) {
        QX_NETCONF_SSH_WARNING("rpc-error from %s: tag %s, severity %s%s%s: %s%s%s%s\n", target_.c_str(),
                               error.tag.c_str(), error.severity.c_str(), hasPath ? ", path " : "", error.path.c_str(),
                               error.message.c_str(), hasInfo ? " (error-info: " : "", error.info.c_str(),
                               hasInfo ? ")" : "");
    } else {
        QX_NETCONF_SSH_ERROR("rpc-error from %s: tag %s, severity %s%s%s: %s%s%s%s\n", target_.c_str(),
                             error.tag.c_str(), error.severity.c_str(), hasPath ? ", path " : "", error.path.c_str(),
                             error.message.c_str(), hasInfo ? " (error-info: " : "", error.info.c_str(),
                             hasInfo ? ")" : "");
    }
}

void NetconfSshBackend::logRpcErrors(const netconf::RpcReply &reply) const
{
    // The first few one by one, and the one that decides the result always,
    // even when warnings come first.
    const netconf::RpcError *deciding = decidingError(reply);
    size_t logged = 0;
    // Starts true when there is no deciding error, which is what keeps the dereference below away
    // from a null pointer.
    bool decidingLogged = deciding == nullptr;
    for (const netconf::RpcError &error : reply.errors) {
        if (logged == kMaxLoggedRpcErrors) {
            break;
        }
        logRpcError(error);
        // Comparing addresses works because deciding points into the same reply.errors this loop
        // walks.
        decidingLogged = decidingLogged || &error == deciding;
        ++logged;
    }
    // With five warnings followed by an error, the loop logs four warnings and stops. The error is
    // logged here, logged becomes 5, and the summary below reports 6 rpc-errors, 5 of them logged.
    if (!decidingLogged) {
        logRpcError(*deciding);
        ++logged;
    }
    if (reply.errorCount > logged) {
        QX_NETCONF_SSH_ERROR("%zu rpc-errors from %s in one reply, %zu of them logged%s\n", reply.errorCount,
                             target_.c_str(), logged, deciding != nullptr ? " (the deciding one included)" : "");
    }
}

ComwareCallDetail NetconfSshBackend::lastCall() const
{
    ComwareCallDetail detail;
    detail.outcome = lastOutcome_;
    detail.cause = lastCause_;
    // decided_ alone is not enough: exchange() leaves it set with outcome Answered when a reply
    // has a deciding error but is not of kind Errors. lookUp() then changes the outcome to
    // Refused, and the error shows here.
    if (decided_ && lastOutcome_ == ComwareOutcome::Refused) {
        detail.errorTag = decidedTag_;
        detail.errorMessage = decidedMessage_;
        detail.errorPath = decidedPath_;
    }
    return detail;
}

void NetconfSshBackend::keepDecidingError()
{
    const netconf::RpcError *deciding = decidingError(reply_);
    // Without a deciding error the three strings keep their old text, so they may be read only
    // while decided_ is true.
    decided_ = deciding != nullptr;
    if (decided_) {
        auto cut = [](const std::string &text) {
            return std::string_view(text).substr(0, QX_COMWARE_RECORD_FIELD_MAX);
        };
        decidedTag_.assign(cut(deciding->tag));
        decidedMessage_.assign(cut(deciding->message));
        decidedPath_.assign(cut(deciding->path));
    }
}

void NetconfSshBackend::releaseExcessMemory()
{
    // Swapping with an empty temporary gives the memory back, which clear() need not do. A
    // capacity of 16384 bytes is kept, one of 40000 is released.
    if (replyText_.capacity() > kMaxKeptReplyBytes) {
        std::string().swap(replyText_);
    }
    netconf::releaseExcess(reply_, kMaxKeptReplyBytes);
}

ComwareSendResult NetconfSshBackend::send(const char *xmlRequest, QX_COMWARE_NETCONF_OPT_E,
                                          QX_COMWARE_NETCONF_EDIT_OPT_E, uint32_t)
{
    // lastCall() reads the members this call sets, so the call has to be finished first.
    QX_ERR_T result = sendRequest(xmlRequest);
    return {result, lastCall()};
}

ComwareLookupResult NetconfSshBackend::lookupIfIndex(const char *ifName)
{
    // 0 stands for a missing interface and for a failed lookup alike. The cause tells them apart:
    // it is NONE when the router answered and has no such interface.
    uint32_t ifIndex = lookUp(ifName);
    return {ifIndex, lastCall()};
}

QX_ERR_T NetconfSshBackend::sendRequest(const char *xmlRequest)
{
    // The destructor of this guard trims the buffers on every return path, once the return value
    // has been formed.
    const CallEnd end{*this};
    std::optional<std::string> messageId = netconf::requestMessageId(xmlRequest);
    if (!messageId) {
        // Without one no reply can be told to answer it: refused, unsent, and no failure of the session.
        QX_NETCONF_SSH_ERROR("request not sent to %s: its rpc element carries no message-id\n", target_.c_str());
        // exchange() does not run on this path, so its record is filled in by hand; otherwise
        // lastCall() would describe the previous call.
        lastOutcome_ = ComwareOutcome::Answered;
        lastCause_ = QX_COMWARE_CAUSE_BAD_REQUEST;
        decided_ = false;
        return -EINVAL;
    }
    Exchange outcome = exchange(xmlRequest, messageId);
    // Returned even when the session was lost, with no second try: the router may have carried out
    // the request before the session went, and sending it again could apply it twice.
    if (outcome.result < 0) {
        return outcome.result;
    }
    logRpcErrors(reply_);
    QX_ERR_T result = netconf::editResult(reply_);
    if (reply_.kind == netconf::ReplyKind::Data || reply_.kind == netconf::ReplyKind::Empty) {
        QX_NETCONF_SSH_ERROR("reply from %s holds neither ok nor rpc-error\n", target_.c_str());
    }
    return result;
}

uint32_t NetconfSshBackend::lookUp(const char *ifName)
{
    const CallEnd end{*this};
    lookupId_ = kLookupIdPrefix;
    // Incremented before use, so the first lookup is number 1.
    lookupId_ += std::to_string(++lookupsSent_);
    lookupRequest_.clear();
    appendInterfaceLookupRequest(lookupRequest_, lookupId_, settings_.dataNamespace, ifName);
    const std::string &request = lookupRequest_;
    // A view into lookupId_, as request is a reference to lookupRequest_. Neither member may
    // change until the last exchange below is over.
    const std::string_view messageId = lookupId_;
    netconf::RowQuery query = interfaceLookupQuery(settings_.dataNamespace, ifName);
    Exchange outcome = exchange(request, messageId, &query);
    if (outcome.lost) {
        // A get changes nothing, so asking again is safe; a failed lookup would
        // read as a missing interface and start the initialization.
        QX_NETCONF_SSH_NOTICE("asking %s again for %s on a new session\n", target_.c_str(), ifName);
        // The failed exchange dropped the session, so this one opens another. The same id can be
        // used again because no reply from the old session can arrive here. A second loss is not
        // retried and ends as a failed lookup.
        outcome = exchange(request, messageId, &query);
    }
    if (outcome.result < 0) {
        QX_NETCONF_SSH_ERROR("lookup of %s failed (%d)\n", ifName, static_cast<int>(outcome.result));
        return 0;
    }
    logRpcErrors(reply_);
    LookupAnswer answer = interfaceIndexFromReply(reply_);
    // exchange() judged the reply by an edit's rules; the cases below correct the outcome to what
    // it means for a lookup.
    switch (answer.cause) {
    // Covers an index that was found and an interface that does not exist: both are real answers,
    // so the outcome stays as it is.
    case QX_COMWARE_CAUSE_NONE: break;
    case QX_COMWARE_CAUSE_REFUSED:
        QX_NETCONF_SSH_ERROR("lookup of %s refused by %s\n", ifName, target_.c_str());
        lastOutcome_ = ComwareOutcome::Refused;
        break;
    case QX_COMWARE_CAUSE_NO_DATA:
        QX_NETCONF_SSH_ERROR("reply from %s to the lookup of %s holds no data: it answers nothing\n", target_.c_str(),
                             ifName);
        lastOutcome_ = ComwareOutcome::Unanswered;
        break;
    default:
        QX_NETCONF_SSH_ERROR("lookup of %s: %s\n", ifName, answer.problem.c_str());
        lastOutcome_ = ComwareOutcome::Unanswered; // a row whose index cannot be read is no answer
        break;
    }
    lastCause_ = answer.cause;
    return answer.ifIndex;
}

std::optional<std::string> NetconfSshBackend::getData(std::string_view subtreeFilter, std::string &problem)
{
    const CallEnd end{*this};
    // Where the channel would not let a lookup reach the router, a get does not either.
    std::optional<std::chrono::steady_clock::time_point> deadline = comwareOperationDeadline();
    // Reaching the deadline exactly counts as too late. If the call is also cancelled, the text
    // below names the cancellation.
    if (comwareCallCancelled() || (deadline && std::chrono::steady_clock::now() >= *deadline)) {
        problem =
            QX_ComwareCallCauseText(comwareCallCancelled() ? QX_COMWARE_CAUSE_CANCELLED : QX_COMWARE_CAUSE_DEADLINE);
        return std::nullopt;
    }
    std::string messageId = kGetIdPrefix + std::to_string(++getsSent_);
    std::string request = subtreeGetRequest(messageId, subtreeFilter);
    Exchange outcome = exchange(request, messageId);
    if (outcome.lost) {
        // A get changes nothing: asking again is safe.
        QX_NETCONF_SSH_NOTICE("asking %s again for its data on a new session\n", target_.c_str());
        outcome = exchange(request, messageId);
    }
    if (outcome.result < 0) {
        problem = std::string("no usable answer: ") + QX_ComwareCallCauseText(lastCause_);
        return std::nullopt;
    }
    logRpcErrors(reply_);
    // Warnings alone do not count as a refusal; they have been logged and the data is still
    // returned.
    if (const netconf::RpcError *refusal = decidingError(reply_)) {
        problem =
            "the router refused the get: " + refusal->tag + (refusal->message.empty() ? "" : ": " + refusal->message);
        return std::nullopt;
    }
    if (!reply_.hasData) {
        problem = "the router's reply holds no data";
        return std::nullopt;
    }
    // The whole reply text is returned, not just its data element. It is copied into the result
    // before the guard can release replyText_.
    return replyText_;
}

void NetconfSshBackend::close()
{
    closeSession();
}

void NetconfSshBackend::closeSession()
{
    // Makes a second call harmless: after close(), the destructor finds no session and neither
    // sends nor logs anything.
    if (!session_) {
        return;
    }
    // A close-session is sent only where its reply could be the next thing read; any other session
    // is just dropped.
    if (session_->idleAndOpen()) {
        // The shorter of the two wins: a reply timeout of 30000 ms gives 2000, one of 500 gives
        // 500. Write and read share it.
        Deadline deadline(std::min(settings_.replyTimeout, kCloseSessionBound));
        std::string detail;
        std::string reply;
        if (session_->write(closeSessionRequest(), deadline, detail) == ExchangeStatus::Done) {
            (void)session_->read(reply, deadline, detail);
        }
    }
    dropSession();
    QX_NETCONF_SSH_INFO("NETCONF session with %s closed\n", target_.c_str());
}

} // namespace qx::netconfssh
