#include "Device.h"

#include "Errors.h"
#include "StateDir.h"
#include "qxComwareSim/Options.h"
#include "qxComwareSim/Router.h"
#include "qxComwareSim/Channel.h"
#include "quorvexComwareChannel.h"
#include "quorvexComwareNetconf.h"

namespace qxlte {
namespace {

constexpr char kSimSpec[] = "sim";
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

struct Device::ChannelSession {
    ~ChannelSession()
    {
        QX_ComwareChannelClose();
    }
};

DeviceKind parseDeviceSpec(const std::string &deviceText)
{
    if (deviceText == kSimSpec) {
        return DeviceKind::Simulator;
    }
    if (deviceText.rfind(kNetconfScheme, 0) == 0) {
        parseNetconfTarget(deviceText);
        return DeviceKind::Netconf;
    }
    throw UsageError("unknown device '" + deviceText + "' (expected 'sim' or '" + kNetconfScheme +
                     "[user@]host[:port]')");
}

void requireSimulator(const DeviceOptions &options, const char *commandName)
{
    if (parseDeviceSpec(options.deviceText) != DeviceKind::Simulator) {
        throw UsageError(std::string("'qxlte ") + commandName +
                         "' runs on the simulated router only; it does not take --device " + options.deviceText);
    }
}

Device Device::open(const DeviceOptions &options, const StateDir &stateDir)
{
    Device device;
    if (parseDeviceSpec(options.deviceText) == DeviceKind::Netconf) {
        connectNetconf(options.deviceText, options.netconf);
        device.session_ = std::make_shared<ChannelSession>();
        device.description_ = "Comware router over NETCONF on SSH, " + options.deviceText;
        return device;
    }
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
    device.router_ = qx::sim::channelRouter();
    device.description_ = "simulated Comware router, state in " + statePath;
    return device;
}

Device Device::openInMemorySimulator(const std::string &bootText, const std::string &faultText)
{
    attachSimulator("", bootText, faultText);
    Device device;
    device.router_ = qx::sim::channelRouter();
    device.description_ = "simulated Comware router in memory";
    return device;
}

uint32_t Device::ifIndexOf(const char *ifName) const
{
    if (!router_) {
        return QX_ComwareGetIfIndexByName(ifName);
    }
    // Read directly: a lookup through the channel would count against an
    // injected miss-lookup fault.
    for (const auto &info : router_->interfaces()) {
        if (info.name == ifName) {
            return info.ifIndex;
        }
    }
    return 0;
}

bool Device::hasLteInterfaces() const
{
    for (const char *name : kLteInterfaceNames) {
        if (ifIndexOf(name) == 0) {
            return false;
        }
    }
    return true;
}

} // namespace qxlte
