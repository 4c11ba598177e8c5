/*
 * Opens one NETCONF session over SSH and moves framed messages through it. open() runs connect,
 * host-key check, authentication, subsystem request and hello exchange in that order under one
 * deadline, and stops at the first step that fails. Until the subsystem is granted libssh runs
 * non-blocking and drive() does the waiting; after that it blocks, and write() and read() take a
 * deadline with each message. The host key last added to a known-hosts file sits in a process-wide
 * slot under a mutex, from which the C function at the end copies it out.
 */
#include "qxNetconfSshSession.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <thread>

#include "qxComwareBackend.h"
#include "qxNetconf/Hello.h"

namespace qx::netconfssh {
namespace {

constexpr const char *kSubsystemName = "netconf";
// Bytes asked of libssh per read.
constexpr size_t kReadChunkBytes = size_t{16} * 1024;
// Closing the channel and the connection never waits longer than this.
constexpr int64_t kCloseBoundMs = 1000;
// A reply's wait, and each wait of the set-up, looks at the cancel flag this often.
constexpr int64_t kCancelCheckMs = 50;

// What a set-up step that did not end is called in its failure's reason.
struct SetUpStep {
    const char *missing;   // "no SSH connection to" HOST within ...
    const char *cancelled; // "connecting to" HOST cancelled
};
// The texts end in a space because the target follows directly, and outOfTime() brings its own
// leading space: "no SSH connection to " + "admin@r1:830" + " within 5000 ms".
constexpr SetUpStep kConnectStep{"no SSH connection to ", "connecting to "};
constexpr SetUpStep kAuthenticateStep{"no answer to the authentication at ", "authenticating at "};
constexpr SetUpStep kChannelStep{"no netconf channel opened at ", "opening the netconf channel at "};
constexpr const char *kDeadlinePassedText = " before the operation's deadline passed";

std::string msText(std::chrono::milliseconds timeout)
{
    return std::to_string(timeout.count()) + " ms";
}

// "SHA256:..." of Key; empty when libssh cannot hash it.
std::string sha256Fingerprint(ssh_key key)
{
    std::string text;
    unsigned char *hash = nullptr;
    size_t hashLength = 0;
    // libssh allocates both the hash and the text made from it, and each has its own release call.
    // The text is copied into a std::string before it goes back, and the hash is released even
    // when no text could be made.
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hashLength) == SSH_OK) {
        char *fingerprint = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hashLength);
        if (fingerprint != nullptr) {
            text = fingerprint;
            ssh_string_free_char(fingerprint);
        }
        ssh_clean_pubkey_hash(&hash);
    }
    return text;
}

// The server's key as Describe makes it; "unknown key" without one.
template <typename Describe> std::string describeServerKey(ssh_session ssh, Describe describe)
{
    // The key handed out belongs to the caller and is freed before the return, so Describe must
    // give back text of its own and keep no pointer into the key.
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(ssh, &key) != SSH_OK) {
        return "unknown key";
    }
    std::string text = describe(key);
    ssh_key_free(key);
    return text;
}

// "ssh-ed25519 SHA256:..." of the key the server showed, for refusals.
std::string serverKeyFingerprint(ssh_session ssh)
{
    return describeServerKey(ssh, [](ssh_key key) {
        // The type name is a constant string of libssh and is not freed. Without a fingerprint the
        // type stands alone, with no trailing space.
        const char *type = ssh_key_type_to_char(ssh_key_type(key));
        std::string fingerprint = sha256Fingerprint(key);
        return std::string(type != nullptr ? type : "key") + (fingerprint.empty() ? "" : " " + fingerprint);
    });
}

// The host key the last connection added to a known-hosts file, for the
// agent to tell its user (QX_NetconfSshRecordedHostKey).
struct RecordedHostKey {
    // Without the key type in front, and empty when libssh could not hash the key.
    std::string fingerprint;
    std::string knownHostsFile;
};
// Guards g_recorded. There is one slot for the process, not one per session, so the latest open()
// decides what it holds, whichever router that was for.
std::mutex g_recordedMutex;
std::optional<RecordedHostKey> g_recorded;

void setRecordedHostKey(std::optional<RecordedHostKey> recorded)
{
    std::lock_guard<std::mutex> lock(g_recordedMutex);
    g_recorded = std::move(recorded);
}

