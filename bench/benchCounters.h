// Figures a benchmark attaches to its result besides the time.
#pragma once

#include <benchmark/benchmark.h>

#include "heapCounter.h"

namespace qx::bench {

// Runs Call once with the heap count open and reports its allocations as the
// counters "heap_allocs" and "heap_bytes" (every allocation of the process on
// this thread, whoever made it); nothing when the build cannot count.
template <typename CallFn> void ReportHeapOfOneCall(benchmark::State &State, CallFn Call)
{
    HeapCountStart();
    Call();
    HeapCount count = HeapCountStop();
    if (!count.Counted) {
        return;
    }
    State.counters["heap_allocs"] = static_cast<double>(count.Allocations);
    State.counters["heap_bytes"] = static_cast<double>(count.Bytes);
}

} // namespace qx::bench
