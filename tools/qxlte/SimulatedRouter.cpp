/*
 * Puts a simulated router behind the channel, with its state in a file or in memory, and offers it
 * as a Device. Both factories attach the simulator first and only then fetch the router from the
 * channel, so the object looks at the very router the channel talks to. Lookups and table reads go
 * straight to that router object.
 */
#include "SimulatedRouter.h"

#include "Errors.h"
#include "RouterView.h"
#include "StateDir.h"
#include "qxComwareSim/Channel.h"
#include "qxComwareSim/Options.h"
#include "qxComwareSim/Router.h"

namespace qx::cli {
namespace {

// --sim-boot default: the router as it boots without options.
constexpr char kDefaultBootWord[] = "default";
constexpr size_t kChannelErrorSize = 256;

void check(QX_ERR_T result, const char *what, const char *errorText)
{
    // Only negative results are failures; zero and positive ones pass.
    if (result < 0) {
        throw Failure(std::string(what) + ": " + errorText + " (" + resultName(result) + ")");
    }
}

// Bad texts are the command line's fault; they are checked here so that a
// failure of the channel afterwards can only be the state file's.
void checkSimTexts(const std::string &bootText, const std::string &faultText)
{
    // The parsed values are thrown away: this is a trial run, and the channel is given the
    // original texts afterwards.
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
    // Starts as an empty string, so the message below is well formed even if the call writes
    // nothing into it.
    char errorText[kChannelErrorSize] = "";
    QX_ERR_T result = QX_ComwareChannelUseSimulator(statePath.c_str(), bootText.c_str(), faultText.c_str(), errorText,
                                                    sizeof errorText);
    if (result < 0) {
        throw Failure(statePath + ": " + errorText + "; the file is left as it is");
    }
}

} // namespace

SimulatedRouter::SimulatedRouter(std::string description, std::shared_ptr<qx::sim::Router> router)
    : Device(std::move(description)), router_(std::move(router))
{
}

SimulatedRouter::~SimulatedRouter() = default;

std::unique_ptr<SimulatedRouter> SimulatedRouter::inStateDir(const DeviceOptions &options, const StateDir &stateDir)
{
    std::string bootText = options.bootText.value_or("");
    // The word is replaced by empty text, but options.bootText itself stays set. That is how
    // "--sim-boot default" still reboots below, while leaving the option out keeps the stored
    // state.
    if (bootText == kDefaultBootWord) {
        bootText.clear();
    }
    std::string statePath = stateDir.routerStateFile();
    attachSimulator(statePath, bootText, options.faultText);
    if (options.bootText) {
        char errorText[kChannelErrorSize] = "";
        // Rebooting comes after attaching, because the reset acts on the simulator the channel
        // already uses.
        check(QX_ComwareChannelResetSimulator(errorText, sizeof errorText), "simulated router reboot", errorText);
    }
    return std::unique_ptr<SimulatedRouter>(
        new SimulatedRouter("simulated Comware router, state in " + statePath, qx::sim::channelRouter()));
}

std::unique_ptr<SimulatedRouter> SimulatedRouter::inMemory(const std::string &bootText, const std::string &faultText)
{
    attachSimulator("", bootText, faultText);
    return std::unique_ptr<SimulatedRouter>(
        new SimulatedRouter("simulated Comware router in memory", qx::sim::channelRouter()));
}

uint32_t SimulatedRouter::ifIndexOf(const char *ifName) const
{
    // Names must match exactly. The result 0 stands for "no such interface", the same meaning
    // checkSetUp gives to an index of 0.
    for (const auto &info : router_->interfaces()) {
        if (info.name == ifName) {
            return info.ifIndex;
        }
    }
    return 0;
}

TableRead SimulatedRouter::readTable(const char *tablePath) const
{
    TableRead table;
    // Set without a condition, so a table that yields no rows counts as read and empty, not as a
    // failure.
    table.read = true;
    table.rows = router_->rows(tablePath);
    return table;
}

std::string SimulatedRouter::renderState(const Style &style) const
{
    // The flag is needed for the call but not used afterwards: readTable above reports each table
    // as read, so it stays true here.
    bool allRead = true;
    return renderRouterState(*this, style, allRead);
}

} // namespace qx::cli