std::string knownHostsPath(ssh_session ssh)
{
    char *path = nullptr;
    // The fallback is worded to fit the refusals built around it, as in "recorded in the
    // known-hosts file: refused".
    if (ssh_options_get(ssh, SSH_OPTIONS_KNOWNHOSTS, &path) != SSH_OK || path == nullptr) {
        return "the known-hosts file";
    }
    std::string text = path;
    ssh_string_free_char(path);
    return text;
}

// Asked only after a failed connect, to tell a name that does not resolve
// from a host that does not answer.
bool resolvable(const std::string &host)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) {
        return false;
    }
    freeaddrinfo(found);
    return true;
}

// Returns false so that a step can fill the failure and leave in one statement.
bool fail(SessionFailure &failure, QX_ERR_T code, std::string reason)
{
    failure.code = code;
    failure.reason = std::move(reason);
    return false;
}

} // namespace

std::chrono::milliseconds withinOperation(std::chrono::milliseconds bound)
{
    // Rounded up, so that 0.4 ms left counts as 1 ms and not as a deadline already passed. With a
    // bound of 5000 ms, 1200.3 ms left gives 1201 ms, 9000 ms left gives 5000 ms, and a deadline
    // 20 ms ago gives 0. The bound must not be negative, as std::clamp needs its limits in order.
    std::optional<std::chrono::steady_clock::time_point> end = comwareOperationDeadline();
    if (!end) {
        return bound;
    }
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*end - std::chrono::steady_clock::now());
    return std::clamp(left, std::chrono::milliseconds(0), bound);
}

std::unique_ptr<NetconfSshSession> NetconfSshSession::open(const NetconfSshSettings &settings, SessionFailure &failure)
{
    // Cleared before anything can fail, so that a key recorded by an earlier open() is never
    // reported as belonging to this one.
    setRecordedHostKey(std::nullopt);
    std::chrono::milliseconds budget = withinOperation(settings.connectTimeout);
    Deadline deadline(budget);
    std::unique_ptr<NetconfSshSession> session(new NetconfSshSession());
    session->connectTimeout_ = settings.connectTimeout;
    // Remembers which limit was the tighter one, for the wording of outOfTime(). A connect
    // time-out of 10000 ms with 4000 ms left of the operation gives a budget of 4000 ms and
    // OperationDeadline; equal limits count as ConnectTimeout.
    session->setUpBound_ =
        budget < settings.connectTimeout ? SetUpBound::OperationDeadline : SetUpBound::ConnectTimeout;
    bool opened = session->connect(settings, deadline, failure) && session->checkHostKey(settings, failure) &&
                  session->authenticate(settings, deadline, failure) &&
                  session->openSubsystem(settings, deadline, failure) &&
                  session->exchangeHellos(settings, deadline, failure);
    if (!opened) {
        // A step that ran out of time says so, whatever libssh made of it.
        if (deadline.passed() && failure.code != -ETIMEDOUT && failure.code != -EKEYREJECTED) {
            // The new reason is built with the old one in brackets before fail() overwrites it. A
            // rejected host key keeps its own code and text even when the time has run out too, so
            // the refusal is not hidden behind a time-out.
            fail(failure, -ETIMEDOUT,
                 "no NETCONF session with " + settings.target() + session->outOfTime() + " (" + failure.reason + ")");
        }
        return nullptr;
    }
    return session;
}

// Also cleans up after a set-up that stopped half way: ssh_ is null when no session could be
// allocated, and channel_ is null when the failure came before openSubsystem().
NetconfSshSession::~NetconfSshSession()
{
    if (ssh_ == nullptr) {
        return;
    }
    // Set before the close and the disconnect, which may still have to write to a router that no
    // longer reads.
    boundLibsshWaits(kCloseBoundMs);
    if (channel_ != nullptr) {
        if (ssh_channel_is_open(channel_) != 0) {
            ssh_channel_close(channel_);
        }
        // The channel goes before the session, because ssh_free() releases the channels still
        // attached and channel_ would then point at freed memory.
        ssh_channel_free(channel_);
    }
    ssh_disconnect(ssh_);
    ssh_free(ssh_);
}

