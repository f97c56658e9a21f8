#include "platform/LargeMemory.h"

#include <iterator>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include <sys/mman.h>

namespace {

constexpr std::size_t kLarge = std::size_t(256) << 10;
constexpr std::size_t kStep = std::size_t(2) << 20;
constexpr std::align_val_t kAlign{16};

// Sizes are rounded up so that a mapping given back fits more of the takes after it.
std::size_t mappedSize(std::size_t bytes)
{
    return (bytes + kStep - 1) & ~(kStep - 1);
}

// Mappings given back are kept, up to kKept bytes in all, for the next take of the same
// size: their pages are in memory already, where a fresh mapping's pages cost a fault and
// zeroing again (the ordering of a large read frees and takes several arrays of a size).
constexpr std::size_t kKept = std::size_t(48) << 20;

struct Kept
{
    std::mutex mutex;
    std::vector<std::pair<void *, std::size_t>> mappings;
    std::size_t bytes = 0;
};

Kept &kept()
{
    static Kept k;
    return k;
}

} // namespace

namespace LargeMemory {

void *take(std::size_t bytes)
{
    if (bytes >= kLarge) {
        const std::size_t size = mappedSize(bytes);
        {
            Kept &k = kept();
            const std::lock_guard lock(k.mutex);
            for (auto it = k.mappings.rbegin(); it != k.mappings.rend(); ++it) {
                if (it->second == size) {
                    void *m = it->first;
                    k.bytes -= size;
                    k.mappings.erase(std::next(it).base());
                    return m;
                }
            }
        }
        void *m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m != MAP_FAILED)
            return m;
        throw std::bad_alloc();
    }
    return ::operator new(bytes, kAlign);
}

void give(void *memory, std::size_t bytes) noexcept
{
    if (!memory)
        return;
    if (bytes >= kLarge) {
        const std::size_t size = mappedSize(bytes);
        {
            Kept &k = kept();
            const std::lock_guard lock(k.mutex);
            if (k.bytes + size <= kKept) {
                try {
                    k.mappings.emplace_back(memory, size);
                    k.bytes += size;
                    return;
                } catch (...) {
                }
            }
        }
        munmap(memory, size);
    } else
        ::operator delete(memory, kAlign);
}

} // namespace LargeMemory
