#pragma once

// Memory for the large arrays of a whole book's rows (hundreds of thousands of rows).
//
// Touching fresh memory costs a page fault per 4 KiB page, and on some machines those
// faults took more time than the work done in the memory. An array of a few hundred
// kilobytes or more is therefore mapped on its own, on a huge page's boundary and offered
// to the system for huge pages (one fault per 2 MiB where the system has them); smaller
// ones come from the heap as usual.
#include <cstddef>
#include <vector>

namespace LargeMemory {

// Room for bytes, aligned for any type; never null (throws std::bad_alloc).
void *take(std::size_t bytes);
// Gives back what take returned for the same number of bytes.
void give(void *memory, std::size_t bytes) noexcept;

} // namespace LargeMemory

template<typename T>
struct LargeAllocator
{
    using value_type = T;

    LargeAllocator() = default;
    template<typename U>
    LargeAllocator(const LargeAllocator<U> &) noexcept
    {
    }

    T *allocate(std::size_t n) { return static_cast<T *>(LargeMemory::take(n * sizeof(T))); }
    void deallocate(T *p, std::size_t n) noexcept { LargeMemory::give(p, n * sizeof(T)); }

    template<typename U>
    bool operator==(const LargeAllocator<U> &) const noexcept
    {
        return true;
    }
};

template<typename T>
using LargeVector = std::vector<T, LargeAllocator<T>>;
