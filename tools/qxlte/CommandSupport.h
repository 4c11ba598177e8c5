// Pieces several subcommands share.
#pragma once

#include <string>
#include <vector>

#include "Command.h"
#include "LogSink.h"

namespace qxlte {

// UsageError when the command got more operands than it takes.
void expectOperands(const ParsedOptions &options, size_t most, const char *commandName);

// The module's own messages among Lines, one per line as "module: <message>"
// (level shown), leaving out flex-log dumps and request confirmations.
std::string moduleSaid(const std::vector<LogLine> &lines, const Style &style, size_t indent);

} // namespace qxlte
