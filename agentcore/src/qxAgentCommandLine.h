// A command line as the words of a program's argument vector.
#pragma once

#include <string>
#include <vector>

namespace qx::agent {

// Splits on spaces; runs of spaces, and spaces at either end, make no empty
// words. No quoting and no other expansion: commands never go through a shell.
std::vector<std::string> splitCommandLine(const char *cmdLine);

} // namespace qx::agent
