// One NETCONF session on SSH: the connection (host key checked, public-key
// authentication), the netconf subsystem, the hello exchange, and framed
// messages in and out, every wait bounded by a deadline. Up to the subsystem
// libssh runs non-blocking under the session's own waits, so that a cancel
// ends every step of the set-up within one wait slice.
#pragma once

#include <libssh/libssh.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "qxNetconfSshImports.h"
#include "qxPosix/Deadline.h"
#include "qxNetconf/Framing.h"
#include "qxNetconfSshSettings.h"
#include "quorvexErrno.h"

namespace qx::netconfssh {

struct SessionFailure {
    QX_ERR_T code = 0;
    std::string reason;
};

enum class ExchangeStatus {
    Done,
    TimedOut,     // the deadline passed first
    Cancelled,    // QX_ComwareChannelCancel was called
    Lost,         // the router or the connection went away
    FramingError, // the router's bytes are not NETCONF framing
};

// Bound, cut to what is left of the operation's deadline (0 once it passed).
std::chrono::milliseconds withinOperation(std::chrono::milliseconds bound);

class NetconfSshSession {
  public:
    // Everything up to and including the hellos within Settings.connectTimeout
    // (and the operation's deadline); null with Failure set when a step fails.
    static std::unique_ptr<NetconfSshSession> open(const NetconfSshSettings &settings, SessionFailure &failure);
    ~NetconfSshSession();
    NetconfSshSession(const NetconfSshSession &) = delete;
    NetconfSshSession &operator=(const NetconfSshSession &) = delete;

    // Still open, with nothing unasked waiting to be read: a request sent now
    // gets its own reply. Reads what has arrived, never waits.
    bool idleAndOpen();

    ExchangeStatus write(std::string_view message, const Deadline &deadline, std::string &detail);
    // The next whole message from the router; a cancel ends the wait.
    ExchangeStatus read(std::string &message, const Deadline &deadline, std::string &detail);

    netconf::Framing framing() const
    {
        return framing_;
    }
    std::optional<uint32_t> sessionId() const
    {
        return sessionId_;
    }

  private:
    // How a set-up step that ran out of time was bounded.
    enum class SetUpBound { ConnectTimeout, OperationDeadline };
    // How a set-up step run non-blocking ended.
    enum class StepEnd { Returned, Cancelled, TimedOut };

    NetconfSshSession() = default;

    bool connect(const NetconfSshSettings &settings, const Deadline &deadline, SessionFailure &failure);
    bool checkHostKey(const NetconfSshSettings &settings, SessionFailure &failure);
    bool authenticate(const NetconfSshSettings &settings, const Deadline &deadline, SessionFailure &failure);
    bool openSubsystem(const NetconfSshSettings &settings, const Deadline &deadline, SessionFailure &failure);
    bool exchangeHellos(const NetconfSshSettings &settings, const Deadline &deadline, SessionFailure &failure);
    // Calls Call until it answers other than Again, waiting for the socket
    // between calls; Result is its last answer.
    template <typename Call> StepEnd drive(Call call, int again, const Deadline &deadline, int &result);
    // One wait slice for the socket to be ready for what libssh waits for.
    void awaitSocket(const Deadline &deadline);
    // The failure (a time-out) of a step that ended by a cancel or out of
    // time, told as "MISSING target within ..." or "CANCELLED target cancelled".
    bool stepFailed(StepEnd end, const char *missing, const char *cancelled, const std::string &target,
                    SessionFailure &failure) const;
    // " within N ms" or " before the operation's deadline passed".
    std::string outOfTime() const;
    // libssh's own waits (handshake, authentication, channel requests,
    // writes) end with Deadline too.
    void boundLibsshWaits(int64_t remainingMs);
    void drainStderr();
    std::string lastError() const;

    ssh_session ssh_ = nullptr;
    ssh_channel channel_ = nullptr;
    netconf::Framing framing_ = netconf::Framing::EndOfMessage;
    std::string framed_; // the request on the wire, its memory kept from request to request
    netconf::FrameDecoder decoder_{netconf::Framing::EndOfMessage, netconf::kMaxHelloBytes};
    std::optional<uint32_t> sessionId_;
    std::chrono::milliseconds connectTimeout_{0};
    SetUpBound setUpBound_ = SetUpBound::ConnectTimeout;
};

} // namespace qx::netconfssh
