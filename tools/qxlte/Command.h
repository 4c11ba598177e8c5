// The command table of qxlte (Commands.cpp): every subcommand with its
// options and help, the global options, and what a subcommand is handed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Device.h"
#include "StateDir.h"
#include "Terminal.h"
#include "qxCliOptions/OptionTable.h"

namespace qx::cli {

struct Command;

// What the global options say.
struct GlobalOptions {
    DeviceOptions device;
    StateDirOptions stateDir;   // resolved: --state-dir, $QXLTE_STATE_DIR or the per-user default
    uint32_t logThreshold = 2;  // lines below this level are not printed (notice)
    bool logLevelGiven = false; // -v, -q or --log-level on the command line
    int verbosity = 0;          // -v given this often; 2 or more shows whole request texts
    ColorMode color = ColorMode::Auto;
};

struct Context {
    GlobalOptions global;
    Style style;
    const Command *command = nullptr; // the one running

    bool fullRequestText() const
    {
        return global.verbosity >= 2;
    }
};

// Writes Text to standard output as it is.
void print(const std::string &text);

using CommandRun = int (*)(Context &context, const ParsedOptions &options);

struct Command {
    const char *name;        // "apply", or "dialer stop": a group's word, then the action
    const char *synopsis;    // what follows the name in the usage line; one line per form
    const char *summary;     // one line for the list of commands
    const char *description; // paragraphs for --help
    size_t maxOperands;      // more is a usage error
    std::vector<OptionSpec> options;
    CommandRun run;
};

// Every subcommand, in the order --help lists them.
const std::vector<Command> &allCommands();

// The options every subcommand takes, in the order --help lists them.
const std::vector<const OptionSpec *> &globalOptionSpecs();

// The "only" column of the global options: the kind of device that alone
// takes an option.
inline constexpr unsigned kSimulatorOnly = 1;
inline constexpr unsigned kNetconfOnly = 2;

int runDemo(Context &context, const ParsedOptions &options);
int runApply(Context &context, const ParsedOptions &options);
int runForget(Context &context, const ParsedOptions &options);
int runShow(Context &context, const ParsedOptions &options);
int runMonitor(Context &context, const ParsedOptions &options);
int runModem(Context &context, const ParsedOptions &options);
int runDialerList(Context &context, const ParsedOptions &options);
int runDialerStop(Context &context, const ParsedOptions &options);
int runRequests(Context &context, const ParsedOptions &options);

} // namespace qx::cli
