// The command table: every subcommand of qxlte with its operands, options and
// help, and the global options. The parser, --help (and so the man page) and
// the dispatch all read it from here.
#include <cstdio>
#include <limits>

#include "Command.h"
#include "JsonOutput.h"
#include "StateDir.h"
#include "qxCtrlLte.h"
#include "qxComwareSim/Router.h"
#include "quorvexNetconfSsh.h"

namespace qx::cli {
namespace {

// Feeds both the help text and the fallback of monitor's --interval, so what the help promises and
// what is used change together.
constexpr unsigned long kDefaultIntervalMs = 1000;
// One hour; a larger --interval is refused when the option is read.
constexpr unsigned long kMaxIntervalMs = 3600000;
// The ceiling for --count also fits a signed 32-bit integer. Zero stays allowed in that row,
// because there it stands for no limit.
constexpr unsigned long kMaxCount = 1000000000;
// Bounds the index options to 32 bits. runRequests narrows the parsed unsigned long to uint32_t,
// and where unsigned long has 64 bits a larger value would silently turn into another index.
constexpr unsigned long kMaxIfIndex = std::numeric_limits<uint32_t>::max();

const std::string kDeviceHelp =
    "the device: sim (default), the simulated Comware router kept in the state directory; or "
    "netconf://[user@]host[:port], a router over NETCONF on SSH (unless given: port " +
    std::to_string(QX_NETCONF_SSH_DEFAULT_PORT) + ", the user running qxlte)";
const std::string kConnectTimeoutHelp = "netconf: time bound on connecting, logging in and the hello (default " +
                                        std::to_string(QX_NETCONF_SSH_CONNECT_TIMEOUT_DEFAULT_MS) + ")";
const std::string kReplyTimeoutHelp =
    "netconf: time bound on each reply (default " + std::to_string(QX_NETCONF_SSH_REPLY_TIMEOUT_DEFAULT_MS) + ")";
const std::string kHoldOffHelp =
    "netconf: after a call the router gave no usable answer to, or a lookup it did not answer, send nothing "
    "for MS (lookups answer the index the router last confirmed), then nothing until a lookup is answered "
    "again; 0: only the latter (default " +
    std::to_string(QX_NETCONF_SSH_HOLD_OFF_DEFAULT_MS) + ")";
const std::string kLockWaitHelp =
    "how long a command that changes the state waits for another one to finish with the state directory; "
    "after a second it says who holds it (default " +
    std::to_string(kChangeLockWait.count()) + ", at most " + std::to_string(kMaxLockWaitMs) + ")";
const std::string kDeadlineHelp = "netconf: time bound on the whole command, connecting included, and on each "
                                  "monitor call (default the connect time-out + " +
                                  std::to_string(QX_NETCONF_SSH_OPERATION_REPLIES) + " x the reply time-out)";

const OptionSpec kGlobalSpecs[] = {
    {"device", 0, "DEVICE", kDeviceHelp.c_str()},
    {"state-dir", 0, "DIR",
     "where the state is kept (default $QXLTE_STATE_DIR, else $XDG_STATE_HOME/qxlte, else "
     "~/.local/state/qxlte)"},
    {"lock-wait", 0, "MS", kLockWaitHelp.c_str(), 0, kMaxLockWaitMs,
     static_cast<unsigned long>(kChangeLockWait.count())},
    {"sim-boot", 0, "TEXT",
     "boot the simulated router afresh: default, or items of no-cellular, "
     "cellular-index=N, channel-index=N",
     0, 0, 0, kSimulatorOnly},
    {"sim-faults", 0, "TEXT",
     "inject faults during this run: fail-request=N[:CODE], fail-table=MODULE[/TABLE][:CODE], "
     "miss-lookup=IFNAME[@N]",
     0, 0, 0, kSimulatorOnly},
    {"identity", 0, "FILE", "netconf: the private key to log in with (default: the SSH agent, ~/.ssh/id_*)", 0, 0, 0,
     kNetconfOnly},
    {"known-hosts", 0, "FILE",
     "netconf: the only file of trusted host keys (default ~/.ssh/known_hosts and "
     "/etc/ssh/ssh_known_hosts); a router whose key is not there, or differs, is refused",
     0, 0, 0, kNetconfOnly},
    {"accept-new-host-key", 0, nullptr,
     "netconf: trust a router whose key is not in the known-hosts file yet, and add it there (a changed key "
     "is refused all the same)",
     0, 0, 0, kNetconfOnly},
    {"connect-timeout", 0, "MS", kConnectTimeoutHelp.c_str(), 1, QX_NETCONF_SSH_TIMEOUT_MAX_MS, 0, kNetconfOnly},
    {"reply-timeout", 0, "MS", kReplyTimeoutHelp.c_str(), 1, QX_NETCONF_SSH_TIMEOUT_MAX_MS, 0, kNetconfOnly},
    {"hold-off", 0, "MS", kHoldOffHelp.c_str(), 0, QX_NETCONF_SSH_TIMEOUT_MAX_MS, QX_NETCONF_SSH_HOLD_OFF_DEFAULT_MS,
     kNetconfOnly},
    {"deadline", 0, "MS", kDeadlineHelp.c_str(), 1, QX_NETCONF_SSH_OPERATION_TIMEOUT_MAX_MS, 0, kNetconfOnly},
    {"verbose", 'v', nullptr, "print info log lines too; twice: whole NETCONF request texts"},
    {"quiet", 'q', nullptr, "print error log lines only"},
    {"log-level", 0, "LEVEL", "lowest log level printed: info, notice (default), warning, error, off"},
    {"color", 0, "WHEN", "colour the output: auto (on a terminal, default), always, never; NO_COLOR turns it off"},
    {"help", 'h', nullptr, "show help and exit"},
    {"version", 0, nullptr, "show the version and exit"},
};

// Default-constructed boot options, read for their interface indexes only. Both the help strings
// below and the fallbacks of the requests command come from this object, so it has to be defined
// before them.
const qx::sim::BootOptions kSimDefaults;
// The text repeats the fallback in monitor's option row, and both take it from the same constant.
const std::string kIntervalHelp = "milliseconds between two calls (default " + std::to_string(kDefaultIntervalMs) + ")";
// The interface name is joined by the preprocessor's neighbouring literals, so the macro must
// remain a string literal; a variable in its place would not compile.
const std::string kChannelIndexHelp = "ifIndex of the channel interface " QXCTRL_LTE_CHANNEL_IF_NAME " (default " +
                                      std::to_string(kSimDefaults.channelIfIndex) + ", as the simulated router boots)";
// This default has to differ from the channel's: runRequests refuses equal indexes, so equal
// defaults would make the command fail when it is run without options.
const std::string kCellularIndexHelp = "ifIndex of the cellular interface " QXCTRL_LTE_CELLULAR_IF_NAME " (default " +
                                       std::to_string(kSimDefaults.cellularIfIndex) + ")";

const std::string kUnexaminedNote = "Command lines that fill the module's one read are not examined by\n"
                                    "the module; how many there are, and the size of that read, is said.\n";
const std::string kDialerListHelp = "Runs _QXCtrl_LteSinglePdnDisable with the agent core's kill in a dry run:\n"
                                    "the module scans /proc as it does to stop the dialer, and each process it\n"
                                    "asks to end is listed with its pid and command line instead, and left\n"
                                    "running. " +
                                    kUnexaminedNote;
const std::string kDialerStopHelp = "Runs _QXCtrl_LteSinglePdnDisable, which scans /proc for processes whose\n"
                                    "command line names the dialer and ends each of them (never qxlte\n"
                                    "itself). Each process the agent core ended is listed with its pid and\n"
                                    "command line, and only those are counted. " +
                                    kUnexaminedNote;

// A command that only reads the state: a state directory the user named must
// be there, or the command would show a freshly booted router and nothing
// stored as if that were the state.
template <CommandRun Run> int readsStateDir(Context &context, const ParsedOptions &options)
{
    requireNamedStateDir(context.global.stateDir);
    return Run(context, options);
}

} // namespace

// Writes by length and without a format string, so '%' and embedded zero bytes pass through
// unchanged. No newline is added; callers supply it. A failed or short write is deliberately
// ignored and not reported to the caller.
void print(const std::string &text)
{
    (void)std::fwrite(text.data(), 1, text.size(), stdout);
}

const std::vector<const OptionSpec *> &globalOptionSpecs()
{
    // Built on the first call and kept for the rest of the run, so callers may hold on to the
    // reference and to the pointers in it. The first call must come after this file's constants
    // are initialized, so not from the initializer of a global in another source file.
    static const std::vector<const OptionSpec *> specs = [] {
        std::vector<const OptionSpec *> list;
        // The loop variable has to be a reference: with a copy, each stored pointer would lead to
        // a temporary that is gone after its turn.
        for (const OptionSpec &entry : kGlobalSpecs) {
            list.push_back(&entry);
        }
        return list;
    }();
    return specs;
}

const std::vector<Command> &allCommands()
{
    static const std::vector<Command> commands = {
        {
            "demo",
            "",
            "show the road of one configuration through the module, step by step",
            "On a fresh simulated Comware router in memory (the state directory is not\n"
            "used): a controller LteConf (enable, APN \"cmnet\") encoded and decoded with\n"
            "protobuf-c, converted (QXCtrl_LtePbToConf), compared (QXCtrl_LteConfIsSame),\n"
            "stored as JSON (QXCtrl_LteConfToJson), applied before the interfaces exist\n"
            "(QXCtrl_LteEnableIpv4), the event callback creating them and starting the\n"
            "service, every NETCONF request that went out, the router's state; then a\n"
            "disable. -vv prints the requests' whole texts. A netconf:// device is\n"
            "refused: the demo shows what only the simulated router records.\n",
            0,
            {},
            runDemo,
        },
        {
            "apply",
            "[--interface NAME [--store-only]] (--enable | --disable) [--apn APN]\n"
            "[--interface NAME [--store-only]] FILE|-",
            "convert, store and apply an LTE configuration",
            "The configuration is an encoded LteConf message (FILE, or '-' for standard\n"
            "input) or is given by --enable/--disable and --apn (a single-PDN LteConf).\n"
            "It is converted (QXCtrl_LtePbToConf), compared with the configuration\n"
            "stored for the interface (QXCtrl_LteConfIsSame), written into the\n"
            "interface's layer-3 JSON object in the state directory\n"
            "(QXCtrl_LteConfToJson) and applied to the device (QXCtrl_LteEnableIpv4)\n"
            "only when the comparison finds a change the device must see (it compares\n"
            "Enable only: a new APN alone is stored, not applied); --force applies it\n"
            "anyway. The exit status is 1 when the device refused or did not answer a\n"
            "request or a lookup, even where the module goes on and returns success.\n"
            "A refused conversion stores nothing and names the module's result, e.g.\n"
            "EOVERFLOW (-79) for an encoded APN of 63 characters or more.\n"
            "--interface takes only the interface the module applies single-PDN\n"
            "configurations to (" QXCTRL_LTE_CHANNEL_IF_NAME "); --store-only keeps a\n"
            "configuration for another name, which the module never applies. An APN\n"
            "given with --apn must be an APN network identifier: labels of letters,\n"
            "digits and hyphens, each beginning and ending with a letter or digit,\n"
            "separated by dots, at most 62 characters (none: the carrier's default).\n"
            "An encoded message's APN that is not one goes to the module as it is,\n"
            "with a warning.\n"
            "The requests that went out are listed: on the simulated router with their\n"
            "contents and the router's answers (-vv: whole texts), over NETCONF by the\n"
            "names the module confirms them with.\n",
            1,
            {
                {"interface", 'i', "NAME", "the interface (default " QXCTRL_LTE_CHANNEL_IF_NAME ")"},
                {"store-only", 0, nullptr,
                 "take an interface the module never applies a configuration to: it is stored only"},
                {"enable", 0, nullptr, "LTE service on"},
                {"disable", 0, nullptr, "LTE service off"},
                {"apn", 0, "APN",
                 "the access point name: dot-separated labels of letters, digits and hyphens, at most 62 "
                 "characters (default none)"},
                {"force", 0, nullptr, "apply even when the device needs nothing"},
                kJsonOption,
            },
            runApply,
        },
        {
            "forget",
            "--interface NAME",
            "remove the stored configuration of an interface",
            "Removes the interface's layer-3 JSON object from the state directory,\n"
            "holding the state directory's lock as apply does. The device is not\n"
            "asked: what was applied to it stays (apply --disable first to turn the\n"
            "service off). An interface with nothing stored is an error.\n",
            0,
            {
                {"interface", 'i', "NAME", "the interface whose stored configuration goes (required)"},
            },
            runForget,
        },
        {
            "show",
            "",
            "show the stored configuration of each interface and the device's state",
            "For each interface with a stored layer-3 object: the object and the\n"
            "configuration it restores to (QXCtrl_LteJsonToConf). Then the device's\n"
            "interfaces, LTE channel settings, dialer rules and management services;\n"
            "over NETCONF only whether the LTE interfaces exist and their indexes (the\n"
            "channel's lookups; \"could not be read\", and exit status 1, when the\n"
            "router could not be asked). Nothing is changed.\n",
            0,
            {kJsonOption},
            readsStateDir<runShow>,
        },
        {
            "monitor",
            "[--interval MS] [--count N] [--no-restore]",
            "run the module's event callback on a timer in a libevent loop",
            "First applies each stored configuration (QXCtrl_LteEnableIpv4), as the\n"
            "agent does when it starts: the module keeps the requested switch in\n"
            "memory only. Then calls QXCtrl_LTEH3CMonitorCallBack at once and every\n"
            "interval; while the cellular or channel interface is missing it creates\n"
            "them and starts the service as configured. Each call's requests are\n"
            "listed (over NETCONF by the names the module confirms them with), for\n"
            "the calls that sent something or failed (-v: every call). Ends after\n"
            "--count calls, or cleanly on SIGINT or SIGTERM; the exit status is 1 when\n"
            "a restore or a call had a request refused or unanswered or a lookup fail.\n",
            0,
            {
                {"interval", 0, "MS", kIntervalHelp.c_str(), 1, kMaxIntervalMs, kDefaultIntervalMs},
                {"count", 0, "N", "stop after N calls (default 0: until SIGINT or SIGTERM)", 0, kMaxCount, 0},
                {"no-restore", 0, nullptr, "do not apply the stored configurations first"},
                kJsonOption,
            },
            runMonitor,
        },
        {
            "modem",
            "",
            "detect the GobiNet driver mode, a TM22 module and its eSIM switch",
            "Reads the GobiNet driver's parameters, runs lsusb for the TM22 module's\n"
            "USB id and reads the eSIM switch that the module keeps in memory (set by\n"
            "an activation on a router with a TM22 module, so off in a fresh run).\n"
            "Without lsusb the TM22 answer is 'no', with the module's error line.\n",
            0,
            {kJsonOption},
            runModem,
        },
        {
            "dialer list",
            "",
            "show the single-PDN dialer processes (ECM_DEMO) that 'dialer stop' would end",
            kDialerListHelp.c_str(),
            0,
            {kJsonOption},
            runDialerList,
        },
        {
            "dialer stop",
            "",
            "end every single-PDN dialer process (ECM_DEMO) on this machine",
            kDialerStopHelp.c_str(),
            0,
            {kJsonOption},
            runDialerStop,
        },
        {
            "requests",
            "[--channel-index N] [--cellular-index N] [--readable]",
            "print the module's eight NETCONF requests for given interface indexes",
            "The texts come from the module's own senders, run against a simulated\n"
            "router in memory whose interfaces have the given indexes (nothing is\n"
            "stored): the initialization (cellular channel removed and created,\n"
            "dial-on-demand routing, dialer settings, security zone), the stop and\n"
            "the start, in the order the module sends them. Each request is one line\n"
            "after a '#' line naming it and its edit operation. A netconf:// device,\n"
            "--sim-boot and --sim-faults are refused: nothing is sent to a router.\n",
            0,
            {
                {"channel-index", 0, "N", kChannelIndexHelp.c_str(), 1, kMaxIfIndex, kSimDefaults.channelIfIndex},
                {"cellular-index", 0, "N", kCellularIndexHelp.c_str(), 1, kMaxIfIndex, kSimDefaults.cellularIfIndex},
                {"readable", 0, nullptr, "each request as its elements and leaves instead of the text"},
                kJsonOption,
            },
            runRequests,
        },
    };
    return commands;
}

} // namespace qx::cli
