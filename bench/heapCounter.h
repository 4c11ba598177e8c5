// Counts the heap allocations made on the calling thread while a count is
// open: malloc, calloc, realloc and the aligned forms, and with them every
// operator new, whoever calls them (the module, json-c, the agent core).
//
// A program that links heapCounter.cpp defines these functions itself, so the
// libraries it loads allocate through them. Under a sanitizer, which has its
// own allocator, nothing is counted (counted stays false).
#pragma once

#include <cstdint>

namespace qx::bench {

struct HeapCount {
    bool counted = false;
    uint64_t allocations = 0;
    uint64_t bytes = 0;
};

// Opens a count on the calling thread, from zero.
void heapCountStart();
// Closes it and returns what was allocated since heapCountStart.
HeapCount heapCountStop();

} // namespace qx::bench
