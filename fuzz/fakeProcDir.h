// A process table for the dialer scan: this fuzz program's opendir, readdir
// and closedir serve "/proc" from a list the harness sets, so that the module
// (unchanged, calling the C library) scans a handful of processes instead of
// the machine's. Every other directory is read for real (libFuzzer reads its
// corpus directories).
#pragma once

#include <string>
#include <vector>

namespace qx::lte::fuzz {

// The names "/proc" lists from now on, in order ("1", "self", ...).
void setEntries(const std::vector<std::string> &names);

} // namespace qx::lte::fuzz