void NetconfSshSession::boundLibsshWaits(int64_t remainingMs)
{
    // At least 1 ms: libssh reads a zero time-out as its own default.
    long ms = remainingMs < 1 ? 1 : static_cast<long>(remainingMs);
    // 2500 ms becomes 2 s and 500000 microseconds. libssh adds the two options up, so both are set
    // on every call; otherwise a part left from an earlier call would lengthen the wait.
    long seconds = ms / 1000;
    long microseconds = (ms % 1000) * 1000;
    ssh_options_set(ssh_, SSH_OPTIONS_TIMEOUT, &seconds);
    ssh_options_set(ssh_, SSH_OPTIONS_TIMEOUT_USEC, &microseconds);
}

std::string NetconfSshSession::outOfTime() const
{
    return setUpBound_ == SetUpBound::OperationDeadline ? kDeadlinePassedText : " within " + msText(connectTimeout_);
}

// Cancel and deadline are looked at before every call, the first included, so Result may still
// hold the caller's starting value. It means something only when the end is Returned. Again is a
// parameter because libssh uses SSH_AGAIN for connection and channel calls but SSH_AUTH_AGAIN for
// authentication. A call that finishes just after the deadline still counts as Returned; the next
// step then notices the time.
template <typename Call>
NetconfSshSession::StepEnd NetconfSshSession::drive(Call call, int again, const Deadline &deadline, int &result)
{
    for (;;) {
        if (comwareCallCancelled()) {
            return StepEnd::Cancelled;
        }
        if (deadline.passed()) {
            return StepEnd::TimedOut;
        }
        result = call();
        if (result != again) {
            return StepEnd::Returned;
        }
        awaitSocket(deadline);
    }
}

void NetconfSshSession::awaitSocket(const Deadline &deadline)
{
    // With 5000 ms left the slice is 50 ms, with 30 ms left it is 30 ms, so a wait neither
    // overshoots the deadline nor keeps a cancel waiting for long.
    int waitMs = static_cast<int>(std::min(deadline.remainingMs(), kCancelCheckMs));
    socket_t fd = ssh_get_fd(ssh_);
    if (fd == SSH_INVALID_SOCKET) {
        // Not yet a socket to watch: the slice passes all the same.
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        return;
    }
    // libssh says what its socket waits for: the connection, bytes in, or
    // room for the bytes it holds back.
    pollfd watched{};
    watched.fd = fd;
    watched.events = POLLIN;
    // Room to write is asked for only while libssh holds bytes back. A socket is writable nearly
    // all the time, so asking without need would end each poll at once and make drive() spin.
    if ((ssh_get_poll_flags(ssh_) & SSH_WRITE_PENDING) != 0) {
        watched.events |= POLLOUT;
    }
    // Ready, out of time or interrupted: the step is called again either way.
    (void)poll(&watched, 1, waitMs);
}

bool NetconfSshSession::stepFailed(StepEnd end, const char *missing, const char *cancelled, const std::string &target,
                                   SessionFailure &failure) const
{
    // A cancel fails as a time-out does: the caller stopped waiting.
    return fail(failure, -ETIMEDOUT,
                end == StepEnd::Cancelled ? cancelled + target + " cancelled" : missing + target + outOfTime());
}

std::string NetconfSshSession::lastError() const
{
    // The text belongs to the SSH session, so it is copied here. An empty one is replaced, as the
    // reasons that end in this text would otherwise stop after their colon.
    const char *error = ssh_get_error(ssh_);
    return error != nullptr && error[0] != '\0' ? error : "unknown SSH error";
}

