// Runs a program as a child with its output thrown away, and times it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx::bench {

struct ChildRun {
    bool started = false;
    int exitStatus = -1;    // the exit code, or -1 when it did not exit normally
    uint64_t elapsedNs = 0; // from the spawn to the reaping
};

// argv[0] is looked up on PATH.
ChildRun runChild(const std::vector<std::string> &argv);

uint64_t monotonicNs();
// The processor time the calling thread has used.
uint64_t threadCpuNs();

} // namespace qx::bench
