// The options every subcommand takes: device, state directory, verbosity,
// colour, help and version.
#pragma once

#include <vector>

#include "Command.h"
#include "CommandLine.h"

namespace qxlte {

const std::vector<const OptionSpec *> &globalOptionSpecs();

// UsageError for a bad level, colour mode or a contradiction (-v with -q).
GlobalOptions readGlobalOptions(const ParsedOptions &parsed);

} // namespace qxlte
