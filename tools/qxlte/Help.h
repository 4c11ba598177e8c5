// The texts of --help and --version.
#pragma once

#include <string>

#include "Command.h"

namespace qxlte {

std::string mainHelp();
std::string commandHelp(const Command &command);
std::string versionText();

} // namespace qxlte
