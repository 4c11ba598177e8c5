// System calls of one program run, counted by strace -f -c.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qx::bench {

struct SyscallCount {
    bool Counted = false;
    uint64_t Total = 0;
    std::map<std::string, uint64_t> ByName;
};

// Runs Argv under "strace -f -c" and reads its summary.
SyscallCount CountSyscalls(const std::vector<std::string> &Argv);

} // namespace qx::bench
