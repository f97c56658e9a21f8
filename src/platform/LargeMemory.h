#pragma once

// Memory for the large arrays of a whole book's rows (hundreds of thousands of rows).
//
// An array of a few hundred kilobytes or more is mapped on its own, and a mapping given
// back is kept for the next take of its size, whose pages are then in memory already;
// smaller ones come from the heap as usual. The mappings are not offered for huge pages:
// on a virtual machine that hands free memory back to its host, a fresh huge page came
// back from the host at a cost of 5 ms, where the same memory in small pages cost a
// fifth of that (64 MiB touched a second after another process freed memory: 155-200 ms
// against 24-36 ms of processor time).
#include <cstddef>
#include <vector>

namespace LargeMemory {

// Room for bytes, aligned for any type; never null (throws std::bad_alloc).
void *take(std::size_t bytes);
// Gives back what take returned for the same number of bytes.
void give(void *memory, std::size_t bytes) noexcept;

} // namespace LargeMemory

template <typename T>
struct LargeAllocator
{
    using value_type = T;

    LargeAllocator() = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U> &) noexcept
    {}

    T *allocate(std::size_t n) { return static_cast<T *>(LargeMemory::take(n * sizeof(T))); }
    void deallocate(T *p, std::size_t n) noexcept { LargeMemory::give(p, n * sizeof(T)); }

    template <typename U>
    bool operator==(const LargeAllocator<U> &) const noexcept
    {
        return true;
    }
};

template <typename T>
using LargeVector = std::vector<T, LargeAllocator<T>>;
