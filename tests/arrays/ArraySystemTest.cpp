#include "arrays/ArraySystem.h"

#include "foundation/Log.h"

#include <gtest/gtest.h>

#include <log4cpp/PatternLayout.hh>
#include <log4cpp/StringQueueAppender.hh>

#include <cstdint>
#include <cstdlib>
#include <sstream>

namespace {

using Oskavi::Core::Array::ArraySystem;

// Collects the allocator's messages for the life of the object.
class AllocatorLog
{
public:
    AllocatorLog() : mCategory(Oskavi::GetLogCategory("Oskavi.Core.Array.ArraySystem"))
    {
        mQueue = new log4cpp::StringQueueAppender("allocator-test");
        auto* layout = new log4cpp::PatternLayout();
        layout->setConversionPattern("%p %m");
        mQueue->setLayout(layout);
        mOldPriority = mCategory.getPriority();
        mCategory.addAppender(mQueue);
        mCategory.setPriority(log4cpp::Priority::DEBUG);
    }
    ~AllocatorLog()
    {
        mCategory.removeAppender(mQueue);
        mCategory.setPriority(mOldPriority);
    }
    std::queue<std::string>& Lines() { return mQueue->getQueue(); }

private:
    log4cpp::Category& mCategory;
    log4cpp::StringQueueAppender* mQueue;
    log4cpp::Priority::Value mOldPriority;
};

std::string Hex(const void* p)
{
    std::ostringstream os;
    os << std::hex << reinterpret_cast<std::uintptr_t>(p);
    return os.str();
}

TEST(ArraySystem, AllocateAndDeallocateKeepTheBooks)
{
    ArraySystem& system = ArraySystem::Instance();
    const std::uint64_t before = system.BytesInUse();
    const std::int32_t allocations = system.AllocationCount();
    const std::int32_t releases = system.ReleaseCount();
    AllocatorLog log;

    double* block = system.Allocate<double>(100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(system.BytesInUse(), before + 800);
    EXPECT_EQ(system.AllocationCount(), allocations + 1);
    const ArraySystem::SysInf* info = system.FindBlock(block);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mCount, 100u);
    EXPECT_EQ(info->mElementSize, 8u);
    EXPECT_EQ(info->mAllocationIndex, allocations);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(block[i], 0.0) << "blocks are zero-filled";

    system.Deallocate(block, 100);
    EXPECT_EQ(system.BytesInUse(), before);
    EXPECT_EQ(system.ReleaseCount(), releases + 1);
    EXPECT_EQ(system.FindBlock(block), nullptr);

    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines().front(), "DEBUG Alloc (0x" + Hex(block) + ") 100 times 8, usage from " +
                                       std::to_string(before) + " to " +
                                       std::to_string(before + 800));
    log.Lines().pop();
    EXPECT_EQ(log.Lines().front(), "DEBUG Dealloc (0x" + Hex(block) +
                                       ") 100 times 8, usage from " +
                                       std::to_string(before + 800) + " to " +
                                       std::to_string(before));
}

TEST(ArraySystem, ExternalBlocksAreCountedAndReleased)
{
    ArraySystem& system = ArraySystem::Instance();
    const std::uint64_t before = system.BytesInUse();
    AllocatorLog log;
    auto* block = static_cast<int*>(std::malloc(10 * sizeof(int)));
    system.External(10, block);
    EXPECT_EQ(system.BytesInUse(), before + 40);
    ASSERT_NE(system.FindBlock(block), nullptr);
    EXPECT_EQ(log.Lines().front(), "DEBUG External (0x" + Hex(block) + ") 10 times 4, usage from " +
                                       std::to_string(before) + " to " +
                                       std::to_string(before + 40));
    system.Deallocate(block, 10);
    EXPECT_EQ(system.BytesInUse(), before);
    EXPECT_EQ(system.FindBlock(block), nullptr);
}

TEST(ArraySystem, EmptyBlockHasAnAddressOfItsOwn)
{
    ArraySystem& system = ArraySystem::Instance();
    const std::uint64_t before = system.BytesInUse();
    unsigned char* a = system.Allocate<unsigned char>(0);
    unsigned char* b = system.Allocate<unsigned char>(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_NE(system.FindBlock(a), nullptr);
    EXPECT_EQ(system.BytesInUse(), before);
    system.Deallocate(a, 0);
    system.Deallocate(b, 0);
    EXPECT_EQ(system.FindBlock(a), nullptr);
}

TEST(ArraySystem, DeallocateOfAnUnknownAddressOnlyCounts)
{
    ArraySystem& system = ArraySystem::Instance();
    const std::int32_t releases = system.ReleaseCount();
    auto* block = static_cast<double*>(std::malloc(sizeof(double)));
    const std::uint64_t before = system.BytesInUse();
    system.Deallocate(block, 0);
    EXPECT_EQ(system.ReleaseCount(), releases + 1);
    EXPECT_EQ(system.BytesInUse(), before);
}

TEST(ArraySystem, RequestLargerThanTheMachineIsRefused)
{
    ArraySystem& system = ArraySystem::Instance();
    EXPECT_FALSE(ArraySystem::FitsInMemory(UINT64_MAX / 2, 8)); // product overflows
    EXPECT_FALSE(ArraySystem::FitsInMemory(std::uint64_t(1) << 60, 1));
    EXPECT_TRUE(ArraySystem::FitsInMemory(1000, 8));

    AllocatorLog log;
    const std::int32_t allocations = system.AllocationCount();
    double* block = system.Allocate<double>(std::uint64_t(1) << 60);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(system.AllocationCount(), allocations + 1);
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines().front().rfind("ERROR Couldn't allocate 1152921504606846976 x 8 (", 0),
              0u)
        << log.Lines().front();
}

} // namespace
