#include "foundation/GroupMemoryGuard.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using LumivexTest::TempDir;
using Oskavi::Process::GroupMemoryGuard;
using Oskavi::Process::MemoryLimit;

const std::uint64_t kKiB = 1 << 10;
const std::uint64_t kMiB = 1 << 20;

// One request to the guard, after the group's figures have been set.
struct Step
{
    double ms;               // the time of the request, in milliseconds
    long long anonMiB;       // the group's anonymous memory from now on; -1: unchanged
    std::uint64_t request;   // bytes
    bool afresh;             // AdmitsAfresh instead of Admits
    bool admitted;           // expected
    std::int32_t readings;   // expected readings so far
};

struct Scenario
{
    const char* name;
    std::vector<Step> steps;
};

// Each scenario runs on a group of 1 GiB whose page cache stands at the
// limit: the limit less its margin (32 MiB and a sixteenth, 96 MiB) leaves
// 928 MiB for anonymous memory, the group's and the request's together.
TEST(GroupMemoryGuard, RequestsFitBesideWhatTheGroupHolds)
{
    const Scenario scenarios[] = {
        {"page cache at the limit, then others take most of it",
         {
             {0, 50, 512 * kMiB, false, true, 1},
             // 1024 - 900 - 96 leaves 28 MiB; the last reading is old.
             {10, 900, 64 * kMiB, false, false, 2},
             {11, -1, 16 * kMiB, false, true, 2},
             // The 16 MiB are now the group's; 12 MiB are left.
             {12, 916, 16 * kMiB, false, false, 3},
             {13, -1, 12 * kMiB, false, true, 3},
         }},
        {"small requests are weighed against the last reading",
         {
             {0, 100, 4 * kKiB, false, true, 1},
             // The others' new memory is not seen by requests below 1 MiB...
             {100, 1000, 512 * kKiB, false, true, 1},
             {200, -1, kMiB - 1, false, true, 1},
             // ...and is seen by the first large one.
             {300, -1, kMiB, false, false, 2},
         }},
        {"what was admitted since the reading counts with it",
         {
             {0, 800, 4 * kKiB, false, true, 1},
             // 128 MiB were left at the reading.
             {1, -1, 100 * kMiB, false, true, 1},
             {2, -1, 28 * kMiB - 4 * kKiB, false, true, 1},
             // Nothing is left by the reading and what came after it; a
             // fresh reading still sees 128 MiB.
             {3, -1, 1, false, true, 2},
             // The group now holds what was admitted, which the next
             // large request sees.
             {3.5, 928, 1, false, true, 2},
             {8.5, -1, kMiB, false, false, 3},
         }},
        {"a large request reads afresh once the reading is 5 ms old",
         {
             {0, 100, 2 * kMiB, false, true, 1},
             // Others took all there was, unseen for 5 ms.
             {4.9, 964, 64 * kMiB, false, true, 1},
             {5, -1, 2 * kMiB, false, false, 2},
         }},
        {"a refusal by an older reading is weighed again",
         {
             {0, 900, 20 * kMiB, false, true, 1},
             // Others gave memory back: the 20 MiB do not fit beside the
             // last reading, and do beside a fresh one.
             {1, 100, 20 * kMiB, false, true, 2},
         }},
        {"a refusal by a fresh reading stands until asked afresh",
         {
             {0, 900, 40 * kMiB, false, false, 1},
             {0.5, 100, 40 * kMiB, true, true, 2},
         }},
    };
    for (const Scenario& scenario : scenarios) {
        TempDir dir;
        MemoryLimit::LimitedGroup group;
        group.mStatFile = dir.File("memory.stat");
        group.mLimit = 1024 * kMiB;
        group.mUnified = true;
        GroupMemoryGuard guard({group});
        for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
            const Step& step = scenario.steps[i];
            if (step.anonMiB >= 0)
                LumivexTest::WriteWholeFile(group.mStatFile,
                                            "anon " + std::to_string(step.anonMiB * kMiB) +
                                                "\nfile 1073741824\n");
            const std::uint64_t now = static_cast<std::uint64_t>(step.ms * 1e6) + 1000000000u;
            const bool admitted = step.afresh ? guard.AdmitsAfresh(step.request, now)
                                              : guard.Admits(step.request, now);
            EXPECT_EQ(admitted, step.admitted) << scenario.name << ", step " << i;
            EXPECT_EQ(guard.ReadingCount(), step.readings) << scenario.name << ", step " << i;
        }
    }
}

TEST(GroupMemoryGuard, WithoutLimitedGroupsEverythingFitsUnread)
{
    GroupMemoryGuard guard({});
    EXPECT_TRUE(guard.Admits(std::uint64_t(1) << 40));
    EXPECT_TRUE(guard.Admits(UINT64_MAX, 0));
    EXPECT_TRUE(guard.AdmitsAfresh(UINT64_MAX, 0));
    EXPECT_EQ(guard.ReadingCount(), 0);
}

TEST(GroupMemoryGuard, GroupWithoutFiguresLimitsNothing)
{
    // Its figures cannot be read: the limit read at the start, which the
    // allocator's ceiling holds to, is all that is known of it.
    TempDir dir;
    MemoryLimit::LimitedGroup group;
    group.mStatFile = dir.File("missing/memory.stat");
    group.mLimit = 64 * kMiB;
    group.mUnified = true;
    GroupMemoryGuard guard({group});
    EXPECT_TRUE(guard.Admits(512 * kMiB, 0));
    EXPECT_EQ(guard.ReadingCount(), 1);
}

} // namespace
