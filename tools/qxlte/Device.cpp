/*
 * Turns the text of --device into a kind and then into an open device, and answers interface
 * questions alike for either kind. open and requireSimulator both go through parseDeviceSpec, so
 * one rule judges the text. lookUp and hasLteInterfaces rest on the virtual ifIndexOf, whose 0
 * means that no index was found.
 */
#include "Device.h"

#include <string>
#include <utility>

#include "Errors.h"
#include "NetconfDevice.h"
#include "SentRequests.h"
#include "SimulatedRouter.h"

namespace qx::cli {
namespace {

constexpr char kSimSpec[] = "sim";

} // namespace

DeviceKind parseDeviceSpec(const std::string &deviceText)
{
    if (deviceText == kSimSpec) {
        return DeviceKind::Simulator;
    }
    if (deviceText.rfind(kNetconfScheme, 0) == 0) {
        // The result is dropped here; open hands the whole text on to NetconfRouter.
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

void refuseSimulatorVariants(const DeviceOptions &options, const char *commandName, const char *why)
{
    // With both given, the message names --sim-boot. An empty boot text still counts as given, an
    // empty fault text does not.
    for (const auto &[given, option] : {std::pair{options.bootText.has_value(), "--sim-boot"},
                                        std::pair{!options.faultText.empty(), "--sim-faults"}}) {
        if (given) {
            throw UsageError(std::string("'qxlte ") + commandName + "' " + why + "; it does not take " + option);
        }
    }
}

std::unique_ptr<Device> Device::open(const DeviceOptions &options, const StateDir &stateDir)
{
    if (parseDeviceSpec(options.deviceText) == DeviceKind::Netconf) {
        return std::make_unique<NetconfRouter>(options.deviceText, options.netconf);
    }
    return SimulatedRouter::inStateDir(options, stateDir);
}

InterfaceLookup Device::lookUp(const char *ifName) const
{
    // Must stand before ifIndexOf, so that a failure of this lookup falls within the tally.
    ChannelTally tally;
    InterfaceLookup lookup;
    lookup.ifIndex = ifIndexOf(ifName);
    lookup.asked = tally.sinceStart().lookupsFailed == 0;
    return lookup;
}

bool Device::hasLteInterfaces() const
{
    // A lookup that failed gives 0 too, so it reads as a missing interface here.
    for (const char *name : kLteInterfaceNames) {
        if (ifIndexOf(name) == 0) {
            return false;
        }
    }
    return true;
}

} // namespace qx::cli
