/*
 * Tests ArraySystem, the process-wide allocator that hands out zero-filled blocks, registers them
 * by address and keeps running figures of bytes in use, allocations, releases and refusals. The
 * tests share the one instance, so each reads the figures first and checks only their changes. A
 * request is refused untried when, beside the bytes already in use, it exceeds what the machine,
 * the process data limit or a shared memory group leaves; SharedGroup installs such a group from a
 * stat file. Log lines are captured and compared word for word.
 */
#include "arrays/ArraySystem.h"

#include "foundation/GroupMemoryGuard.h"
#include "foundation/MemoryInfo.h"
#include "foundation/MemoryLimit.h"
#include "support/LogCapture.h"
#include "support/Sanitizer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include <sstream>

namespace {

using LumivexTest::LogCapture;
using Oskavi::Core::Array::ArraySystem;
using Oskavi::Process::GroupMemoryGuard;
using Oskavi::Process::MemoryLimit;

// Prefix of ArraySystem's messages in captured log lines: the logger name and a colon.
const std::string kAllocator = "Oskavi.Core.Array.ArraySystem: ";

// Hex digits of the address without 0x, which the log lines put in front themselves.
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
    LogCapture log;

    double* block = system.Allocate<double>(100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(system.BytesInUse(), before + 800);
    EXPECT_EQ(system.AllocationCount(), allocations + 1);
    // The block's record: count and element size as requested, and an allocation index equal to
    // the allocation count before this call, so indices start at 0.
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

    // Exactly these two debug lines must appear, each naming the address, count, element size and
    // the bytes in use before and after.
    const std::vector<std::string> want = {
        kAllocator + "Alloc (0x" + Hex(block) + ") 100 times 8, usage from " +
            std::to_string(before) + " to " + std::to_string(before + 800),
        kAllocator + "Dealloc (0x" + Hex(block) + ") 100 times 8, usage from " +
            std::to_string(before + 800) + " to " + std::to_string(before)};
    EXPECT_EQ(log.Of("DEBUG"), want);
}

TEST(ArraySystem, ExternalBlocksAreCountedAndReleased)
{
    ArraySystem& system = ArraySystem::Instance();
    const std::uint64_t before = system.BytesInUse();
    LogCapture log;
    auto* block = static_cast<int*>(std::malloc(10 * sizeof(int)));
    // External registers a block allocated elsewhere: 10 ints add 40 bytes, and Deallocate later
    // takes them off as for an allocated block.
    system.External(10, block);
    EXPECT_EQ(system.BytesInUse(), before + 40);
    ASSERT_NE(system.FindBlock(block), nullptr);
    EXPECT_TRUE(log.Has("DEBUG", "Oskavi.Core.Array.ArraySystem",
                        "External (0x" + Hex(block) + ") 10 times 4, usage from " +
                            std::to_string(before) + " to " + std::to_string(before + 40)));
    system.Deallocate(block, 10);
    EXPECT_EQ(system.BytesInUse(), before);
    EXPECT_EQ(system.FindBlock(block), nullptr);
}

TEST(ArraySystem, EmptyBlockHasAnAddressOfItsOwn)
{
    ArraySystem& system = ArraySystem::Instance();
    const std::uint64_t before = system.BytesInUse();
    // Zero-length requests still return distinct non-null addresses that are registered, while
    // adding no bytes.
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
    // An address never registered changes only the release count.
    system.Deallocate(block, 0);
    EXPECT_EQ(system.ReleaseCount(), releases + 1);
    EXPECT_EQ(system.BytesInUse(), before);
}

TEST(ArraySystem, RequestLargerThanTheMachineIsRefused)
{
    ArraySystem& system = ArraySystem::Instance();
    // UINT64_MAX/2 times 8 overflows 64 bits, and 2^60 bytes is 1 EiB.
    EXPECT_FALSE(ArraySystem::FitsInMemory(UINT64_MAX / 2, 8)); // product overflows
    EXPECT_FALSE(ArraySystem::FitsInMemory(std::uint64_t(1) << 60, 1));
    EXPECT_TRUE(ArraySystem::FitsInMemory(1000, 8));

    LogCapture log;
    const std::int32_t allocations = system.AllocationCount();
    const std::uint64_t before = system.BytesInUse();
    // 2^50 doubles are 2^53 bytes, 8.0PB in the log's units; the allocation counter advances
    // though no block is had.
    double* block = system.Allocate<double>(std::uint64_t(1) << 50);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(system.AllocationCount(), allocations + 1);
    EXPECT_EQ(system.BytesInUse(), before) << "a refused block is not counted";
    const std::vector<std::string> errors = log.Of("ERROR");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], kAllocator + "Couldn't allocate 1125899906842624 x 8 (8.0PB)");
    bool reported = false;
    for (const std::string& line : log.Of("INFO"))
        reported = reported || line.rfind("Oskavi.Process.MemoryInfo: At out of memory, usage = ", 0) == 0;
    EXPECT_TRUE(reported) << "the memory report follows";
}