bool NetconfSshSession::connect(const NetconfSshSettings &settings, const Deadline &deadline, SessionFailure &failure)
{
    // Held by the object from here on, so a failure in any later step leaves the release to the
    // destructor.
    ssh_ = ssh_new();
    if (ssh_ == nullptr) {
        return fail(failure, -ENOMEM, "no memory for an SSH session");
    }
    // ssh_options_set() reads numbers through an untyped pointer and expects a fixed type for each
    // option: unsigned int for the port, int for verbosity and no-delay, bool for the config
    // switch. Passing the address of the 16-bit port itself would make it read past the field.
    unsigned int port = settings.port;
    int noDelay = 1;
    int verbosity = SSH_LOG_NOLOG;
    bool processConfig = false;
    // Switching off config processing keeps the user's and the system's ssh config files from
    // changing the host, port, user or keys given here. The chain stops at the first option
    // refused, so lastError() below tells of that one.
    bool optionsSet = ssh_options_set(ssh_, SSH_OPTIONS_LOG_VERBOSITY, &verbosity) == SSH_OK &&
                      ssh_options_set(ssh_, SSH_OPTIONS_PROCESS_CONFIG, &processConfig) == SSH_OK &&
                      ssh_options_set(ssh_, SSH_OPTIONS_HOST, settings.host.c_str()) == SSH_OK &&
                      ssh_options_set(ssh_, SSH_OPTIONS_PORT, &port) == SSH_OK &&
                      ssh_options_set(ssh_, SSH_OPTIONS_NODELAY, &noDelay) == SSH_OK;
    // Without a user libssh falls back to the local user's name.
    if (optionsSet && !settings.user.empty()) {
        optionsSet = ssh_options_set(ssh_, SSH_OPTIONS_USER, settings.user.c_str()) == SSH_OK;
    }
    if (optionsSet && !settings.knownHostsFile.empty()) {
        // The one file named is the whole truth about host keys.
        optionsSet = ssh_options_set(ssh_, SSH_OPTIONS_KNOWNHOSTS, settings.knownHostsFile.c_str()) == SSH_OK &&
                     ssh_options_set(ssh_, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, settings.knownHostsFile.c_str()) == SSH_OK;
    }
    if (!optionsSet) {
        return fail(failure, -EINVAL, "SSH settings for " + settings.target() + " refused: " + lastError());
    }
    // Non-blocking up to the subsystem: every wait of the set-up is the
    // session's own, cut by a cancel and by the operation's deadline.
    ssh_set_blocking(ssh_, 0);
    int result = SSH_ERROR;
    // In non-blocking mode ssh_connect() is repeated until the key exchange is over too, which is
    // why checkHostKey() can ask for the server's key right afterwards.
    StepEnd end = drive([this] { return ssh_connect(ssh_); }, SSH_AGAIN, deadline, result);
    if (end != StepEnd::Returned) {
        return stepFailed(end, kConnectStep.missing, kConnectStep.cancelled, settings.target(), failure);
    }
    if (result != SSH_OK) {
        if (!resolvable(settings.host)) {
            return fail(failure, -EHOSTUNREACH,
                        "cannot resolve the host name of " + settings.target() + ": " + lastError());
        }
        return fail(failure, -ECONNREFUSED, "cannot connect to " + settings.target() + ": " + lastError());
    }
    return true;
}

bool NetconfSshSession::checkHostKey(const NetconfSshSettings &settings, SessionFailure &failure)
{
    // Comes before authenticate(), so that no user key is offered to a host whose own key was not
    // accepted.
    ssh_known_hosts_e state = ssh_session_is_known_server(ssh_);
    std::string where = knownHostsPath(ssh_);
    switch (state) {
    case SSH_KNOWN_HOSTS_OK: return true;
    // A changed key, or one of another type than recorded, is refused even when new host keys are
    // accepted. That setting covers just the two states below in which nothing is recorded for the
    // host.
    case SSH_KNOWN_HOSTS_CHANGED:
        return fail(failure, -EKEYREJECTED,
                    "the host key of " + settings.target() + " (" + serverKeyFingerprint(ssh_) +
                        ") differs from the one recorded in " + where +
                        ": refused; remove the old entry only if the router's key was changed on purpose");
    case SSH_KNOWN_HOSTS_OTHER:
        return fail(failure, -EKEYREJECTED,
                    "the host key of " + settings.target() + " (" + serverKeyFingerprint(ssh_) +
                        ") is of another type than the one recorded in " + where + ": refused");
    case SSH_KNOWN_HOSTS_UNKNOWN:
    case SSH_KNOWN_HOSTS_NOT_FOUND:
        if (!settings.acceptNewHostKey) {
            return fail(failure, -EKEYREJECTED,
                        "the host key of " + settings.target() + " (" + serverKeyFingerprint(ssh_) + ") is not in " +
                            where +
                            ": refused; check the fingerprint and add the key, or allow new host keys explicitly");
        }
        // A key that cannot be written down ends the connection as well; going on would mean
        // accepting it as new again at the next one.
        if (ssh_session_update_known_hosts(ssh_) != SSH_OK) {
            return fail(failure, -EKEYREJECTED,
                        "cannot add the host key of " + settings.target() + " to " + where + ": " + lastError());
        }
        // Recorded once the file has really been changed. The record stays when a later step such
        // as authentication fails, since the new entry stays in the file too.
        setRecordedHostKey(RecordedHostKey{describeServerKey(ssh_, sha256Fingerprint), where});
        return true;
    // States not named above end here as well, so an unexpected answer refuses the host instead of
    // letting it through.
    case SSH_KNOWN_HOSTS_ERROR:
    default:
        return fail(failure, -EKEYREJECTED,
                    "cannot check the host key of " + settings.target() + " against " + where + ": " + lastError());
    }
}

