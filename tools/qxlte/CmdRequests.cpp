// qxlte requests: the module's eight NETCONF requests for given interface
// indexes. The module keeps its texts to itself, so they are produced by its
// own senders: a simulated router in memory, booted with the indexes, goes
// through initialization and a start, and the channel's record is printed.
#include <cstdint>
#include <cstring>

#include "Command.h"
#include "Errors.h"
#include "JsonOutput.h"
#include "RequestView.h"
#include "SentRequests.h"
#include "SimulatedRouter.h"
#include "qxCtrlLte.h"

namespace qx::cli {
namespace {

constexpr size_t kRequestCount = 8;

void printRequestsJson(const std::vector<SentRequest> &requests, uint32_t channelIndex, uint32_t cellularIndex,
                       bool readable)
{
    JsonArray list;
    for (const SentRequest &request : requests) {
        JsonObject entry;
        if (request.name.empty()) {
            entry.null("name");
        } else {
            entry.plain("name", request.name);
        }
        entry.plain("editOperation", request.editOperation).plain("xml", request.xml);
        if (readable) {
            JsonArray summary;
            for (const std::string &line : summarizeRequest(request.xml)) {
                summary.addPlain(line);
            }
            entry.array("summary", std::move(summary));
        }
        list.add(std::move(entry));
    }
    JsonObject printed;
    printed.number("channelIndex", channelIndex)
        .number("cellularIndex", cellularIndex)
        .array("requests", std::move(list));
    printJsonLine(printed);
}

std::string renderRequestsText(const std::vector<SentRequest> &requests, const Context &context, bool readable)
{
    std::string text;
    for (const auto &request : requests) {
        text += "# " + (request.name.empty() ? std::string("(not one of the module's requests)") : request.name) +
                "  (edit operation " + request.editOperation + ")\n";
        if (!readable) {
            text += request.xml + "\n";
            continue;
        }
        for (const std::string &line : summarizeRequest(request.xml)) {
            for (const std::string &piece : wrapSummaryLine(line, static_cast<size_t>(context.style.width()) - 2)) {
                text += "  " + piece + "\n";
            }
        }
    }
    return text;
}

} // namespace

int runRequests(Context &context, const ParsedOptions &options)
{
    requireSimulator(context.global.device, context.command->name);
    // The texts depend on the indexes given here alone: a boot or a fault would silently not apply.
    refuseSimulatorVariants(context.global.device, context.command->name,
                            "builds the texts on a router in memory with the indexes it is given");
    auto channelIndex = static_cast<uint32_t>(options.number("channel-index"));
    auto cellularIndex = static_cast<uint32_t>(options.number("cellular-index"));
    if (channelIndex == cellularIndex) {
        throw UsageError("--channel-index and --cellular-index must differ: they index two interfaces");
    }
    std::unique_ptr<SimulatedRouter> router = SimulatedRouter::inMemory(
        "cellular-index=" + std::to_string(cellularIndex) + ",channel-index=" + std::to_string(channelIndex));

    // The switch is recorded first, so that the callback's initialization is
    // followed by a start: the five initialization requests, the stop, the
    // two start requests.
    SentRequests sent;
    sent.reset();
    QXCTRL_LTE_SINGLE_PDN_CONF enabled;
    std::memset(&enabled, 0, sizeof enabled);
    enabled.Enable = TRUE;
    QXCtrl_LteSinglePdnEnable(QXCTRL_LTE_CHANNEL_IF_NAME, &enabled);
    QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);

    uint32_t createdChannel = router->ifIndexOf(QXCTRL_LTE_CHANNEL_IF_NAME);
    if (createdChannel != channelIndex) {
        throw Failure("the simulated router gave the channel interface ifIndex " + std::to_string(createdChannel) +
                      ", not " + std::to_string(channelIndex) + " (that index belongs to another interface)");
    }
    auto requests = sent.list();
    bool readable = options.has("readable");
    if (options.has("json")) {
        printRequestsJson(requests, channelIndex, cellularIndex, readable);
    } else {
        print(renderRequestsText(requests, context, readable));
    }
    size_t confirmed = 0;
    for (const auto &request : requests) {
        confirmed += request.outcome == RequestOutcome::Accepted && !request.name.empty() ? 1 : 0;
    }
    if (requests.size() != kRequestCount || confirmed != kRequestCount) {
        throw Failure("expected " + std::to_string(kRequestCount) + " accepted requests of the module, got " +
                      std::to_string(confirmed) + " of " + std::to_string(requests.size()));
    }
    return kExitOk;
}

} // namespace qx::cli
