// What the global options (device, state directory and its lock wait,
// verbosity, colour) say, read from the parsed command line.
#pragma once

#include "Command.h"
#include "qxCliOptions/OptionTable.h"

namespace qx::cli {

// UsageError for a bad level, colour mode or a contradiction (-v with -q).
GlobalOptions readGlobalOptions(const ParsedOptions &parsed);

} // namespace qx::cli
