#include "arrays/ArraySystem.h"

#include "foundation/GroupMemoryGuard.h"
#include "foundation/Log.h"
#include "foundation/MemoryInfo.h"
#include "foundation/MemoryLimit.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ios>

namespace Oskavi {
namespace Core {
namespace Array {

log4cpp::Category& ArraySystem::sLog = Oskavi::GetLogCategory("Oskavi.Core.Array.ArraySystem");

namespace {

// Large blocks (distance matrices, descriptor sets, big images) are first
// touched by the code that fills them. On 4 KiB pages that costs one page fault
// per 4 KiB, which for a fresh 64 MB product took most of its time; asking for
// transparent huge pages cuts the faults 512-fold. The block is still zeroed by
// the kernel, so its contents are unchanged. Only whole huge pages inside the
// block are advised; a refusal is harmless.
void AdviseHugePages(void* block, std::uint64_t bytes)
{
    constexpr std::uint64_t kHugePage = 2u << 20;
    if (bytes < 4 * kHugePage)
        return;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + bytes) & ~(kHugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

std::uint64_t PhysicalMemoryBytes()
{
    static const std::uint64_t sBytes = [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        std::uint64_t bytes = 0;
        if (pages <= 0 || pageSize <= 0 ||
            __builtin_mul_overflow(static_cast<std::uint64_t>(pages),
                                   static_cast<std::uint64_t>(pageSize), &bytes))
            return static_cast<std::uint64_t>(PTRDIFF_MAX);
        return bytes;
    }();
    return sBytes;
}

// The address as the messages print it: hexadecimal digits after "0x".
std::uintptr_t AddressOf(const void* block)
{
    return reinterpret_cast<std::uintptr_t>(block);
}

} // namespace

std::uint64_t ArraySystem::CeilingBytes()
{
    static const std::uint64_t sBytes =
        std::min(PhysicalMemoryBytes(), Process::MemoryLimit::ProcessRoomBytes());
    return sBytes;
}

std::uint64_t ArraySystem::AvailableMemoryBytes()
{
    std::uint64_t bytes = PhysicalMemoryBytes();
    if (FILE* meminfo = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        unsigned long long kiB = 0;
        while (std::fgets(line, sizeof(line), meminfo)) {
            if (std::sscanf(line, "MemAvailable: %llu kB", &kiB) == 1) {
                if (kiB < bytes / 1024)
                    bytes = kiB * 1024;
                break;
            }
        }
        std::fclose(meminfo);
    }
    return bytes;
}

ArraySystem::ArraySystem()
{
    // Every image plane, filter result and matrix of the run comes from here,
    // most of them a few MB large and freed again within one image. By default
    // glibc hands such blocks back to the kernel at once and maps fresh pages
    // for the next one, and faulting in fresh pages costs far more than zeroing
    // memory the process already holds (dense SIFT of a 1-megapixel image ran
    // about four times slower). Keeping freed memory in the heap for reuse
    // changes no value: calloc still zeroes every block it hands out. 32 MB is
    // the largest threshold glibc accepts; larger blocks get huge pages instead.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    // The limits are read now, before the first block: what the process
    // holds at its start is what they count beside the blocks.
    CeilingBytes();
}

ArraySystem& ArraySystem::Instance()
{
    static ArraySystem sInstance;
    return sInstance;
}

bool ArraySystem::FitsInMemory(std::uint64_t count, std::uint64_t elementSize)
{
    std::uint64_t bytes = 0;
    if (__builtin_mul_overflow(count, elementSize, &bytes))
        return false;
    return bytes <= static_cast<std::uint64_t>(PTRDIFF_MAX) && bytes <= CeilingBytes();
}

const ArraySystem::SysInf* ArraySystem::FindBlock(const void* block) const
{
    auto it = mRegistry.find(const_cast<void*>(block));
    return it == mRegistry.end() ? nullptr : &it->second;
}

bool ArraySystem::FitsBesideBlocksInUse(std::uint64_t count, std::uint64_t elementSize) const
{
    if (!FitsInMemory(count, elementSize))
        return false;
    const std::uint64_t ceiling = CeilingBytes();
    return mBytesInUse <= ceiling && count * elementSize <= ceiling - mBytesInUse;
}

bool ArraySystem::Admits(std::uint64_t count, std::uint64_t elementSize)
{
    if (!FitsBesideBlocksInUse(count, elementSize))
        return false;
    Process::GroupMemoryGuard& group = Process::GroupMemoryGuard::ThisProcess();
    const std::uint64_t bytes = count * elementSize;
    if (group.Admits(bytes))
        return true;
    // Freed blocks stay in the heap for reuse (see the constructor), and the
    // group counts them as held although the next blocks would take them
    // again: near the limit they are handed back to the system, so that what
    // the group holds is what is in use, and the block is weighed once more.
    malloc_trim(0);
    return group.AdmitsAfresh(bytes, Process::GroupMemoryGuard::MonotonicNow());
}

void* ArraySystem::DoAllocate(std::uint64_t count, std::uint64_t elementSize)
{
    const std::uint64_t oldBytes = mBytesInUse;
    ++mAllocationCount;
    // A product beyond 64 bits is reported as its wrapped value, like any
    // other unsigned count; it is never tried.
    const std::uint64_t bytes = count * elementSize;

    // With overcommit a block the machine cannot hold is still handed out,
    // and the kernel ends the process when its pages are touched; the same
    // happens under a control group's limit. So a block beyond the ceiling
    // less the blocks in use, or beyond what the group's limit leaves beside
    // what the group holds, counts as exhausted memory without being tried,
    // and the image that needs it fails instead.
    // Only blocks handed out are counted: a refused one would otherwise stay
    // in the books and refuse every later image. An empty block still gets an
    // address of its own.
    void* block =
        Admits(count, elementSize) ? std::calloc(count == 0 ? 1 : count, elementSize) : nullptr;
    if (block)
        mBytesInUse += bytes;
    else
        ReportRefusal(count, elementSize);

    LOG_DEBUG(sLog, "Alloc (0x" << std::hex << AddressOf(block) << std::dec << ") " << count
                                << " times " << elementSize << ", usage from " << oldBytes
                                << " to " << mBytesInUse);
    if (block) {
        AdviseHugePages(block, bytes);
        Register(block, count, elementSize);
    }
    return block;
}

void ArraySystem::ReportRefusal(std::uint64_t count, std::uint64_t elementSize)
{
    ++mRefusalCount;
    LOG_ERROR(sLog, "Couldn't allocate " << count << " x " << elementSize << " ("
                                         << Process::MemoryInfo::Bytes2String(
                                                static_cast<long long>(count * elementSize))
                                         << ")");
    Process::MemoryInfo::PrintUsage("At out of memory");
}

bool ArraySystem::ReserveScratch(std::uint64_t count, std::uint64_t elementSize)
{
    if (!Admits(count, elementSize)) {
        ReportRefusal(count, elementSize);
        return false;
    }
    const std::uint64_t oldBytes = mBytesInUse;
    mBytesInUse += count * elementSize;
    LOG_DEBUG(sLog, "Scratch " << count << " times " << elementSize << ", usage from " << oldBytes
                               << " to " << mBytesInUse);
    return true;
}

void ArraySystem::ReleaseScratch(std::uint64_t count, std::uint64_t elementSize)
{
    const std::uint64_t oldBytes = mBytesInUse;
    mBytesInUse -= count * elementSize;
    LOG_DEBUG(sLog, "Scratch released " << count << " times " << elementSize << ", usage from "
                                        << oldBytes << " to " << mBytesInUse);
}

void ArraySystem::ScratchRefusedBySystem(std::uint64_t count, std::uint64_t elementSize)
{
    ReleaseScratch(count, elementSize);
    ReportRefusal(count, elementSize);
}

void ArraySystem::DoDeallocate(void* block, std::uint64_t count, std::uint64_t elementSize)
{
    ++mReleaseCount;
    const std::uint64_t oldBytes = mBytesInUse;
    mBytesInUse -= count * elementSize;
    mRegistry.erase(block);
    LOG_DEBUG(sLog, "Dealloc (0x" << std::hex << AddressOf(block) << std::dec << ") " << count
                                  << " times " << elementSize << ", usage from " << oldBytes
                                  << " to " << mBytesInUse);
    std::free(block);
}

void ArraySystem::DoExternal(std::uint64_t count, void* block, std::uint64_t elementSize)
{
    const std::uint64_t oldBytes = mBytesInUse;
    ++mAllocationCount;
    mBytesInUse += count * elementSize;
    LOG_DEBUG(sLog, "External (0x" << std::hex << AddressOf(block) << std::dec << ") " << count
                                   << " times " << elementSize << ", usage from " << oldBytes
                                   << " to " << mBytesInUse);
    Register(block, count, elementSize);
}

void ArraySystem::Register(void* block, std::uint64_t count, std::uint64_t elementSize)
{
    mRegistry[block] = SysInf{count, elementSize, mAllocationCount - 1};
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
