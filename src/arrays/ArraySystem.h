#pragma once

// The process-wide allocator of array blocks. Every block an array owns is
// obtained and released here, so the bytes in use and the live blocks are known
// at any moment; each allocation and release is logged at DEBUG. A block is
// handed out only while the blocks in use and it together fit under the
// ceiling: the machine's physical memory, or less where the process is held
// to less (its control group's memory limit, its address-space or data
// limit; see MemoryLimit), read once when the allocator is first used. Under
// a control group's limit it must also fit beside what the whole group holds
// at the time, the memory of the other processes in the group included
// (see GroupMemoryGuard).
//
// Blocks are zero-filled (calloc-style: fresh pages come zeroed at no cost), so
// no uninitialised value can reach an output file and runs are reproducible.
// A block handed to an owning array through External must come from
// std::malloc or std::calloc, since Deallocate releases it with std::free.
//
// The registry takes no lock: arrays are created and destroyed on one thread.

#include <log4cpp/Category.hh>

#include <cstdint>
#include <map>
#include <type_traits>

namespace Oskavi {
namespace Core {
namespace Array {

class ArraySystem
{
public:
    struct SysInf
    {
        std::uint64_t mCount;
        std::uint64_t mElementSize;
        std::int32_t mAllocationIndex;
    };

    static ArraySystem& Instance();

    // A new zero-filled block of count elements, or null when memory is
    // exhausted (after the ERROR message and the memory report): when the
    // block does not fit under the ceiling beside the blocks in use, or the
    // system refuses it. Only blocks handed out are counted.
    template <class T>
    T* Allocate(std::uint64_t count)
    {
        static_assert(std::is_trivial<T>::value, "array elements are plain values");
        return static_cast<T*>(DoAllocate(count, sizeof(T)));
    }

    // Releases a block obtained from Allocate or announced with External;
    // count is the one it was obtained under.
    template <class T>
    void Deallocate(T* block, std::uint64_t count)
    {
        DoDeallocate(block, count, sizeof(T));
    }

    // Counts and registers a block obtained elsewhere that an array now owns.
    template <class T>
    void External(std::uint64_t count, T* block)
    {
        DoExternal(count, block, sizeof(T));
    }

    // Counts count elements of elementSize bytes of working memory held
    // outside the blocks (see ScratchAllocator) in the bytes in use, when
    // they fit under the ceiling beside the blocks in use. Otherwise false,
    // after the same ERROR message and memory report as a refused block, and
    // counted as a refusal.
    bool ReserveScratch(std::uint64_t count, std::uint64_t elementSize);
    // Counts out what ReserveScratch counted in.
    void ReleaseScratch(std::uint64_t count, std::uint64_t elementSize);
    // For working memory that ReserveScratch counted in and the system then
    // refused: counts it out and reports it as the guard reports a refusal
    // (the same ERROR message and memory report, counted as a refusal), so
    // that every holder of working memory fails alike.
    void ScratchRefusedBySystem(std::uint64_t count, std::uint64_t elementSize);
    // The ERROR message and memory report of memory not had, counted as a
    // refusal: for memory that was never counted in and that the system or
    // a size check refuses (the bytes of an image file, a decoded image too
    // large for memory), so that the image fails for want of memory and not
    // for its file.
    void ReportRefusal(std::uint64_t count, std::uint64_t elementSize);
    // A refusal counted without a message of its own: for memory that is
    // never asked for because no block could serve it (an image file longer
    // than a decoder takes), whose limit the caller has named, so that the
    // image still fails as one that memory cannot hold.
    void CountRefusal() { ++mRefusalCount; }

    // Readings for tests and memory reports; the system itself only logs.
    std::uint64_t BytesInUse() const { return mBytesInUse; }
    std::int32_t AllocationCount() const { return mAllocationCount; }
    std::int32_t ReleaseCount() const { return mReleaseCount; }
    // Blocks and scratch memory asked for and not had: a result that needed
    // them is incomplete.
    std::int32_t RefusalCount() const { return mRefusalCount; }
    // The registry entry of a block, or null when it has none.
    const SysInf* FindBlock(const void* block) const;

    // Whether an array of count elements of elementSize bytes can be held by
    // this process at all (the product fits in memory addresses and does not
    // exceed the ceiling). Readers test sizes that come from files with it
    // before they create an array.
    static bool FitsInMemory(std::uint64_t count, std::uint64_t elementSize);

    // The memory this process could still obtain now: the system's available
    // memory, or the physical memory where that cannot be read. The blocks
    // themselves are held to the ceiling when they are asked for.
    static std::uint64_t AvailableMemoryBytes();

    // The most that the blocks in use may take together: the smaller of the
    // physical memory and MemoryLimit::ProcessRoomBytes().
    static std::uint64_t CeilingBytes();

private:
    ArraySystem();
    ArraySystem(const ArraySystem&) = delete;
    ArraySystem& operator=(const ArraySystem&) = delete;

    void* DoAllocate(std::uint64_t count, std::uint64_t elementSize);
    void DoDeallocate(void* block, std::uint64_t count, std::uint64_t elementSize);
    void DoExternal(std::uint64_t count, void* block, std::uint64_t elementSize);
    void Register(void* block, std::uint64_t count, std::uint64_t elementSize);
    // Whether a block of count elements fits under the ceiling beside the
    // blocks in use.
    bool FitsBesideBlocksInUse(std::uint64_t count, std::uint64_t elementSize) const;
    // Whether a block of count elements may be had: it fits beside the
    // blocks in use and under the control groups' limits beside what the
    // groups hold.
    bool Admits(std::uint64_t count, std::uint64_t elementSize);

    static log4cpp::Category& sLog;

    std::uint64_t mBytesInUse = 0;
    std::int32_t mAllocationCount = 0;
    std::int32_t mReleaseCount = 0;
    std::int32_t mRefusalCount = 0;
    std::map<void*, SysInf> mRegistry;
};

} // namespace Array
} // namespace Core
} // namespace Oskavi
