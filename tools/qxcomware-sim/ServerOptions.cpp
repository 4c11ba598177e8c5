#include "ServerOptions.h"

#include <getopt.h>

#include <cstdlib>

#include "qxComwareSim/Options.h"

namespace qx::sim {
namespace {

enum OptionId {
    StateOption = 1,
    BootOption,
    FaultsOption,
    Base10Option,
    MaxChunkOption,
    RecordOption,
    MisbehaveOption,
    HelpOption
};

const struct option longOptions[] = {
    {"state", required_argument, nullptr, StateOption},
    {"boot", required_argument, nullptr, BootOption},
    {"faults", required_argument, nullptr, FaultsOption},
    {"base10-only", no_argument, nullptr, Base10Option},
    {"max-chunk", required_argument, nullptr, MaxChunkOption},
    {"record", required_argument, nullptr, RecordOption},
    {"misbehave", required_argument, nullptr, MisbehaveOption},
    {"help", no_argument, nullptr, HelpOption},
    {nullptr, 0, nullptr, 0},
};

bool readChunkSize(const char *text, size_t &size)
{
    char *end = nullptr;
    unsigned long value = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || value == 0 || value > (1UL << 30)) {
        return false;
    }
    size = value;
    return true;
}

} // namespace

const char *const usageText =
    "usage: qxcomware-sim [--state FILE] [--boot TEXT] [--faults TEXT] [--base10-only]\n"
    "                     [--max-chunk BYTES] [--record FILE] [--misbehave LIST]\n"
    "The simulated Comware router as a NETCONF server on standard input and output,\n"
    "for an SSH server's netconf subsystem.\n"
    "  --state FILE       keep the router's state in FILE (the file qxlte show reads)\n"
    "  --boot TEXT        how the router boots without a state file:\n"
    "                     no-cellular, cellular-index=N, channel-index=N\n"
    "  --faults TEXT      faults to inject: fail-request=N[:CODE], fail-table=MODULE[/TABLE][:CODE],\n"
    "                     miss-lookup=IFNAME[@N]\n"
    "  --base10-only      offer NETCONF base:1.0 only (end-of-message framing)\n"
    "  --max-chunk BYTES  cut replies into chunks of at most BYTES\n"
    "  --record FILE      append every rpc received to FILE, each ended by a zero byte\n"
    "  --misbehave LIST   for testing clients: no-hello, no-session-id, stall-at=N,\n"
    "                     delay-at=N:MS, delay-every=MS, exit-at=N, garble-at=N,\n"
    "                     wrong-id-at=N, no-id-at=N, bad-chunk-at=N, ok-at=N,\n"
    "                     refuse-at=N:TAG;\n"
    "                     hostile: no-base-hello, endless-hello, endless-reply-at=N,\n"
    "                     huge-chunk-at=N, long-reply-at=N:MB, cut-at=N,\n"
    "                     trickle-at=N:MS, errors-at=N:COUNT, bad-encoding-at=N,\n"
    "                     long-error-info=BYTES\n"
    "                     (rpcs counted from 1 in each session)\n";

ParseOutcome parseServerOptions(int argc, char **argv, ServerOptions &options, std::string &error)
{
    ServerOptions parsed;
    opterr = 0;
    optind = 1;
    int id = 0;
    while ((id = getopt_long(argc, argv, "", longOptions, nullptr)) != -1) {
        switch (id) {
        case StateOption: parsed.statePath = optarg; break;
        case BootOption: parsed.bootText = optarg; break;
        case FaultsOption: parsed.faultText = optarg; break;
        case Base10Option: parsed.offerBase11 = false; break;
        case MaxChunkOption:
            if (!readChunkSize(optarg, parsed.maxChunkBytes)) {
                error = std::string("--max-chunk: not a size from 1 to 1073741824: ") + optarg;
                return ParseOutcome::Error;
            }
            break;
        case RecordOption: parsed.recordPath = optarg; break;
        case MisbehaveOption:
            if (!parseMisbehaviour(optarg, parsed.misbehaviour, error)) {
                error.insert(0, "--misbehave: ");
                return ParseOutcome::Error;
            }
            break;
        case HelpOption: return ParseOutcome::Help;
        default: error = std::string("unknown or incomplete option ") + argv[optind - 1]; return ParseOutcome::Error;
        }
    }
    if (optind < argc) {
        error = std::string("unexpected argument ") + argv[optind];
        return ParseOutcome::Error;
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
