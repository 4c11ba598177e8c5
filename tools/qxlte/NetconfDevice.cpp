#include "NetconfDevice.h"

#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "Errors.h"
#include "NetconfTable.h"
#include "RouterView.h"
#include "qxComwareBackend.h"
#include "quorvexComwareChannel.h"
#include "quorvexComwareNetconf.h"

namespace qx::cli {
namespace {

constexpr size_t kReasonSize = 512;

// Turns an option left empty into a null pointer for the C settings. The pointer is borrowed from
// text, so it holds only while that string lives unchanged.
const char *orNull(const std::string &text)
{
    return text.empty() ? nullptr : text.c_str();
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
    // Only what was typed: every default is the settings' own.
    settings.ConnectTimeoutMs = options.connectTimeoutMs.value_or(settings.ConnectTimeoutMs);
    settings.ReplyTimeoutMs = options.replyTimeoutMs.value_or(settings.ReplyTimeoutMs);
    settings.HoldOffMs = options.holdOffMs.value_or(settings.HoldOffMs);
    settings.OperationTimeoutMs = options.deadlineMs.value_or(settings.OperationTimeoutMs);

    char reason[kReasonSize] = "";
    QX_ERR_T result = QX_ComwareChannelUseNetconfSsh(&settings, reason, sizeof reason);
    if (result < 0) {
        throw Failure("no NETCONF session with " + deviceText + ": " + reason + " (" + resultName(result) + ")");
    }
    // A key trusted on first use is worth a word: the user can still check it.
    char fingerprint[QX_NETCONF_SSH_FINGERPRINT_SIZE] = "";
    constexpr size_t kPathSize = 4096; // PATH_MAX on Linux
    char knownHosts[kPathSize] = "";
    if (QX_NetconfSshRecordedHostKey(fingerprint, sizeof fingerprint, knownHosts, sizeof knownHosts) == 0) {
        (void)std::fprintf(stderr, "qxlte: recorded the new host key of %s in %s: %s\n", target.Host, knownHosts,
                           fingerprint);
    }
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

NetconfRouter::NetconfRouter(const std::string &deviceText, const NetconfOptions &options)
    : Device("Comware router over NETCONF on SSH, " + deviceText)
{
    QX_ComwareChannelClearDeadline(); // connecting begins the command's operation, within its bound
    connectNetconf(deviceText, options);
}

void NetconfRouter::beginOperation() const
{
    QX_ComwareChannelBeginOperation();
}

NetconfRouter::~NetconfRouter()
{
    QX_ComwareChannelClose();
}

uint32_t NetconfRouter::ifIndexOf(const char *ifName) const
{
    return QX_ComwareGetIfIndexByName(ifName);
}

TableRead NetconfRouter::readTable(const char *tablePath) const
{
    // The namespace the channel's lookups use too: qxlte sets no other.
    constexpr std::string_view dataNamespace = QX_COMWARE_DATA_NS_DEFAULT;
    TableRead table;
    TablePath path;
    if (!parseTablePath(tablePath, path)) {
        table.problem = std::string("'") + tablePath + "' names no table (MODULE/TABLE/ROW)";
        return table;
    }
    // A router that just gave no usable answer is not asked again for tables.
    if (QX_ComwareChannelSendsHeld() == TRUE) {
        table.problem = "not asked: the channel holds back after the router gave no usable answer";
        return table;
    }
    std::optional<std::string> reply = qx::agent::getComwareData(tableFilter(path, dataNamespace), table.problem);
    return reply ? tableFromReply(*reply, path, dataNamespace) : table;
}

std::string NetconfRouter::renderState(const Style &style) const
{
    Table table({"Name", "IfIndex"});
    for (const char *name : kLteInterfaceNames) {
        InterfaceLookup lookup = lookUp(name);
        table.addRow({name, !lookup.asked         ? Cell("could not be read", Color::Red)
                            : lookup.ifIndex != 0 ? Cell(std::to_string(lookup.ifIndex))
                                                  : Cell("absent", Color::Yellow)});
    }
    bool allRead = true;
    return "LTE interfaces (QX_ComwareGetIfIndexByName)\n" + table.render(style) +
           renderRouterState(*this, style, allRead);
}

} // namespace qx::cli
