#include "GlobalOptions.h"

#include "Errors.h"
#include "LogSink.h"
#include "StateDir.h"
#include "quorvexAgentCore.h"
#include "quorvexLogTemplate.h"

namespace qxlte {
namespace {

const OptionSpec kGlobalSpecs[] = {
    {"device", 0, "DEVICE", "the device: sim (default), the simulated Comware router kept in the state directory"},
    {"state-dir", 0, "DIR",
     "where the state is kept (default $QXLTE_STATE_DIR, else $XDG_STATE_HOME/qxlte, else "
     "~/.local/state/qxlte)"},
    {"sim-boot", 0, "TEXT",
     "boot the simulated router afresh: default, or items of no-cellular, "
     "cellular-index=N, channel-index=N"},
    {"sim-faults", 0, "TEXT",
     "inject faults during this run: fail-request=N[:CODE], fail-table=MODULE[/TABLE][:CODE], "
     "miss-lookup=IFNAME[@N]"},
    {"verbose", 'v', nullptr, "print info log lines too; twice: whole NETCONF request texts"},
    {"quiet", 'q', nullptr, "print error log lines only"},
    {"log-level", 0, "LEVEL", "lowest log level printed: info, notice (default), warning, error, off"},
    {"color", 0, "WHEN", "colour the output: auto (on a terminal, default), always, never; NO_COLOR turns it off"},
    {"help", 'h', nullptr, "show help and exit"},
    {"version", 0, nullptr, "show the version and exit"},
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

} // namespace

const std::vector<const OptionSpec *> &globalOptionSpecs()
{
    static const std::vector<const OptionSpec *> specs = [] {
        std::vector<const OptionSpec *> list;
        for (const OptionSpec &spec : kGlobalSpecs) {
            list.push_back(&spec);
        }
        return list;
    }();
    return specs;
}

GlobalOptions readGlobalOptions(const ParsedOptions &parsed)
{
    GlobalOptions options;
    options.device.spec = parsed.value("device", options.device.spec);
    if (parsed.has("sim-boot")) {
        options.device.bootText = parsed.value("sim-boot");
    }
    options.device.faultText = parsed.value("sim-faults");
    parseDeviceSpec(options.device.spec);
    options.logThreshold = logThresholdOf(parsed);
    options.logLevelGiven = parsed.has("verbose") || parsed.has("quiet") || parsed.has("log-level");
    options.verbosity = parsed.count("verbose");
    options.color = colorModeOf(parsed);
    options.stateDir = StateDir::resolve(parsed.value("state-dir"));
    return options;
}

} // namespace qxlte
