// Figures a benchmark attaches to its result besides the time.
#pragma once

#include <benchmark/benchmark.h>

#include "heapCounter.h"

namespace qx::bench {

// Runs call once with the heap count open and reports its allocations as the
// counters "heap_allocs" and "heap_bytes" (every allocation of the process on
// this thread, whoever made it); nothing when the build cannot count.
template <typename CallFn> void reportHeapOfOneCall(benchmark::State &state, CallFn call)
{
    heapCountStart();
    call();
    HeapCount count = heapCountStop();
    if (!count.counted) {
        return;
    }
    state.counters["heap_allocs"] = static_cast<double>(count.allocations);
    state.counters["heap_bytes"] = static_cast<double>(count.bytes);
}

} // namespace qx::bench
