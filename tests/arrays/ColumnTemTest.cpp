/*
 * Checks ColumnTem, a resizable column of zeroed slots, and how its storage is counted by the
 * ArraySystem memory guard. Reserve keeps the leading values when asked, zeroes new slots and
 * leaves the column as it was when it fails. BytesInUse follows every allocation and release. A
 * refusal, whether by the guard under a MemoryRoom limit or by the system under an address-space
 * limit, is logged first by the allocator and then by the column, and it is counted once.
 */
#include "arrays/ColumnTem.h"

#include "arrays/ArraySystem.h"
#include "support/AddressHeadroom.h"
#include "support/LogCapture.h"
#include "support/MemoryRoom.h"
#include "support/Sanitizer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Oskavi::Quid;
using Oskavi::Core::Array::ArraySystem;
using Oskavi::Core::Column::ColumnTem;

TEST(ColumnTem, NewSlotsAreZeroAndReserveKeepsLeadingValues)
{
    ColumnTem<Quid> ids(2);
    EXPECT_EQ(ids.GetCapacity(), 2);
    EXPECT_EQ(ids[1], Quid());

    ColumnTem<double> column(3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(column[i], 0.0);
        column[i] = i + 0.5;
    }
    const double* before = column.GetValues();
    // Reserving the current capacity keeps the same buffer.
    EXPECT_TRUE(column.Reserve(3, true));
    EXPECT_EQ(column.GetValues(), before);

    // Growing to 5 keeps 0.5, 1.5 and 2.5 and zeroes slots 3 and 4. Shrinking to 2 keeps the first
    // two values, and passing false zeroes all of them.
    EXPECT_TRUE(column.Reserve(5, true));
    EXPECT_EQ(column.GetCapacity(), 5);
    EXPECT_EQ(column[2], 2.5);
    EXPECT_EQ(column[4], 0.0);

    EXPECT_TRUE(column.Reserve(2, true));
    EXPECT_EQ(column.GetCapacity(), 2);
    EXPECT_EQ(column[1], 1.5);

    EXPECT_TRUE(column.Reserve(4, false));
    EXPECT_EQ(column[1], 0.0);
}

TEST(ColumnTem, CopyHasCapacityAndValuesOfItsOwn)
{
    ColumnTem<int> column(3);
    column[0] = 4;
    column[2] = -1;
    // The copy owns its own slots, so writing 9 to the original leaves the copy at 4.
    ColumnTem<int> copy(column);
    column[0] = 9;
    EXPECT_EQ(copy.GetCapacity(), 3);
    EXPECT_EQ(copy[0], 4);
    EXPECT_EQ(copy[2], -1);
}

TEST(ColumnTem, ReserveThatCannotAllocateLeavesTheColumn)
{
    ColumnTem<double> column(2);
    column[1] = 3.0;
    LumivexTest::LogCapture log;
    // A negative capacity goes down the no-memory path: false, an ERROR, and the capacity and
    // values kept.
    EXPECT_FALSE(column.Reserve(-5, true));
    EXPECT_TRUE(log.Has("ERROR", "Oskavi.Core.Column.ColumnTem",
                        "ColumnTem: could not resize, no memory"));
    EXPECT_EQ(column.GetCapacity(), 2);
    EXPECT_EQ(column[1], 3.0);
}

