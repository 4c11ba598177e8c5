// Runs a program as a child with its output thrown away, and times it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx::bench {

struct ChildRun {
    bool Started = false;
    int ExitStatus = -1;    // the exit code, or -1 when it did not exit normally
    uint64_t ElapsedNs = 0; // from the spawn to the reaping
};

// Argv[0] is looked up on PATH.
ChildRun RunChild(const std::vector<std::string> &Argv);

uint64_t MonotonicNs();
// The processor time the calling thread has used.
uint64_t ThreadCpuNs();

} // namespace qx::bench