TEST(ArraySystem, BlockBeyondTheMemoryLeftBesideTheBlocksInUseIsRefusedUntried)
{
    ArraySystem& system = ArraySystem::Instance();
    // Physical memory in bytes, from the page count and the page size.
    const std::uint64_t physical =
        static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
    const std::uint64_t held = 1 << 20;
    // Holding 1 MiB makes the bytes in use nonzero, so the request below fits the machine alone
    // but not beside them.
    unsigned char* block = system.Allocate<unsigned char>(held);
    ASSERT_NE(block, nullptr);
    const std::uint64_t inUse = system.BytesInUse();
    ASSERT_GE(inUse, held);
    ASSERT_LT(inUse, physical);

    // Alone the request would fit the machine; beside the blocks in use it
    // does not, so it is refused without being tried and is not counted.
    const std::uint64_t count = physical - inUse + 1;
    LogCapture log;
    unsigned char* refused = system.Allocate<unsigned char>(count);
    EXPECT_EQ(refused, nullptr);
    // Should the request go through anyway, it is released so the figures checked below stay
    // right.
    if (refused)
        system.Deallocate(refused, count);
    EXPECT_EQ(system.BytesInUse(), inUse);
    EXPECT_EQ(log.Of("ERROR"),
              std::vector<std::string>{kAllocator + "Couldn't allocate " + std::to_string(count) +
                                       " x 1 (" +
                                       Oskavi::Process::MemoryInfo::Bytes2String(
                                           static_cast<long long>(count)) +
                                       ")"});

    // Releasing the held block takes exactly its 1 MiB off.
    system.Deallocate(block, held);
    EXPECT_EQ(system.BytesInUse(), inUse - held);
}

TEST(ArraySystem, ScratchIsCountedWithTheBlocks)
{
    ArraySystem& system = ArraySystem::Instance();
    const std::uint64_t before = system.BytesInUse();
    const std::int32_t allocations = system.AllocationCount();
    const std::int32_t refusals = system.RefusalCount();
    LogCapture log;
    // 1000 elements of 8 bytes add 8000 bytes but register no block and count no allocation.
    ASSERT_TRUE(system.ReserveScratch(1000, 8));
    EXPECT_EQ(system.BytesInUse(), before + 8000);
    system.ReleaseScratch(1000, 8);
    EXPECT_EQ(system.BytesInUse(), before);
    EXPECT_EQ(system.AllocationCount(), allocations) << "scratch is not a block";
    EXPECT_EQ(log.Of("DEBUG"),
              (std::vector<std::string>{
                  kAllocator + "Scratch 1000 times 8, usage from " + std::to_string(before) +
                      " to " + std::to_string(before + 8000),
                  kAllocator + "Scratch released 1000 times 8, usage from " +
                      std::to_string(before + 8000) + " to " + std::to_string(before)}));

    // Beyond the ceiling beside the blocks in use: refused as a block is.
    log.Clear();
    // One byte past what the ceiling leaves beside the bytes in use; with a ceiling of 1000 bytes
    // and 300 in use this would be 701.
    const std::uint64_t count = ArraySystem::CeilingBytes() - system.BytesInUse() + 1;
    EXPECT_FALSE(system.ReserveScratch(count, 1));
    EXPECT_EQ(system.BytesInUse(), before);
    EXPECT_EQ(system.RefusalCount(), refusals + 1);
    EXPECT_EQ(log.Of("ERROR"),
              std::vector<std::string>{kAllocator + "Couldn't allocate " + std::to_string(count) +
                                       " x 1 (" +
                                       Oskavi::Process::MemoryInfo::Bytes2String(
                                           static_cast<long long>(count)) +
                                       ")"});
}

// A group of 1 GiB whose other processes hold a given anonymous memory
// beside a page cache at the limit, put in place of this process's own
// groups for the life of the object.
class SharedGroup
{
public:
    // The guard in force is moved into mSaved before one built from the single group replaces it,
    // and the destructor moves it back, so each object undoes only its own change.
    explicit SharedGroup(std::uint64_t anonBytes)
        : mSaved(std::move(GroupMemoryGuard::ThisProcess()))
    {
        MemoryLimit::LimitedGroup group;
        group.mStatFile = mDir.File("memory.stat");
        group.mLimit = std::uint64_t(1) << 30;
        group.mUnified = true;
        LumivexTest::WriteWholeFile(group.mStatFile, "anon " + std::to_string(anonBytes) +
                                                         "\nfile 1073741824\n");
        GroupMemoryGuard::ThisProcess() = GroupMemoryGuard({group});
    }
    ~SharedGroup() { GroupMemoryGuard::ThisProcess() = std::move(mSaved); }
    // Copying is deleted so that only one object moves the saved guard back.
    SharedGroup(const SharedGroup&) = delete;
    SharedGroup& operator=(const SharedGroup&) = delete;

private:
    // Holds the stat file the installed group names; mDir and mSaved are destroyed only after the
    // destructor body has restored the old guard.
    LumivexTest::TempDir mDir;
    GroupMemoryGuard mSaved;
};

