// qxlte requests: the module's eight NETCONF requests for given interface
// indexes. The module keeps its texts to itself, so they are produced by its
// own senders: a simulated router in memory, booted with the indexes, goes
// through initialization and a start, and its request log is printed.
#include <cstdint>
#include <cstring>

#include "Command.h"
#include "Errors.h"
#include "RequestView.h"
#include "qxCtrlLte.h"
#include "qxComwareSim/Router.h"

namespace qxlte {
namespace {

constexpr size_t kRequestCount = 8;

uint32_t ifIndexOf(const qx::sim::Router &router, const char *ifName)
{
    for (const auto &info : router.interfaces()) {
        if (info.name == ifName) {
            return info.ifIndex;
        }
    }
    return 0;
}

} // namespace

int runRequests(Context &context, const ParsedOptions &options)
{
    requireSimulator(context.global.device, context.command->name);
    auto channelIndex = static_cast<uint32_t>(options.number("channel-index"));
    auto cellularIndex = static_cast<uint32_t>(options.number("cellular-index"));
    if (channelIndex == cellularIndex) {
        throw UsageError("--channel-index and --cellular-index must differ: they index two interfaces");
    }
    Device device = Device::openInMemorySimulator("cellular-index=" + std::to_string(cellularIndex) +
                                                  ",channel-index=" + std::to_string(channelIndex));
    const auto &router = device.simRouter();
    RequestNamer namer(router);

    // The switch is recorded first, so that the callback's initialization is
    // followed by a start: the five initialization requests, the stop, the
    // two start requests.
    QXCTRL_LTE_SINGLE_PDN_CONF enabled;
    std::memset(&enabled, 0, sizeof enabled);
    enabled.Enable = TRUE;
    QXCtrl_LteSinglePdnEnable(QXCTRL_LTE_CHANNEL_IF_NAME, &enabled);
    QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);

    uint32_t createdChannel = ifIndexOf(*router, QXCTRL_LTE_CHANNEL_IF_NAME);
    if (createdChannel != channelIndex) {
        throw Failure("the simulated router gave the channel interface ifIndex " + std::to_string(createdChannel) +
                      ", not " + std::to_string(channelIndex) + " (that index belongs to another interface)");
    }
    auto requests = requestsAfter(*router, 0);
    bool readable = options.has("readable");
    for (const auto &request : requests) {
        std::string name = namer.nameOf(request.sequence);
        print("# " + (name.empty() ? std::string("(not confirmed)") : name) + "  (edit operation " +
              qx::sim::editOpName(request.defaultOp) + ")\n");
        if (readable) {
            for (const std::string &line : summarizeRequest(request.xml)) {
                for (const std::string &piece : wrapSummaryLine(line, static_cast<size_t>(context.style.width()) - 2)) {
                    print("  " + piece + "\n");
                }
            }
        } else {
            print(request.xml + "\n");
        }
    }
    size_t confirmed = 0;
    for (const auto &request : requests) {
        confirmed += request.result.ok() && !namer.nameOf(request.sequence).empty() ? 1 : 0;
    }
    if (requests.size() != kRequestCount || confirmed != kRequestCount) {
        throw Failure("expected " + std::to_string(kRequestCount) + " confirmed requests, got " +
                      std::to_string(confirmed) + " of " + std::to_string(requests.size()));
    }
    return kExitOk;
}

} // namespace qxlte