// A grid's point table takes as much memory as its planes: the memory guard
// counts the slots, and slots it refuses fail the image being described as a
// refused block does.
TEST(ColumnTem, SlotsAreCountedByTheMemoryGuard)
{
    ArraySystem& system = ArraySystem::Instance();
    const std::uint64_t before = system.BytesInUse();
    {
        ColumnTem<double> column(1000);
        // Each double slot counts 8 bytes, so 1000 slots add 8000. Reserve(10) replaces that with
        // 80 rather than adding to it. A default column still counts one int slot, and the copy
        // adds its own 80.
        EXPECT_EQ(system.BytesInUse(), before + 8000);
        ASSERT_TRUE(column.Reserve(10, true));
        EXPECT_EQ(system.BytesInUse(), before + 80);
        ColumnTem<int> empty;
        EXPECT_EQ(system.BytesInUse(), before + 80 + sizeof(int));
        const ColumnTem<double> copy(column);
        EXPECT_EQ(system.BytesInUse(), before + 160 + sizeof(int));
    }
    // Leaving the scope releases everything, so the count returns to where it started.
    EXPECT_EQ(system.BytesInUse(), before);

    ColumnTem<double> column(2);
    column[1] = 3.0;
    const std::int32_t refusals = system.RefusalCount();
    {
        LumivexTest::MemoryRoom room(4096);
        LumivexTest::LogCapture log;
        // With room of 4096 bytes, the 8000 bytes for 1000 doubles are refused. The allocator's
        // message comes first, then the column's.
        EXPECT_FALSE(column.Reserve(1000, true));
        const std::vector<std::string> errors = log.Of("ERROR");
        ASSERT_EQ(errors.size(), 2u) << ::testing::PrintToString(errors);
        EXPECT_EQ(errors[0].rfind("Oskavi.Core.Array.ArraySystem: Couldn't allocate 1000 x 8 (", 0),
                  0u);
        EXPECT_TRUE(log.Has("ERROR", "Oskavi.Core.Column.ColumnTem",
                            "ColumnTem: could not resize, no memory"));
    }
    EXPECT_EQ(system.RefusalCount(), refusals + 1);
    EXPECT_EQ(column.GetCapacity(), 2);
    EXPECT_EQ(column[1], 3.0);
    // Once the room is gone, the same Reserve succeeds and keeps slot 1.
    ASSERT_TRUE(column.Reserve(1000, true));
    EXPECT_EQ(column[1], 3.0);
}

// Slots that the guard admits and the system refuses fail the column as the
// guard's own refusal does: the allocator's ERROR message and memory report,
// one refusal counted, the column's own message, and the column unchanged.
TEST(ColumnTem, SlotsTheSystemRefusesAreReportedAsARefusal)
{
    if (LumivexTest::kUnderAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer's shadow memory takes terabytes of address space: no "
                        "process under an address-space limit can run";
    // 256 MiB of slots: far below the guard's ceiling, far beyond the 16 MiB
    // of address space the child may still map.
    const int count = 32 << 20;
    struct Case
    {
        const char* name;
        std::function<bool(ColumnTem<double>&)> grow;
        const char* error;
    };
    const Case cases[] = {
        {"keeping the values", [count](ColumnTem<double>& c) { return c.Reserve(count, true); },
         "Couldn't allocate 33554432 x 8 (256.0MB)"},
        {"dropping the values", [count](ColumnTem<double>& c) { return c.Reserve(count, false); },
         "Couldn't allocate 33554432 x 8 (256.0MB)"},
    };
    for (const Case& c : cases) {
        // The lambda runs with 16 MiB of address space to spare and returns its report as text.
        // Bytes and refusals are both measured inside that run.
        const std::string outcome = LumivexTest::UnderAddressHeadroom(
            [&c] {
                ArraySystem& system = ArraySystem::Instance();
                ColumnTem<double> column(2);
                column[1] = 3.0;
                const std::uint64_t before = system.BytesInUse();
                const std::int32_t refusals = system.RefusalCount();
                LumivexTest::LogCapture log;
                const bool grown = c.grow(column);
                std::ostringstream text;
                text << "grown " << grown << ", bytes added " << system.BytesInUse() - before
                     << ", refusals added " << system.RefusalCount() - refusals << ", column "
                     << column.GetCapacity() << " " << column[1];
                text << LumivexTest::RefusalLog(log);
                return text.str();
            },
            16 << 20);
        // The expected report is: no bytes kept, one refusal, capacity 2 with slot 1 still 3, then
        // the allocator's message, the column's message and the memory report. Here 33554432 x 8
        // is the 256.0MB requested.
        EXPECT_EQ(outcome, "grown 0, bytes added 0, refusals added 1, column 2 3\n"
                           "Oskavi.Core.Array.ArraySystem: " +
                               std::string(c.error) +
                               "\nOskavi.Core.Column.ColumnTem: ColumnTem: could not resize, no "
                               "memory\nmemory report")
            << c.name;
    }
}

} // namespace