bool NetconfSshSession::authenticate(const NetconfSshSettings &settings, const Deadline &deadline,
                                     SessionFailure &failure)
{
    int result = SSH_AUTH_ERROR;
    StepEnd end = StepEnd::Returned;
    if (settings.identityFile.empty()) {
        // Tries the SSH agent's keys and then the default key files. The null user name stands for
        // the one set in connect(), and no passphrase is given. libssh keeps its place between the
        // repeated calls, so a retry goes on where the last one stopped.
        end = drive([this] { return ssh_userauth_publickey_auto(ssh_, nullptr, nullptr); }, SSH_AUTH_AGAIN, deadline,
                    result);
    } else {
        ssh_key key = nullptr;
        // No passphrase and no prompt: the agent core holds no secret.
        if (ssh_pki_import_privkey_file(settings.identityFile.c_str(), nullptr, nullptr, nullptr, &key) != SSH_OK) {
            return fail(failure, -EACCES,
                        "cannot read the private key " + settings.identityFile +
                            " (missing, unreadable, or protected by a passphrase)");
        }
        end =
            drive([this, key] { return ssh_userauth_publickey(ssh_, nullptr, key); }, SSH_AUTH_AGAIN, deadline, result);
        // Freed after drive(), which may hand the key to libssh many times, and before its end is
        // examined, so that a cancel or a time-out does not leak it.
        ssh_key_free(key);
    }
    if (end != StepEnd::Returned) {
        return stepFailed(end, kAuthenticateStep.missing, kAuthenticateStep.cancelled, settings.target(), failure);
    }
    switch (result) {
    case SSH_AUTH_SUCCESS: return true;
    // Partial means that the server took the key but wants a further method. None is tried here,
    // so it counts as a refusal.
    case SSH_AUTH_DENIED:
    case SSH_AUTH_PARTIAL:
        return fail(failure, -EACCES,
                    settings.target() + " refused public-key authentication" +
                        (settings.identityFile.empty() ? " with the SSH agent's and the default keys"
                                                       : " with " + settings.identityFile));
    default: return fail(failure, -EACCES, "authentication at " + settings.target() + " failed: " + lastError());
    }
}

bool NetconfSshSession::openSubsystem(const NetconfSshSettings &settings, const Deadline &deadline,
                                      SessionFailure &failure)
{
    // Stored in the member at once, so the destructor frees the channel even if it never opens.
    channel_ = ssh_channel_new(ssh_);
    if (channel_ == nullptr) {
        return fail(failure, -ENOMEM, "no memory for an SSH channel");
    }
    int result = SSH_ERROR;
    StepEnd end = drive([this] { return ssh_channel_open_session(channel_); }, SSH_AGAIN, deadline, result);
    if (end != StepEnd::Returned) {
        return stepFailed(end, kChannelStep.missing, kChannelStep.cancelled, settings.target(), failure);
    }
    if (result != SSH_OK) {
        return fail(failure, -ECONNREFUSED, "cannot open an SSH channel: " + lastError());
    }
    // The subsystem can be requested only on an open channel. Both requests share the one
    // deadline, so time spent opening the channel is missing here.
    end =
        drive([this] { return ssh_channel_request_subsystem(channel_, kSubsystemName); }, SSH_AGAIN, deadline, result);
    if (end != StepEnd::Returned) {
        return stepFailed(end, kChannelStep.missing, kChannelStep.cancelled, settings.target(), failure);
    }
    // A different code from the one above: SSH itself works and the channel is open, but the
    // server does not grant NETCONF on it.
    if (result != SSH_OK) {
        return fail(failure, -EPROTO, std::string("no SSH subsystem \"") + kSubsystemName + "\": " + lastError());
    }
    // The hello and every message after it wait in libssh, bounded by its
    // time-out option and by the reply's own cancel checks.
    ssh_set_blocking(ssh_, 1);
    return true;
}

