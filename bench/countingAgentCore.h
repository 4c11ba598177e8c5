// A lean agent core for benchmarks: the program defines every QX_ service the
// module imports, each doing the least its contract allows. Requests sent to
// the Comware channel are only counted, lookups are answered from two words,
// and the module's allocations through the agent core are counted.
//
// Unlike the test agent core nothing is recorded per call, so a benchmark
// measures the module and not the bookkeeping around it.
#pragma once

#include <cstdint>

namespace qxbench::counting {

// Interface indexes the router answers with.
constexpr uint32_t kChannelIndex = 5;
constexpr uint32_t kCellularIndex = 7;

enum class RouterState {
    Initialized,   // both interfaces exist
    ChannelMissing // only the cellular one; a create request makes the channel
};

struct Counters {
    uint64_t Sent = 0;        // requests handed to the channel
    uint64_t SentBytes = 0;   // their characters
    uint64_t Lookups = 0;     // interface-index lookups
    uint64_t AgentAllocs = 0; // blocks taken with QX_AgentMemZeroAlloc
    uint64_t AgentAllocBytes = 0;
    uint64_t LinesPrinted = 0; // lines handed to the log function
};

void SetRouter(RouterState State);
// Lines at or above Threshold are printed (to a function that discards them):
// 0 prints all, 5 none. The agent's default is 2 (notice).
void SetLogThreshold(uint32_t Threshold);
Counters &Count();
void ResetCount();

} // namespace qxbench::counting
