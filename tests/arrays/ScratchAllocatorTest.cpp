/*
 * Tests that ArraySystem counts ScratchVector buffers in BytesInUse for exactly as long as they
 * live, across moves and resizes. A buffer refused by the allocator's guard, or by the system
 * under a tight address-space limit, throws std::bad_alloc. Before it does, one ERROR message is
 * logged and one refusal is counted, and no bytes stay counted for the buffer.
 */
#include "arrays/ScratchAllocator.h"

#include "support/AddressHeadroom.h"
#include "support/LogCapture.h"
#include "support/MemoryRoom.h"
#include "support/Sanitizer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Oskavi::Core::Array;
using LumivexTest::LogCapture;

TEST(ScratchAllocator, BuffersAreCountedWhileTheyLive)
{
    ArraySystem& system = ArraySystem::Instance();
    const std::uint64_t before = system.BytesInUse();
    {
        // 1000 doubles are 8000 bytes.
        ScratchVector<double> sums(1000, 1.5);
        EXPECT_EQ(system.BytesInUse(), before + 8000);
        ScratchVector<double> moved = std::move(sums);
        EXPECT_EQ(system.BytesInUse(), before + 8000) << "a move takes the buffer along";
        // After growing to 3000 doubles the count is 24000: only the new buffer is counted, not
        // the old and new together. The added elements are zero.
        moved.resize(3000);
        EXPECT_EQ(system.BytesInUse(), before + 24000);
        EXPECT_EQ(moved[999], 1.5);
        EXPECT_EQ(moved[1000], 0.0);
    }
    // Leaving the scope returns the count to its starting value, so no buffer leaks in the count.
    EXPECT_EQ(system.BytesInUse(), before);
}

TEST(ScratchAllocator, BufferBeyondTheGuardThrowsAfterTheAllocatorsMessage)
{
    ArraySystem& system = ArraySystem::Instance();
    const std::int32_t refusals = system.RefusalCount();
    // With 65536 bytes of room, the 64000-byte buffer fits and a further 8000 bytes do not.
    LumivexTest::MemoryRoom room(64 << 10);
    const std::uint64_t announced = system.BytesInUse();
    ScratchVector<double> fits(8000); // 64,000 bytes
    LogCapture log;
    // The refusal is checked after the log capture starts, so its single ERROR line is caught.
    EXPECT_THROW(ScratchVector<double> refused(1000), std::bad_alloc);
    EXPECT_EQ(system.BytesInUse(), announced + 64000) << "the refused buffer is not counted";
    EXPECT_EQ(system.RefusalCount(), refusals + 1);
    EXPECT_EQ(log.Of("ERROR"), std::vector<std::string>{
                                   "Oskavi.Core.Array.ArraySystem: Couldn't allocate 1000 x 8 "
                                   "(7.832KB)"});
}

// Memory that the guard admits and the system refuses fails a buffer as the
// guard's own refusal does: the same ERROR message and memory report, one
// refusal counted, and nothing left counted for the buffer that was not had.
TEST(ScratchAllocator, MemoryTheSystemRefusesIsReportedAsARefusal)
{
    if (LumivexTest::kUnderAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer's shadow memory takes terabytes of address space: no "
                        "process under an address-space limit can run";
    // 256 MiB of doubles: far below the guard's ceiling, far beyond the
    // 16 MiB of address space the child may still map.
    const std::size_t count = std::size_t(32) << 20;
    struct Case
    {
        const char* name;
        std::function<void()> grow; // throws std::bad_alloc when refused
        const char* error;
    };
    const Case cases[] = {
        {"a new buffer", [count] { ScratchVector<double> sums(count); },
         "Couldn't allocate 33554432 x 8 (256.0MB)"},
        {"a buffer that grows",
         [count] {
             ScratchVector<double> sums(1000, 1.0);
             sums.resize(count);
         },
         "Couldn't allocate 33554432 x 8 (256.0MB)"},
        {"a reserve", [count] { ScratchVector<float>().reserve(2 * count); },
         "Couldn't allocate 67108864 x 4 (256.0MB)"},
    };
    for (const Case& c : cases) {
        // Runs the lambda under 16 MiB of address headroom and returns the string it builds, so
        // the whole outcome is compared as one text.
        const std::string outcome = LumivexTest::UnderAddressHeadroom(
            [&c] {
                ArraySystem& system = ArraySystem::Instance();
                const std::uint64_t before = system.BytesInUse();
                const std::int32_t refusals = system.RefusalCount();
                LogCapture log;
                bool thrown = false;
                try {
                    c.grow();
                } catch (const std::bad_alloc&) {
                    thrown = true;
                }
                std::ostringstream text;
                text << "thrown " << thrown << ", bytes added " << system.BytesInUse() - before
                     << ", refusals added " << system.RefusalCount() - refusals;
                // Adds the refusal's log lines; the expected text shows the ERROR line, then the
                // memory report.
                text << LumivexTest::RefusalLog(log);
                return text.str();
            },
            16 << 20);
        EXPECT_EQ(outcome, "thrown 1, bytes added 0, refusals added 1\n"
                           "Oskavi.Core.Array.ArraySystem: " +
                               std::string(c.error) + "\nmemory report")
            << c.name;
    }
}

} // namespace
