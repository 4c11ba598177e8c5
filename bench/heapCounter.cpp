// Heap allocations counted where they are made: the program interposes the C
// library's allocation functions and hands every call on to glibc's own.
#include "heapCounter.h"
#include "heapCounterC.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QX_BENCH_COUNT_HEAP 0 // the sanitizer's allocator must stay in place
#else
#define QX_BENCH_COUNT_HEAP 1
#endif

#if QX_BENCH_COUNT_HEAP
extern "C" {
void *__libc_malloc(size_t Size);
void *__libc_calloc(size_t Count, size_t Size);
void *__libc_realloc(void *Block, size_t Size);
void *__libc_memalign(size_t Alignment, size_t Size);
}
#endif

namespace {

// Plain thread-local words: reading them allocates nothing, so the allocation
// functions may use them.
__thread bool t_counting = false;
__thread uint64_t t_allocations = 0;
__thread uint64_t t_bytes = 0;

inline void count(size_t bytes)
{
    if (t_counting) {
        ++t_allocations;
        t_bytes += bytes;
    }
}

} // namespace

namespace qx::bench {

void heapCountStart()
{
    t_allocations = 0;
    t_bytes = 0;
    t_counting = true;
}

HeapCount heapCountStop()
{
    t_counting = false;
    HeapCount count;
    count.counted = QX_BENCH_COUNT_HEAP != 0;
    count.allocations = t_allocations;
    count.bytes = t_bytes;
    return count;
}

} // namespace qx::bench

extern "C" void qx_bench_heap_count_start(void)
{
    qx::bench::heapCountStart();
}

extern "C" long long qx_bench_heap_count_stop(void)
{
    qx::bench::HeapCount count = qx::bench::heapCountStop();
    return count.counted ? static_cast<long long>(count.allocations) : -1;
}

#if QX_BENCH_COUNT_HEAP
extern "C" {

void *malloc(size_t Size)
{
    count(Size);
    return __libc_malloc(Size);
}

void *calloc(size_t Count_, size_t Size)
{
    count(Count_ * Size);
    return __libc_calloc(Count_, Size);
}

void *realloc(void *Block, size_t Size)
{
    count(Size);
    return __libc_realloc(Block, Size);
}

void *memalign(size_t Alignment, size_t Size)
{
    count(Size);
    return __libc_memalign(Alignment, Size);
}

void *aligned_alloc(size_t Alignment, size_t Size)
{
    count(Size);
    return __libc_memalign(Alignment, Size);
}

int posix_memalign(void **Block, size_t Alignment, size_t Size)
{
    if (Alignment < sizeof(void *) || (Alignment & (Alignment - 1)) != 0) {
        return EINVAL;
    }
    count(Size);
    void *block = __libc_memalign(Alignment, Size);
    if (block == nullptr) {
        return ENOMEM;
    }
    *Block = block;
    return 0;
}

} // extern "C"
#endif
