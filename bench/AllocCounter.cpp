// The allocation counter of the benchmark program. It stands in for the C
// library's allocator functions, so every allocation counts: operator new, Qt's
// own string and array storage (which go to malloc directly) and the C library's.
#include "BenchDb.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t n);
void* __libc_calloc(std::size_t count, std::size_t n);
void* __libc_realloc(void* p, std::size_t n);
void* __libc_memalign(std::size_t alignment, std::size_t n);
void __libc_free(void* p);
}

namespace {
std::atomic<std::uint64_t> gAllocated{0};

void Count(std::size_t n) {
    gAllocated.fetch_add(n, std::memory_order_relaxed);
}
} // namespace

extern "C" {
void* malloc(std::size_t n) {
    Count(n);
    return __libc_malloc(n);
}
void* calloc(std::size_t count, std::size_t n) {
    Count(count * n);
    return __libc_calloc(count, n);
}
void* realloc(void* p, std::size_t n) {
    Count(n);
    return __libc_realloc(p, n);
}
void free(void* p) {
    __libc_free(p);
}
void* memalign(std::size_t alignment, std::size_t n) {
    Count(n);
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n) {
    Count(n);
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
    Count(n);
    void* p = __libc_memalign(alignment, n);
    if (p == nullptr) {
        return ENOMEM;
    }
    *out = p;
    return 0;
}
}

std::uint64_t mirvalo::bench::AllocatedBytes() {
    return gAllocated.load(std::memory_order_relaxed);
}
