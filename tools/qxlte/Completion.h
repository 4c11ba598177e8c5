// Bash completion for qxlte, written from the command table so that a new
// command or option is offered without further work.
#pragma once

#include <string>

namespace qx::cli {

// A script that defines _qxlte and registers it with "complete".
std::string bashCompletion();

} // namespace qx::cli
