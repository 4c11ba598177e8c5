// A subcommand of qxlte, and what every subcommand is handed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Device.h"
#include "Terminal.h"

namespace qxlte {

// What the global options say.
struct GlobalOptions {
    DeviceOptions device;
    std::string stateDir;       // resolved: --state-dir, $QXLTE_STATE_DIR or the per-user default
    uint32_t logThreshold = 2;  // lines below this level are not printed (notice)
    bool logLevelGiven = false; // -v, -q or --log-level on the command line
    int verbosity = 0;          // -v given this often; 2 or more shows whole request texts
    ColorMode color = ColorMode::Auto;
};

struct Context {
    GlobalOptions global;
    Style style;

    bool fullRequestText() const
    {
        return global.verbosity >= 2;
    }
};

// Writes Text to standard output as it is.
void print(const std::string &text);

struct Command {
    const char *name;        // "apply", "dialer stop"
    const char *synopsis;    // what follows the name in the usage line
    const char *summary;     // one line for the list of commands
    const char *description; // paragraphs for --help
    std::vector<OptionSpec> options;
    int (*run)(Context &context, const ParsedOptions &options);
};

const Command &demoCommand();
const Command &applyCommand();
const Command &showCommand();
const Command &monitorCommand();
const Command &modemCommand();
const Command &dialerStopCommand();
const Command &requestsCommand();

// Every subcommand, in the order --help lists them.
const std::vector<const Command *> &allCommands();

} // namespace qxlte
