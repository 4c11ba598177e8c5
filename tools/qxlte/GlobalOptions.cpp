#include "GlobalOptions.h"

#include <string>

#include "Command.h"
#include "Errors.h"
#include "LogSink.h"
#include "NetconfDevice.h"
#include "StateDir.h"
#include "quorvexAgentCore.h"
#include "quorvexLogTemplate.h"

namespace qx::cli {
namespace {

struct ColorWord {
    const char *word;
    ColorMode mode;
};
constexpr ColorWord kColorWords[] = {
    {"auto", ColorMode::Auto}, {"always", ColorMode::Always}, {"never", ColorMode::Never}};

// --log-level is looked at before a lone --verbose or --quiet and so wins over either, but those
// two together are refused even beside it.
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
            // Collects the names passed over so far. The list is complete when no name matched,
            // the one case in which the message uses it.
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

// The option table says which options one kind of device alone takes.
void checkDeviceOnlyOptions(const ParsedOptions &parsed, DeviceKind kind)
{
    const unsigned mine = kind == DeviceKind::Simulator ? kSimulatorOnly : kNetconfOnly;
    for (const OptionSpec *option : globalOptionSpecs()) {
        if (option->only != 0 && option->only != mine && parsed.has(option->longName)) {
            throw UsageError(std::string("--") + option->longName + " applies to " +
                             (option->only == kSimulatorOnly ? "--device sim" : "a netconf:// device") + " only");
        }
    }
}

NetconfOptions netconfOptionsOf(const ParsedOptions &parsed)
{
    NetconfOptions options;
    options.identityFile = parsed.value("identity");
    options.knownHostsFile = parsed.value("known-hosts");
    options.acceptNewHostKey = parsed.has("accept-new-host-key");
    auto typed = [&parsed](const char *name) -> std::optional<uint32_t> {
        return parsed.has(name) ? std::optional<uint32_t>(static_cast<uint32_t>(parsed.number(name))) : std::nullopt;
    };
    options.connectTimeoutMs = typed("connect-timeout");
    options.replyTimeoutMs = typed("reply-timeout");
    options.holdOffMs = typed("hold-off");
    options.deadlineMs = typed("deadline");
    return options;
}

} // namespace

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
    options.stateDir.lockWait = std::chrono::milliseconds(parsed.number("lock-wait"));
    return options;
}

} // namespace qx::cli
