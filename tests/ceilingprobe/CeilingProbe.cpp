// Started by the allocator's test under a resource limit, so that the
// allocator reads its limits in a process of its own: prints, one
// "probe name value" line each, the ceiling the allocator took, whether a
// block of the ceiling and of one byte more can be held at all, and whether
// a block one byte beyond what is left beside the blocks in use was handed
// out and counted as a refusal. The test judges the figures.

#include "arrays/ArraySystem.h"

#include <cstdint>
#include <cstdio>

int main()
{
    using Oskavi::Core::Array::ArraySystem;
    ArraySystem& system = ArraySystem::Instance();
    const std::uint64_t ceiling = ArraySystem::CeilingBytes();
    const bool fitsCeiling = ArraySystem::FitsInMemory(ceiling, 1);
    const bool fitsBeyond = ArraySystem::FitsInMemory(ceiling + 1, 1);
    const std::int32_t refusals = system.RefusalCount();
    const std::uint64_t count = ceiling - system.BytesInUse() + 1;
    unsigned char* block = system.Allocate<unsigned char>(count);
    const bool handedOut = block != nullptr;
    if (block)
        system.Deallocate(block, count);
    std::printf("probe ceiling %llu\nprobe fitsCeiling %d\nprobe fitsBeyond %d\n"
                "probe handedOut %d\nprobe refusals %d\n",
                static_cast<unsigned long long>(ceiling), fitsCeiling ? 1 : 0, fitsBeyond ? 1 : 0,
                handedOut ? 1 : 0, static_cast<int>(system.RefusalCount() - refusals));
    return 0;
}
