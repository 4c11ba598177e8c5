#include "GlobalOptions.h"

#include <string>

#include "Errors.h"
#include "LogSink.h"
#include "NetconfDevice.h"
#include "StateDir.h"
#include "quorvexAgentCore.h"
#include "quorvexLogTemplate.h"

namespace qxlte {
namespace {

const std::string kDeviceHelp =
    "the device: sim (default), the simulated Comware router kept in the state directory; or "
    "netconf://[user@]host[:port], a router over NETCONF on SSH (unless given: port " +
    std::to_string(QX_NETCONF_SSH_DEFAULT_PORT) + ", the user running qxlte)";
const std::string kConnectTimeoutHelp = "netconf: time bound on connecting, logging in and the hello (default " +
                                        std::to_string(QX_NETCONF_SSH_CONNECT_TIMEOUT_DEFAULT_MS) + ")";
const std::string kReplyTimeoutHelp =
    "netconf: time bound on each reply (default " + std::to_string(QX_NETCONF_SSH_REPLY_TIMEOUT_DEFAULT_MS) + ")";

const OptionSpec kGlobalSpecs[] = {
    {"device", 0, "DEVICE", kDeviceHelp.c_str()},
    {"state-dir", 0, "DIR",
     "where the state is kept (default $QXLTE_STATE_DIR, else $XDG_STATE_HOME/qxlte, else "
     "~/.local/state/qxlte)"},
    {"sim-boot", 0, "TEXT",
     "boot the simulated router afresh: default, or items of no-cellular, "
     "cellular-index=N, channel-index=N"},
    {"sim-faults", 0, "TEXT",
     "inject faults during this run: fail-request=N[:CODE], fail-table=MODULE[/TABLE][:CODE], "
     "miss-lookup=IFNAME[@N]"},
    {"identity", 0, "FILE", "netconf: the private key to log in with (default: the SSH agent, ~/.ssh/id_*)"},
    {"known-hosts", 0, "FILE",
     "netconf: the only file of trusted host keys (default ~/.ssh/known_hosts and "
     "/etc/ssh/ssh_known_hosts); a router whose key is not there, or differs, is refused"},
    {"accept-new-host-key", 0, nullptr,
     "netconf: trust a router whose key is not in the known-hosts file yet, and add it there (a changed key "
     "is refused all the same)"},
    {"connect-timeout", 0, "MS", kConnectTimeoutHelp.c_str()},
    {"reply-timeout", 0, "MS", kReplyTimeoutHelp.c_str()},
    {"verbose", 'v', nullptr, "print info log lines too; twice: whole NETCONF request texts"},
    {"quiet", 'q', nullptr, "print error log lines only"},
    {"log-level", 0, "LEVEL", "lowest log level printed: info, notice (default), warning, error, off"},
    {"color", 0, "WHEN", "colour the output: auto (on a terminal, default), always, never; NO_COLOR turns it off"},
    {"help", 'h', nullptr, "show help and exit"},
    {"version", 0, nullptr, "show the version and exit"},
};

// Options that only one kind of device takes.
struct DeviceOnlyOption {
    const char *name;
    DeviceKind kind;
};
constexpr DeviceOnlyOption kDeviceOnlyOptions[] = {
    {"sim-boot", DeviceKind::Simulator},
    {"sim-faults", DeviceKind::Simulator},
    {"identity", DeviceKind::Netconf},
    {"known-hosts", DeviceKind::Netconf},
    {"accept-new-host-key", DeviceKind::Netconf},
    {"connect-timeout", DeviceKind::Netconf},
    {"reply-timeout", DeviceKind::Netconf},
};

struct ColorWord {
    const char *word;
    ColorMode mode;
};
constexpr ColorWord kColorWords[] = {
    {"auto", ColorMode::Auto}, {"always", ColorMode::Always}, {"never", ColorMode::Never}};

uint32_t logThresholdOf(const ParsedOptions &parsed)
{
    if (parsed.has("verbose") && parsed.has("quiet")) {
        throw UsageError("--verbose and --quiet contradict each other");
    }
    if (parsed.has("log-level")) {
        std::string level = parsed.value("log-level");
        std::string known;
        for (const LogLevelName &name : logLevelNames()) {
            if (level == name.name) {
                return name.threshold;
            }
            known += (known.empty() ? "" : ", ") + std::string(name.name);
        }
        throw UsageError("--log-level must be one of " + known + ", not '" + level + "'");
    }
    if (parsed.has("verbose")) {
        return QX_LOG_LEVEL_INFO;
    }
    if (parsed.has("quiet")) {
        return QX_LOG_LEVEL_ERROR;
    }
    return QX_AGENT_LOG_THRESHOLD_DEFAULT;
}

ColorMode colorModeOf(const ParsedOptions &parsed)
{
    std::string word = parsed.value("color", "auto");
    for (const ColorWord &entry : kColorWords) {
        if (word == entry.word) {
            return entry.mode;
        }
    }
    throw UsageError("--color must be auto, always or never, not '" + word + "'");
}

void checkDeviceOnlyOptions(const ParsedOptions &parsed, DeviceKind kind)
{
    for (const DeviceOnlyOption &option : kDeviceOnlyOptions) {
        if (option.kind != kind && parsed.has(option.name)) {
            throw UsageError(std::string("--") + option.name + " applies to " +
                             (option.kind == DeviceKind::Simulator ? "--device sim" : "a netconf:// device") + " only");
        }
    }
}

uint32_t timeoutOf(const ParsedOptions &parsed, const char *name)
{
    return parsed.has(name)
               ? static_cast<uint32_t>(parseNumber(parsed.value(name), name, 1, QX_NETCONF_SSH_TIMEOUT_MAX_MS))
               : 0;
}

NetconfOptions netconfOptionsOf(const ParsedOptions &parsed)
{
    NetconfOptions options;
    options.identityFile = parsed.value("identity");
    options.knownHostsFile = parsed.value("known-hosts");
    options.acceptNewHostKey = parsed.has("accept-new-host-key");
    options.connectTimeoutMs = timeoutOf(parsed, "connect-timeout");
    options.replyTimeoutMs = timeoutOf(parsed, "reply-timeout");
    return options;
}

} // namespace

const std::vector<const OptionSpec *> &globalOptionSpecs()
{
    static const std::vector<const OptionSpec *> specs = [] {
        std::vector<const OptionSpec *> list;
        for (const OptionSpec &entry : kGlobalSpecs) {
            list.push_back(&entry);
        }
        return list;
    }();
    return specs;
}

GlobalOptions readGlobalOptions(const ParsedOptions &parsed)
{
    GlobalOptions options;
    options.device.deviceText = parsed.value("device", options.device.deviceText);
    if (parsed.has("sim-boot")) {
        options.device.bootText = parsed.value("sim-boot");
    }
    options.device.faultText = parsed.value("sim-faults");
    checkDeviceOnlyOptions(parsed, parseDeviceSpec(options.device.deviceText));
    options.device.netconf = netconfOptionsOf(parsed);
    options.logThreshold = logThresholdOf(parsed);
    options.logLevelGiven = parsed.has("verbose") || parsed.has("quiet") || parsed.has("log-level");
    options.verbosity = parsed.count("verbose");
    options.color = colorModeOf(parsed);
    options.stateDir = StateDir::resolve(parsed.value("state-dir"));
    return options;
}

} // namespace qxlte
