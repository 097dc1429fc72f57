#pragma once
// Replaces the global allocation functions of the test program that includes this header (in one
// of its files), so that chosen allocations fail the way an exhausted heap makes them fail: the
// new handler is asked, and std::bad_alloc thrown when there is none. Every library of the process
// allocates through these. The memory comes from malloc, so free is its matching release.
#include <atomic>
#include <cstdlib>
#include <new>

namespace FailingAllocator {

/// Allocations counted since the last arm().
inline std::atomic<long> allocations{0};
inline std::atomic<long> failAt{0};       ///< the allocation that fails, counted from arm(); 0 for none
inline std::atomic<bool> onwards{false};  ///< every allocation after that one fails too
inline std::atomic<int> failingTries{0};  ///< how many tries of a failing allocation fail

/// From now on allocation `at` (1 is the next one; 0 for none) fails `tries` times, asking the new
/// handler in between; with `fromThenOn`, so does every later allocation.
inline void arm(long at, int tries = 1, bool fromThenOn = false) {
    allocations = 0;
    failAt = at;
    failingTries = tries;
    onwards = fromThenOn;
}

}  // namespace FailingAllocator

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    using namespace FailingAllocator;
    const long number = ++allocations;
    const long first = failAt;
    const bool fail = first != 0 && (number == first || (onwards && number > first));
    for (int tries = 0;; ++tries) {
        void* memory = fail && tries < failingTries ? nullptr : std::malloc(size ? size : 1);
        if (memory) return memory;
        const std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
// The library's temporary buffers (std::stable_sort) come from the non-throwing forms and go back
// through the plain delete: they must take the same memory.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}

#pragma GCC diagnostic pop
