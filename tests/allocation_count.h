// Counts the allocations a program makes, by replacing operator new: for a
// test or a benchmark that shows a frame allocates nothing. Include it in
// one source file of the program only.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace testing_support {
// Allocations made by this program so far.
inline std::atomic<uint64_t> g_allocations{0};
}  // namespace testing_support

// The replacements pair malloc with free, which the compiler cannot see.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
    testing_support::g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
