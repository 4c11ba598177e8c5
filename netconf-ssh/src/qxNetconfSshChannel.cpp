// The agent's C API for putting a NETCONF-over-SSH session behind the Comware
// channel (quorvexNetconfSsh.h).
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "qxComwareBackend.h"
#include "qxNetconfSshBackend.h"
#include "qxNetconfSshSettings.h"
#include "quorvexComwareChannel.h"
#include "quorvexNetconfSsh.h"
#include "qxPosix/Decimal.h"

namespace qx::netconfssh {
namespace {

constexpr std::string_view kTargetScheme = "netconf://";
constexpr uint64_t kMaxPort = 65535;
constexpr size_t kMaxPortDigits = 5;

bool plainText(std::string_view text)
{
    for (char c : text) {
        // Where char is signed, bytes above 0x7F would be negative and count as control
        // characters. The cast lets UTF-8 text pass.
        auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte == 0x7F || c == '/' || c == '@') {
            return false;
        }
    }
    return true;
}

bool readPort(std::string_view text, uint16_t &port)
{
    std::optional<uint64_t> value = posix::parseDecimal(text, kMaxPort, kMaxPortDigits);
    // 0 is refused in the text because parseTarget() uses port 0 to say that none was given.
    if (!value || *value == 0) {
        return false;
    }
    port = static_cast<uint16_t>(*value);
    return true;
}

// Splits "[user@]host[:port]" (host possibly "[v6]") into its parts.
bool parseTarget(std::string_view text, std::string &user, std::string &host, uint16_t &port, std::string &error)
{
    // The scheme is optional, but must match exactly, case included, to be removed.
    if (text.compare(0, kTargetScheme.size(), kTargetScheme) == 0) {
        text.remove_prefix(kTargetScheme.size());
    }
    // The user is taken off first, so a colon in it is not mistaken for the port's. The cut is at
    // the first '@': a@b@c gives user a and host b@c, which plainText() then refuses.
    size_t at = text.find('@');
    if (at != std::string_view::npos) {
        user = std::string(text.substr(0, at));
        text.remove_prefix(at + 1);
        if (user.empty() || !plainText(user)) {
            error = "the user name is empty or holds spaces, '/' or '@'";
            return false;
        }
    }
    std::string_view portText;
    if (!text.empty() && text.front() == '[') {
        size_t close = text.find(']');
        if (close == std::string_view::npos) {
            error = "an IPv6 address without its closing ']'";
            return false;
        }
        // For "[v6]:830" close is 3, so the two characters from position 1 make the host v6, and
        // rest is ":830". What stands between the brackets is not checked to be an address.
        host = std::string(text.substr(1, close - 1));
        std::string_view rest = text.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') {
            error = "text after the IPv6 address";
            return false;
        }
        portText = rest.empty() ? rest : rest.substr(1);
        // A lone colon leaves portText empty, which further down would pass as no port at all.
        if (rest.size() == 1) {
            error = "an empty port";
            return false;
        }
    } else {
        size_t colon = text.find(':');
        // With two colons or more there is no telling where an address ends and a port begins, so
        // brackets are demanded.
        if (colon != std::string_view::npos && text.find(':', colon + 1) != std::string_view::npos) {
            error = "an IPv6 address must stand in brackets";
            return false;
        }
        // Without a colon the length is npos and the whole text becomes the host.
        host = std::string(text.substr(0, colon));
        if (colon != std::string_view::npos) {
            portText = text.substr(colon + 1);
            if (portText.empty()) {
                error = "an empty port";
                return false;
            }
        }
    }
    if (host.empty() || !plainText(host)) {
        error = "the host is empty or holds spaces, '/' or '@'";
        return false;
    }
    // Stays 0 when the text names no port, leaving the choice of one to whoever uses the target.
    port = 0;
    if (!portText.empty() && !readPort(portText, port)) {
        error = "the port is not a number from 1 to 65535";
        return false;
    }
    return true;
}

} // namespace
} // namespace qx::netconfssh

extern "C" QX_EXPORT void QX_NetconfSshSettingsInit(QX_NETCONF_SSH_SETTINGS *Settings)
{
    if (Settings != nullptr) {
        // Fields not set below start as zero. Call this before filling the struct, since it wipes
        // what is there.
        std::memset(Settings, 0, sizeof *Settings);
        Settings->AcceptNewHostKey = FALSE;
        Settings->HoldOffMs = QX_NETCONF_SSH_HOLD_OFF_DEFAULT_MS;
    }
}

extern "C" QX_EXPORT QX_ERR_T QX_NetconfSshParseTarget(const char *Text, QX_NETCONF_SSH_TARGET *Target, char *ErrText,
                                                       size_t ErrTextSize)
{
    if (Text == nullptr || Target == nullptr) {
        return qx::agent::refuseSetUp(-EINVAL, "no target", ErrText, ErrTextSize);
    }
    // Parsing goes into locals, so Target is written only once everything has passed; a refused
    // text leaves it as it was.
    std::string user;
    std::string host;
    uint16_t port = 0;
    std::string error;
    if (!qx::netconfssh::parseTarget(Text, user, host, port, error)) {
        return qx::agent::refuseSetUp(
            -EINVAL, std::string("'") + Text + "' is not netconf://[user@]host[:port]: " + error, ErrText, ErrTextSize);
    }
    // Equality is refused too, to leave room for the terminating null: an array of 64 bytes would
    // take 63 characters.
    if (user.size() >= sizeof Target->User || host.size() >= sizeof Target->Host) {
        return qx::agent::refuseSetUp(-EINVAL, std::string("'") + Text + "': user or host name too long", ErrText,
                                      ErrTextSize);
    }
    std::memset(Target, 0, sizeof *Target);
    // The extra byte copies the terminator that c_str() guarantees.
    std::memcpy(Target->User, user.c_str(), user.size() + 1);
    std::memcpy(Target->Host, host.c_str(), host.size() + 1);
    Target->Port = port;
    return 0;
}

extern "C" QX_EXPORT QX_ERR_T QX_ComwareChannelUseNetconfSsh(const QX_NETCONF_SSH_SETTINGS *Settings, char *ErrText,
                                                             size_t ErrTextSize)
{
    if (Settings == nullptr) {
        return qx::agent::refuseSetUp(-EINVAL, "no settings", ErrText, ErrTextSize);
    }
    qx::netconfssh::NetconfSshSettings settings;
    std::string error;
    if (!qx::netconfssh::readNetconfSshSettings(*Settings, settings, error)) {
        return qx::agent::refuseSetUp(-EINVAL, error, ErrText, ErrTextSize);
    }
    // Both values are copied out here because settings is moved into the backend below.
    std::chrono::milliseconds holdOff = settings.holdOff;
    std::chrono::milliseconds operationBound = settings.operationTimeout;
    // Connecting is an operation's first step: its bound covers it, unless the
    // tool has set a deadline of its own.
    qx::agent::beginComwareOperation(operationBound, true);
    auto backend = std::make_unique<qx::netconfssh::NetconfSshBackend>(std::move(settings));
    qx::netconfssh::SessionFailure failure;
    // Connecting comes before installing: on failure the new backend is destroyed on return and
    // installComwareBackend() is never reached.
    if (!backend->connect(failure)) {
        return qx::agent::refuseSetUp(failure.code, failure.reason, ErrText, ErrTextSize);
    }
    // Ownership passes on here; the backend must not be used through this pointer afterwards.
    qx::agent::installComwareBackend(std::move(backend), holdOff, operationBound);
    return 0;
}
