/*
 * Turns the C settings structure into the C++ one, replacing zero or empty fields by defaults and
 * rejecting a missing host and time-outs above their limits. The result is built in a local object
 * and handed over at the end, so the caller's settings stay as they were on failure.
 */
#include "qxNetconfSshSettings.h"

#include "qxPosix/CString.h"

namespace qx::netconfssh {
namespace {

using posix::textOf;

// Zero leaves the time-out at the default it already holds; the maximum itself is still accepted.
bool readTimeout(uint32_t givenMs, const char *name, std::chrono::milliseconds &timeout, std::string &error)
{
    if (givenMs > QX_NETCONF_SSH_TIMEOUT_MAX_MS) {
        error = std::string(name) + " above " + std::to_string(QX_NETCONF_SSH_TIMEOUT_MAX_MS) + " ms";
        return false;
    }
    if (givenMs != 0) {
        timeout = std::chrono::milliseconds(givenMs);
    }
    return true;
}

} // namespace

std::string NetconfSshSettings::target() const
{
    // A colon marks an IPv6 address, which needs brackets to keep the port apart:
    // "admin@[2001:db8::1]:830".
    std::string hostPart = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return (user.empty() ? "" : user + "@") + hostPart + ":" + std::to_string(port);
}

bool readNetconfSshSettings(const QX_NETCONF_SSH_SETTINGS &given, NetconfSshSettings &settings, std::string &error)
{
    NetconfSshSettings read;
    read.host = textOf(given.Host);
    if (read.host.empty()) {
        error = "no host";
        return false;
    }
    if (given.Port != 0) {
        read.port = given.Port;
    }
    read.user = textOf(given.User);
    read.identityFile = textOf(given.IdentityFile);
    read.knownHostsFile = textOf(given.KnownHostsFile);
    read.acceptNewHostKey = given.AcceptNewHostKey != FALSE;
    // The first value out of range ends the chain, so the error names that one. For the hold-off
    // just the limit check counts, as its value is set below.
    if (!readTimeout(given.ConnectTimeoutMs, "connect time-out", read.connectTimeout, error) ||
        !readTimeout(given.ReplyTimeoutMs, "reply time-out", read.replyTimeout, error) ||
        !readTimeout(given.HoldOffMs, "hold-off", read.holdOff, error)) {
        return false;
    }
    // 0 is the shortest hold-off, as for QX_ComwareChannelSetHoldOff, not the default.
    read.holdOff = std::chrono::milliseconds(given.HoldOffMs);
    if (given.OperationTimeoutMs > QX_NETCONF_SSH_OPERATION_TIMEOUT_MAX_MS) {
        error = "operation time-out above " + std::to_string(QX_NETCONF_SSH_OPERATION_TIMEOUT_MAX_MS) + " ms";
        return false;
    }
    // Never shorter than one connection: a short reply bound must not cut the connect time-out.
    read.operationTimeout = given.OperationTimeoutMs != 0
                                ? std::chrono::milliseconds(given.OperationTimeoutMs)
                                : read.connectTimeout + QX_NETCONF_SSH_OPERATION_REPLIES * read.replyTimeout;
    // Null and empty both keep the default namespace.
    if (given.DataNamespace != nullptr && given.DataNamespace[0] != '\0') {
        read.dataNamespace = given.DataNamespace;
    }
    settings = std::move(read);
    return true;
}

} // namespace qx::netconfssh
