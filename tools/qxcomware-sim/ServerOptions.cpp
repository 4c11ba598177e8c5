#include "ServerOptions.h"

#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "qxCliOptions/OptionTable.h"
#include "qxCliOptions/UsageError.h"
#include "qxComwareSim/Options.h"
#include "qxPosix/Decimal.h"

namespace qx::sim {
namespace {

namespace cli = qx::cli;

constexpr char kProgram[] = "qxcomware-sim";
constexpr size_t kHelpWidth = 80;

// The command line: getopt_long is driven from these rows and --help written
// from them, in this order.
const cli::OptionSpec kOptions[] = {
    {"state", 0, "FILE", "keep the router's state in FILE (the file qxlte show reads)"},
    {"boot", 0, "TEXT", "how the router boots without a state file: no-cellular, cellular-index=N, channel-index=N"},
    {"faults", 0, "TEXT",
     "faults to inject: fail-request=N[:CODE], fail-table=MODULE[/TABLE][:CODE], miss-lookup=IFNAME[@N]"},
    {"base10-only", 0, nullptr, "offer NETCONF base:1.0 only (end-of-message framing)"},
    {"max-chunk", 0, "BYTES", "cut replies into chunks of at most BYTES", 1, 1UL << 30},
    {"record", 0, "FILE", "append every rpc received to FILE, each ended by a zero byte"},
    {"misbehave", 0, "LIST",
     "for testing clients: no-hello, no-session-id, stall-at=N, delay-at=N:MS, delay-every=MS, exit-at=N, "
     "garble-at=N, wrong-id-at=N, no-id-at=N, bad-chunk-at=N, ok-at=N, refuse-at=N:TAG; hostile: no-base-hello, "
     "endless-hello, endless-reply-at=N, huge-chunk-at=N, long-reply-at=N:MB, cut-at=N, trickle-at=N:MS, "
     "errors-at=N:COUNT, warnings-at=N:COUNT, bad-encoding-at=N, long-error-info=BYTES (rpcs counted from 1 in each "
     "session)"},
    {"help", 0, nullptr, "show this help and exit"},
};

constexpr char kAbout[] = "The simulated Comware router as a NETCONF server on standard input and output,\n"
                          "for an SSH server's netconf subsystem.\n";

const std::vector<const cli::OptionSpec *> &optionSpecs()
{
    static const std::vector<const cli::OptionSpec *> rows = [] {
        std::vector<const cli::OptionSpec *> list;
        for (const cli::OptionSpec &entry : kOptions) {
            list.push_back(&entry);
        }
        return list;
    }();
    return rows;
}

// "usage: qxcomware-sim [--state FILE] [--boot TEXT] ...", each option whole
// on a line, the lines after the first under the first option.
std::string synopsis()
{
    const std::string lead = std::string("usage: ") + kProgram;
    std::string text = lead;
    size_t used = lead.size();
    for (const cli::OptionSpec &entry : kOptions) {
        std::string item = std::string("[--") + entry.longName;
        item += entry.valueName != nullptr ? std::string(" ") + entry.valueName + "]" : "]";
        if (used + 1 + item.size() > kHelpWidth) {
            text += "\n" + std::string(lead.size(), ' ');
            used = lead.size();
        }
        text += " " + item;
        used += 1 + item.size();
    }
    return text + "\n";
}

const cli::OptionSpec &optionNamed(std::string_view name)
{
    for (const cli::OptionSpec &entry : kOptions) {
        if (name == entry.longName) {
            return entry;
        }
    }
    throw std::logic_error("no option --" + std::string(name) + " in the table");
}

bool readChunkSize(const cli::OptionSpec &row, const std::string &text, size_t &size)
{
    std::optional<uint64_t> value = qx::posix::parseDecimal(text, row.max);
    if (!value || *value < row.min) {
        return false;
    }
    size = static_cast<size_t>(*value);
    return true;
}

} // namespace

std::string usageText()
{
    return synopsis() + kAbout + "Options:\n" + cli::formatOptionHelp(optionSpecs(), kHelpWidth);
}

ParseOutcome parseServerOptions(int argc, char **argv, ServerOptions &options, std::string &error)
{
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    cli::ParsedOptions given;
    try {
        given = cli::parseOptions(args, optionSpecs(), kProgram);
    } catch (const cli::OptionError &bad) {
        error = "unknown or incomplete option " + bad.argument();
        return ParseOutcome::Error;
    }
    if (given.has("help")) {
        return ParseOutcome::Help;
    }
    if (!given.operands().empty()) {
        error = "unexpected argument " + given.operands().front();
        return ParseOutcome::Error;
    }
    ServerOptions parsed;
    parsed.statePath = given.value("state");
    parsed.bootText = given.value("boot");
    parsed.faultText = given.value("faults");
    parsed.offerBase11 = !given.has("base10-only");
    parsed.recordPath = given.value("record");
    const cli::OptionSpec &maxChunk = optionNamed("max-chunk");
    for (const std::string &text : given.values(maxChunk.longName)) {
        if (!readChunkSize(maxChunk, text, parsed.maxChunkBytes)) {
            error = "--max-chunk: not a size from " + std::to_string(maxChunk.min) + " to " +
                    std::to_string(maxChunk.max) + ": " + text;
            return ParseOutcome::Error;
        }
    }
    for (const std::string &text : given.values("misbehave")) {
        if (!parseMisbehaviour(text, parsed.misbehaviour, error)) {
            error.insert(0, "--misbehave: ");
            return ParseOutcome::Error;
        }
    }
    qx::sim::BootOptions boot;
    qx::sim::FaultPlan faults;
    if (!qx::sim::parseBootText(parsed.bootText, boot, error)) {
        error = "--boot: " + error;
        return ParseOutcome::Error;
    }
    if (!qx::sim::parseFaultText(parsed.faultText, faults, error)) {
        error = "--faults: " + error;
        return ParseOutcome::Error;
    }
    options = parsed;
    return ParseOutcome::Run;
}

} // namespace qx::sim
