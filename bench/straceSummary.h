// System calls of one program run, counted by strace -f -c.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qx::bench {

struct SyscallCount {
    bool counted = false;
    uint64_t total = 0;
    std::map<std::string, uint64_t> byName;
};

// Runs command under "strace -f -c" and reads its summary.
SyscallCount countSyscalls(const std::vector<std::string> &command);

} // namespace qx::bench
