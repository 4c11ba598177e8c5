/* The heap counter of heapCounter.h for the C programs of the benchmarks:
 * the allocations made on the calling thread between start and stop. */
#ifndef QX_BENCH_HEAP_COUNTER_C_H
#define QX_BENCH_HEAP_COUNTER_C_H

#ifdef __cplusplus
extern "C" {
#endif

void qx_bench_heap_count_start(void);
/* The allocations since the start; -1 when they cannot be counted (a
 * sanitizer's allocator is in place). */
long long qx_bench_heap_count_stop(void);

#ifdef __cplusplus
}
#endif

#endif
