// The texts of --help and --version.
#pragma once

#include <string>
#include <vector>

#include "Command.h"

namespace qx::cli {

std::string mainHelp();
std::string commandHelp(const Command &command);
// For a group's word alone ("qxlte dialer --help"): its actions.
std::string groupHelp(const std::string &group);
std::string versionText();

// The commands named "<Group> <action>", in table order; empty when Group is
// no group's word.
std::vector<const Command *> actionsOf(const std::string &group);

// The sections help2man adds to what it reads from --help and --version: each
// command with its usage, description and options, as roff.
std::string manInclude();

} // namespace qx::cli