// Under a shared group's limit, a block or scratch memory is had only while
// it fits beside what the whole group holds, less the margin of the limit
// (96 MiB of 1 GiB); the page cache is not counted.
TEST(ArraySystem, BlocksFitBesideWhatTheSharedGroupHolds)
{
    ArraySystem& system = ArraySystem::Instance();
    const std::uint64_t kMiB = 1 << 20;
    struct Case
    {
        const char* name;
        std::uint64_t othersHold;
        bool scratch; // ReserveScratch instead of Allocate
        std::uint64_t count;
        bool had;
    };
    // With others at 50 MiB, 1024 - 50 - 96 = 878 MiB remain and 64 MiB fits; at 1000 MiB the room
    // is 1024 - 1000 - 96 = -72 MiB, so even 1 byte is refused.
    const Case cases[] = {
        {"page cache at the limit", 50 * kMiB, false, 64 * kMiB, true},
        {"page cache at the limit, scratch", 50 * kMiB, true, 64 * kMiB, true},
        // 1024 - 900 - 96 MiB leave 28 MiB.
        {"others hold most of it", 900 * kMiB, false, 64 * kMiB, false},
        {"others hold most of it, scratch", 900 * kMiB, true, 64 * kMiB, false},
        {"a block that fits beside the others", 900 * kMiB, false, 28 * kMiB, true},
        {"one byte more", 900 * kMiB, false, 28 * kMiB + 1, false},
        {"others hold all of it", 1000 * kMiB, false, 1, false},
    };
    for (const Case& c : cases) {
        // A new group per case, restored at the end of the iteration, so no case sees another's
        // stat file.
        const SharedGroup group(c.othersHold);
        const std::uint64_t before = system.BytesInUse();
        const std::int32_t refusals = system.RefusalCount();
        LogCapture log;
        bool had = false;
        if (c.scratch) {
            had = system.ReserveScratch(c.count, 1);
            if (had)
                system.ReleaseScratch(c.count, 1);
        } else {
            unsigned char* block = system.Allocate<unsigned char>(c.count);
            had = block != nullptr;
            if (block)
                system.Deallocate(block, c.count);
        }
        EXPECT_EQ(had, c.had) << c.name;
        EXPECT_EQ(system.BytesInUse(), before) << c.name;
        // Each refusal adds one to the refusal count and logs one error; a granted request logs
        // none.
        EXPECT_EQ(system.RefusalCount(), refusals + (c.had ? 0 : 1)) << c.name;
        const std::vector<std::string> refused = {
            kAllocator + "Couldn't allocate " + std::to_string(c.count) + " x 1 (" +
            Oskavi::Process::MemoryInfo::Bytes2String(static_cast<long long>(c.count)) + ")"};
        EXPECT_EQ(log.Of("ERROR"), c.had ? std::vector<std::string>{} : refused) << c.name;
    }
}

// The allocator reads its limits once, when it is first used: the probe
// program reads them in a process of its own, started under a data limit.
TEST(ArraySystem, CeilingFollowsTheProcessDataLimit)
{
    if (LumivexTest::kUnderAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer's shadow memory counts as data: no limit fits it";
    if (!LumivexTest::PathExists("/usr/bin/prlimit"))
        GTEST_SKIP() << "needs prlimit (util-linux)";
    const std::uint64_t limit = std::uint64_t(1) << 30;
    LumivexTest::TempDir dir;
    // prlimit starts the probe with its data limit at 1 GiB, working in a temporary directory.
    const LumivexTest::ProcessResult result = LumivexTest::RunProcess(
        "/usr/bin/prlimit", {"--data=" + std::to_string(limit), LUMIVEX_CEILING_PROBE}, dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
    std::map<std::string, std::uint64_t> figures;
    std::istringstream lines(result.out);
    std::string word, name;
    std::uint64_t value = 0;
    // The probe prints each figure as the word probe followed by a name and a number; other words
    // are skipped.
    while (lines >> word)
        if (word == "probe" && lines >> name >> value)
            figures[name] = value;
    ASSERT_EQ(figures.size(), 5u) << result.out;
    // Below the limit by the margin (32 MiB and a sixteenth) at least, and
    // not by much more: the probe's own code and data are small.
    const std::uint64_t ceiling = figures["ceiling"];
    // For 1 GiB, limit/16 is 64 MiB, so the ceiling must lie between 1024 - 64 - 64 = 896 MiB and
    // 1024 - 32 - 64 = 928 MiB.
    EXPECT_LE(ceiling, limit - (32u << 20) - limit / 16);
    EXPECT_GE(ceiling, limit - (64u << 20) - limit / 16);
    EXPECT_EQ(figures["fitsCeiling"], 1u);
    EXPECT_EQ(figures["fitsBeyond"], 0u);
    // A block that the system would still grant is refused untried.
    EXPECT_EQ(figures["handedOut"], 0u);
    // Exactly one refusal is counted in the probe's process.
    EXPECT_EQ(figures["refusals"], 1u);
}

} // namespace
