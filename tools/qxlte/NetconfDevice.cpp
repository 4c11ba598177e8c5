#include "NetconfDevice.h"

#include "Errors.h"

namespace qxlte {
namespace {

constexpr size_t kReasonSize = 512;

const char *orNull(const std::string &text)
{
    return text.empty() ? nullptr : text.c_str();
}

} // namespace

QX_NETCONF_SSH_TARGET parseNetconfTarget(const std::string &deviceText)
{
    QX_NETCONF_SSH_TARGET target;
    char reason[kReasonSize] = "";
    if (QX_NetconfSshParseTarget(deviceText.c_str(), &target, reason, sizeof reason) < 0) {
        throw UsageError(std::string("--device: ") + reason);
    }
    return target;
}

void connectNetconf(const std::string &deviceText, const NetconfOptions &options)
{
    QX_NETCONF_SSH_TARGET target = parseNetconfTarget(deviceText);
    QX_NETCONF_SSH_SETTINGS settings;
    QX_NetconfSshSettingsInit(&settings);
    settings.Host = target.Host;
    settings.Port = target.Port;
    settings.User = target.User[0] != '\0' ? target.User : nullptr;
    settings.IdentityFile = orNull(options.identityFile);
    settings.KnownHostsFile = orNull(options.knownHostsFile);
    settings.AcceptNewHostKey = options.acceptNewHostKey ? TRUE : FALSE;
    settings.ConnectTimeoutMs = options.connectTimeoutMs;
    settings.ReplyTimeoutMs = options.replyTimeoutMs;

    char reason[kReasonSize] = "";
    QX_ERR_T result = QX_ComwareChannelUseNetconfSsh(&settings, reason, sizeof reason);
    if (result < 0) {
        throw Failure("no NETCONF session with " + deviceText + ": " + reason + " (" + resultName(result) + ")");
    }
}

} // namespace qxlte
