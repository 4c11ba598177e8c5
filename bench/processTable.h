// The process table as the dialer scan sees it.
#pragma once

#include <cstddef>

namespace qx::bench {

// Entries of /proc whose name is a process id.
size_t countProcesses();

// The least a scan for a marker can do, with no agent core in between: for
// each process id in /proc, one open, one read and one close of its command
// line. Returns how many command lines contain marker.
size_t scanCommandLinesBare(const char *marker);

} // namespace qx::bench