bool NetconfSshSession::exchangeHellos(const NetconfSshSettings &settings, const Deadline &deadline,
                                       SessionFailure &failure)
{
    std::string detail;
    std::string hello =
        netconf::helloMessage({std::string(netconf::base10Capability), std::string(netconf::base11Capability)});
    // Our hello goes out without waiting for the router's, as both sides may send first. framing_
    // still has its initial end-of-message value, which the hellos need whatever version is agreed
    // on later.
    ExchangeStatus status = write(hello, deadline, detail);
    std::string reply;
    if (status == ExchangeStatus::Done) {
        status = read(reply, deadline, detail);
    }
    // Detail is filled for Lost and FramingError alone, so the other two cases bring their own
    // words. A cancel gets the same code as a time-out, as in stepFailed().
    switch (status) {
    case ExchangeStatus::Done: break;
    case ExchangeStatus::TimedOut: return fail(failure, -ETIMEDOUT, "no hello from " + settings.target() + outOfTime());
    case ExchangeStatus::Cancelled:
        return fail(failure, -ETIMEDOUT, "waiting for the hello from " + settings.target() + " cancelled");
    case ExchangeStatus::Lost: return fail(failure, -ECONNRESET, "hello: " + detail);
    case ExchangeStatus::FramingError: return fail(failure, -EPROTO, "hello: " + detail);
    }
    netconf::PeerHello peer;
    if (!netconf::parseHello(reply, peer, detail)) {
        return fail(failure, -EPROTO, settings.target() + ": " + detail);
    }
    std::optional<netconf::Framing> framing = netconf::negotiatedFraming(peer, true);
    if (!framing) {
        return fail(failure, -EPROTO, settings.target() + " offers no NETCONF base version 1.0 or 1.1");
    }
    // RFC 6241 section 8.1: a server hello without a session-id ends the session.
    if (!peer.sessionId) {
        return fail(failure, -EPROTO, settings.target() + " sent a hello without a session-id: session ended");
    }
    // Switched only after the router's hello has been read, since the agreed framing begins with
    // the message after it. write() uses framing_ and read() uses the decoder, so the two must
    // change together. The size limit for replies replaces the one for hellos.
    framing_ = *framing;
    decoder_.setFraming(framing_);
    decoder_.setMaxMessageBytes(netconf::kMaxReplyBytes);
    sessionId_ = peer.sessionId;
    return true;
}

bool NetconfSshSession::idleAndOpen()
{
    if (ssh_is_connected(ssh_) == 0 || ssh_channel_is_open(channel_) == 0 || ssh_channel_is_eof(channel_) != 0) {
        return false;
    }
    // One look at the socket: what the router wrote to its standard error
    // since is dropped by the next reply's wait.
    int waiting = ssh_channel_poll_timeout(channel_, 0, 0);
    // A positive count is data nobody asked for and a negative one an error or the end of the
    // stream. Bytes left in the decoder are the start or the whole of an old message, which the
    // next request would take for its reply. End and openness are asked again because the poll
    // itself processes arrived packets, and a close may be among them.
    return waiting == 0 && decoder_.bufferedBytes() == 0 && ssh_channel_is_eof(channel_) == 0 &&
           ssh_channel_is_open(channel_) != 0;
}

ExchangeStatus NetconfSshSession::write(std::string_view message, const Deadline &deadline, std::string &detail)
{
    // A cancel is noticed before the sending starts, not during it; from then on the write is
    // bounded by the libssh time-out set below.
    if (comwareCallCancelled()) {
        return ExchangeStatus::Cancelled;
    }
    framed_.clear();
    netconf::appendFramed(framed_, framing_, message);
    // UINT32_MAX / 2 is 2147483647, the largest int. Up to there the size fits both the 32-bit
    // length libssh takes and the int it returns, so the comparison with the count written holds.
    if (framed_.size() > UINT32_MAX / 2) {
        detail = "message too long";
        return ExchangeStatus::Lost;
    }
    boundLibsshWaits(deadline.remainingMs());
    int written = ssh_channel_write(channel_, framed_.data(), static_cast<uint32_t>(framed_.size()));
    if (written == static_cast<int>(framed_.size())) {
        return ExchangeStatus::Done;
    }
    // After a short count the router may hold part of a message, so the stream can no longer be
    // relied on to start at a message boundary.
    if (deadline.passed()) {
        return ExchangeStatus::TimedOut;
    }
    detail = "cannot write to the session: " + lastError();
    return ExchangeStatus::Lost;
}

