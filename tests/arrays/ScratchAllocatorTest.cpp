#include "arrays/ScratchAllocator.h"

#include "support/LogCapture.h"
#include "support/MemoryRoom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

namespace {

using namespace Oskavi::Core::Array;
using LumivexTest::LogCapture;

TEST(ScratchAllocator, BuffersAreCountedWhileTheyLive)
{
    ArraySystem& system = ArraySystem::Instance();
    const std::uint64_t before = system.BytesInUse();
    {
        ScratchVector<double> sums(1000, 1.5);
        EXPECT_EQ(system.BytesInUse(), before + 8000);
        ScratchVector<double> moved = std::move(sums);
        EXPECT_EQ(system.BytesInUse(), before + 8000) << "a move takes the buffer along";
        moved.resize(3000);
        EXPECT_EQ(system.BytesInUse(), before + 24000);
        EXPECT_EQ(moved[999], 1.5);
        EXPECT_EQ(moved[1000], 0.0);
    }
    EXPECT_EQ(system.BytesInUse(), before);
}

TEST(ScratchAllocator, BufferBeyondTheGuardThrowsAfterTheAllocatorsMessage)
{
    ArraySystem& system = ArraySystem::Instance();
    const std::int32_t refusals = system.RefusalCount();
    LumivexTest::MemoryRoom room(64 << 10);
    const std::uint64_t announced = system.BytesInUse();
    ScratchVector<double> fits(8000); // 64,000 bytes
    LogCapture log;
    EXPECT_THROW(ScratchVector<double> refused(1000), std::bad_alloc);
    EXPECT_EQ(system.BytesInUse(), announced + 64000) << "the refused buffer is not counted";
    EXPECT_EQ(system.RefusalCount(), refusals + 1);
    EXPECT_EQ(log.Of("ERROR"), std::vector<std::string>{
                                   "Oskavi.Core.Array.ArraySystem: Couldn't allocate 1000 x 8 "
                                   "(7.832KB)"});
}

} // namespace
