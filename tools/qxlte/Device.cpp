#include "Device.h"

#include "Errors.h"
#include "ResultNames.h"
#include "StateDir.h"
#include "qxComwareSim/Options.h"
#include "quorvexComwareChannel.h"

namespace qxlte {
namespace {

constexpr char kSimSpec[] = "sim";
constexpr char kNetconfScheme[] = "netconf://";
// --sim-boot default: the router as it boots without options.
constexpr char kDefaultBootWord[] = "default";
constexpr size_t kChannelErrorSize = 256;

void check(QX_ERR_T result, const char *what, const char *errorText)
{
    if (result < 0) {
        throw Failure(std::string(what) + ": " + errorText + " (" + resultName(result) + ")");
    }
}

// Bad texts are the command line's fault; they are checked here so that a
// failure of the channel afterwards can only be the state file's.
void checkSimTexts(const std::string &bootText, const std::string &faultText)
{
    qx::sim::BootOptions boot;
    qx::sim::FaultPlan faults;
    std::string error;
    if (!qx::sim::parseBootText(bootText, boot, error)) {
        throw UsageError("--sim-boot: " + error);
    }
    if (!qx::sim::parseFaultText(faultText, faults, error)) {
        throw UsageError("--sim-faults: " + error);
    }
}

void attachSimulator(const std::string &statePath, const std::string &bootText, const std::string &faultText)
{
    checkSimTexts(bootText, faultText);
    char errorText[kChannelErrorSize] = "";
    QX_ERR_T result = QX_ComwareChannelUseSimulator(statePath.c_str(), bootText.c_str(), faultText.c_str(), errorText,
                                                    sizeof errorText);
    if (result < 0) {
        throw Failure(statePath + ": " + errorText + "; the file is left as it is");
    }
}

} // namespace

DeviceKind parseDeviceSpec(const std::string &spec)
{
    if (spec == kSimSpec) {
        return DeviceKind::Simulator;
    }
    if (spec.rfind(kNetconfScheme, 0) == 0) {
        throw UsageError("--device " + spec + ": NETCONF sessions are not supported yet; use --device sim");
    }
    throw UsageError("unknown device '" + spec + "' (expected 'sim')");
}

Device Device::open(const DeviceOptions &options, const StateDir &stateDir)
{
    parseDeviceSpec(options.spec);
    std::string bootText = options.bootText.value_or("");
    if (bootText == kDefaultBootWord) {
        bootText.clear();
    }
    std::string statePath = stateDir.routerStateFile();
    attachSimulator(statePath, bootText, options.faultText);
    if (options.bootText) {
        char errorText[kChannelErrorSize] = "";
        check(QX_ComwareChannelResetSimulator(errorText, sizeof errorText), "simulated router reboot", errorText);
    }
    Device device;
    device.router_ = qx::agent::comwareChannelSimRouter();
    device.description_ = "simulated Comware router, state in " + statePath;
    return device;
}

Device Device::openInMemorySimulator(const std::string &bootText, const std::string &faultText)
{
    attachSimulator("", bootText, faultText);
    Device device;
    device.router_ = qx::agent::comwareChannelSimRouter();
    device.description_ = "simulated Comware router in memory";
    return device;
}

} // namespace qxlte