ExchangeStatus NetconfSshSession::read(std::string &message, const Deadline &deadline, std::string &detail)
{
    char buffer[kReadChunkBytes];
    for (;;) {
        // The decoder is asked before the socket, because one read can bring more than one
        // message. It also comes before the cancel and deadline checks, so a message that has
        // fully arrived is delivered even when time is up.
        switch (decoder_.next(message)) {
        case netconf::DecodeStatus::Message: return ExchangeStatus::Done;
        case netconf::DecodeStatus::Error: detail = decoder_.error(); return ExchangeStatus::FramingError;
        case netconf::DecodeStatus::NeedMore: break;
        }
        if (comwareCallCancelled()) {
            return ExchangeStatus::Cancelled;
        }
        int64_t left = deadline.remainingMs();
        if (left == 0) {
            return ExchangeStatus::TimedOut;
        }
        int waitMs = static_cast<int>(std::min(left, kCancelCheckMs));
        // Returns 0 both when the slice runs out and when the stream has ended; the checks further
        // down tell the two apart.
        int count = ssh_channel_read_timeout(channel_, buffer, sizeof buffer, 0, waitMs);
        if (count == SSH_ERROR) {
            detail = "cannot read from the session: " + lastError();
            return ExchangeStatus::Lost;
        }
        // Goes back to the decoder before looking for a close, so a last reply sent just before
        // the router hung up is still returned.
        if (count > 0) {
            decoder_.feed(buffer, static_cast<size_t>(count));
            continue;
        }
        if (ssh_channel_is_eof(channel_) != 0 || ssh_channel_is_open(channel_) == 0 || ssh_is_connected(ssh_) == 0) {
            detail = "the router closed the session";
            return ExchangeStatus::Lost;
        }
        // A wait that brought no reply: standard error may be what fills the window.
        drainStderr();
    }
}

// What the subsystem writes to its standard error is dropped, so that it can
// never fill the channel's window and stall the replies for longer than one
// of the reply's wait slices.
void NetconfSshSession::drainStderr()
{
    char buffer[1024];
    // Stops at 0, when nothing is waiting, and at a negative count, on an error or the end of the
    // stream, so it cannot loop on a dead channel.
    while (ssh_channel_read_nonblocking(channel_, buffer, sizeof buffer, 1) > 0) {
    }
}

} // namespace qx::netconfssh

// Copies out the key added by the latest open(), or gives -ENOENT if that one added none.
// KnownHostsFile may be null when the path is not wanted. Reading does not clear the record, so a
// second call gets the same answer.
extern "C" QX_EXPORT QX_ERR_T QX_NetconfSshRecordedHostKey(char *Fingerprint, size_t FingerprintSize,
                                                           char *KnownHostsFile, size_t KnownHostsFileSize)
{
    using qx::netconfssh::g_recorded;
    if (Fingerprint == nullptr || FingerprintSize == 0 || (KnownHostsFile != nullptr && KnownHostsFileSize == 0)) {
        return -EINVAL;
    }
    // Both buffers are emptied first, so they hold valid strings on -ENOENT and -ERANGE too. This
    // is why a size of 0 is refused above.
    Fingerprint[0] = '\0';
    if (KnownHostsFile != nullptr) {
        KnownHostsFile[0] = '\0';
    }
    std::lock_guard<std::mutex> lock(qx::netconfssh::g_recordedMutex);
    if (!g_recorded) {
        return -ENOENT;
    }
    // The sizes must leave room for the terminating zero: a fingerprint of 50 characters needs a
    // buffer of 51. Both are checked before either is copied, so the caller never gets one without
    // the other. The lock is held through the copying, as another thread's open() may replace the
    // strings.
    if (g_recorded->fingerprint.size() >= FingerprintSize ||
        (KnownHostsFile != nullptr && g_recorded->knownHostsFile.size() >= KnownHostsFileSize)) {
        return -ERANGE;
    }
    std::memcpy(Fingerprint, g_recorded->fingerprint.c_str(), g_recorded->fingerprint.size() + 1);
    if (KnownHostsFile != nullptr) {
        std::memcpy(KnownHostsFile, g_recorded->knownHostsFile.c_str(), g_recorded->knownHostsFile.size() + 1);
    }
    return 0;
}
