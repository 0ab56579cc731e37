#pragma once

// ScratchAllocator: the standard allocator of the large working buffers that
// live beside the array blocks, such as the rows of sums of dense SIFT and
// the column stores of the Laplacian at chosen pixels. Their bytes are counted
// with the blocks in use (ArraySystem::ReserveScratch), so the memory guard
// sees them and refuses them as it refuses a block: after the allocator's
// ERROR message, allocate throws std::bad_alloc, and the image being
// described fails as when a block is refused. Memory the guard admits and
// the system then refuses gets the same message and is counted as a refusal
// as well.

#include "arrays/ArraySystem.h"

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Array {

template <class T>
class ScratchAllocator
{
public:
    typedef T value_type;

    ScratchAllocator() noexcept = default;
    template <class U>
    ScratchAllocator(const ScratchAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        ArraySystem& system = ArraySystem::Instance();
        if (!system.ReserveScratch(n, sizeof(T)))
            throw std::bad_alloc();
        try {
            return std::allocator<T>().allocate(n);
        } catch (...) {
            system.ScratchRefusedBySystem(n, sizeof(T));
            throw;
        }
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
        std::allocator<T>().deallocate(p, n);
        ArraySystem::Instance().ReleaseScratch(n, sizeof(T));
    }
};

template <class T, class U>
bool operator==(const ScratchAllocator<T>&, const ScratchAllocator<U>&) noexcept
{
    return true;
}

template <class T, class U>
bool operator!=(const ScratchAllocator<T>&, const ScratchAllocator<U>&) noexcept
{
    return false;
}

template <class T>
using ScratchVector = std::vector<T, ScratchAllocator<T>>;

} // namespace Array
} // namespace Core
} // namespace Oskavi
