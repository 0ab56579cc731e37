/*
 * Tests how MemoryLimit finds memory limits and the room left under them. The cgroup tests write
 * their own group file, mount table, and limit and stat files into a temporary folder and pass
 * those paths in. LimitedGroups collects the limited groups, GroupHeldBytes reads what each group
 * holds, and GroupRoom and Room subtract that use and a safety margin from each limit. The last
 * test sets resource limits in a child process and reads them back through Read.
 */
#include "foundation/MemoryLimit.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using LumivexTest::TempDir;
using Oskavi::Process::MemoryLimit;

// The value the functions return where no limit or no reading applies.
const std::uint64_t kNone = MemoryLimit::sNone;
const std::uint64_t kMiB = 1 << 20;

// "@" in a mount table stands for the test's folder.
std::string InFolder(std::string text, const std::string& folder)
{
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at))
        text.replace(at, 1, folder);
    return text;
}

TEST(MemoryLimit, GroupLimitOfV1AndV2Hierarchies)
{
    const std::string v2Mount = "30 25 0:26 / @/unified rw,nosuid shared:4 - cgroup2 cgroup2 rw\n";
    const std::string v1Mounts =
        "32 31 0:29 / @/cpu rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
        "35 31 0:32 / @/memory rw,relatime shared:9 - cgroup cgroup rw,memory\n";
    struct Case
    {
        const char* name;
        // The text of the process's group file: "0::path" for v2, "id:controllers:path" for v1.
        std::string cgroup;
        // Mount table lines: the part after " - " gives the file system type, cgroup2 or cgroup,
        // and for v1 the options name the controllers.
        std::string mounts;
        std::vector<std::pair<std::string, std::string>> files; // below the folder
        // The expected result, or kNone where no limit applies.
        std::uint64_t limit;
    };
    // A limit is looked for in the group's own folder and in each parent up to the mount root, and
    // the smallest one found is returned. "max" in v2, and the large value in the v1 no-limit
    // cases, count as no limit: with Slurm's task and step at "max", the job's 2147483648 is what
    // comes back.
    const Case cases[] = {
        {"v2 limit on the group", "0::/user.slice/job\n", v2Mount,
         {{"unified/user.slice/job/memory.max", "1073741824\n"}}, 1073741824},
        {"v2 max", "0::/user.slice/job\n", v2Mount,
         {{"unified/user.slice/job/memory.max", "max\n"}, {"unified/user.slice/memory.max", "max\n"}},
         kNone},
        // Slurm limits the job; its steps and tasks below show "max".
        {"v2 limit on a parent", "0::/slurm/job_7/step_0/task_0\n", v2Mount,
         {{"unified/slurm/job_7/memory.max", "2147483648\n"},
          {"unified/slurm/job_7/step_0/memory.max", "max\n"},
          {"unified/slurm/job_7/step_0/task_0/memory.max", "max\n"}},
         2147483648},
        {"v2 smaller child", "0::/a/b\n", v2Mount,
         {{"unified/a/memory.max", "4294967296\n"}, {"unified/a/b/memory.max", "536870912\n"}},
         536870912},
        {"v1 memory controller", "3:cpu,cpuacct:/x\n4:memory:/slurm/uid_1/job_9\n", v1Mounts,
         {{"memory/slurm/uid_1/job_9/memory.limit_in_bytes", "536870912\n"},
          {"cpu/x/memory.limit_in_bytes", "1000\n"}},
         536870912},
        {"v1 no limit", "4:memory:/slurm/job_9\n", v1Mounts,
         {{"memory/slurm/job_9/memory.limit_in_bytes", "9223372036854771712\n"},
          {"memory/memory.limit_in_bytes", "9223372036854771712\n"}},
         kNone},
        {"v1 nested, limit above", "4:memory:/a/b/c\n", v1Mounts,
         {{"memory/a/memory.limit_in_bytes", "805306368\n"},
          {"memory/a/b/c/memory.limit_in_bytes", "9223372036854771712\n"}},
         805306368},
        {"v1 controllers mounted together", "5:cpu,memory:/job\n",
         "33 31 0:30 / @/cpu,memory rw - cgroup cgroup rw,cpu,memory\n",
         {{"cpu,memory/job/memory.limit_in_bytes", "268435456\n"}}, 268435456},
        // A container that mounts its own group at the mount point.
        {"v1 mount root is the group", "4:memory:/docker/abc\n",
         "35 31 0:32 /docker/abc @/memory rw - cgroup cgroup rw,memory\n",
         {{"memory/memory.limit_in_bytes", "268435456\n"}}, 268435456},
        {"v2 in a group namespace", "0::/\n", v2Mount, {{"unified/memory.max", "100000000\n"}},
         100000000},
        {"escaped blank in the mount point", "0::/job\n",
         "30 25 0:26 / @/cg\\040root rw - cgroup2 cgroup2 rw\n",
         {{"cg root/job/memory.max", "300000000\n"}}, 300000000},
        {"hybrid: v1 memory, v2 without it", "0::/s\n4:memory:/s\n", v2Mount + v1Mounts,
         {{"memory/s/memory.limit_in_bytes", "700000000\n"}}, 700000000},
        {"group outside the mount", "4:memory:/other\n",
         "35 31 0:32 /docker/abc @/memory rw - cgroup cgroup rw,memory\n",
         {{"memory/memory.limit_in_bytes", "268435456\n"}}, kNone},
        {"path leaving the namespace", "0::/../x\n", v2Mount,
         {{"unified/memory.max", "100000000\n"}}, kNone},
        {"no memory controller mounted", "4:memory:/s\n",
         "32 31 0:29 / @/cpu rw,relatime - cgroup cgroup rw,cpu,cpuacct\n",
         {{"cpu/s/memory.limit_in_bytes", "1000\n"}}, kNone},
        {"limit file missing", "0::/job\n", v2Mount, {}, kNone},
        {"limit is not a number", "0::/job\n", v2Mount, {{"unified/job/memory.max", "abc\n"}},
         kNone},
        {"limit is negative", "0::/job\n", v2Mount, {{"unified/job/memory.max", "-1\n"}}, kNone},
        {"limit is empty", "0::/job\n", v2Mount, {{"unified/job/memory.max", ""}}, kNone},
        {"limit beyond 64 bits", "0::/job\n", v2Mount,
         {{"unified/job/memory.max", "99999999999999999999\n"}}, kNone},
        {"limit at 2^62", "0::/job\n", v2Mount, {{"unified/job/memory.max", "4611686018427387904\n"}},
         kNone},
        {"limit just below 2^62", "0::/job\n", v2Mount,
         {{"unified/job/memory.max", "4611686018427387903\n"}}, 4611686018427387903ULL},
        {"empty group file", "", v2Mount, {{"unified/memory.max", "1000\n"}}, kNone},
        {"damaged mount line", "0::/job\n", "30 25 0:26 / @/unified - cgroup2\n",
         {{"unified/job/memory.max", "1000\n"}}, kNone},
    };
    // For v1, only the hierarchy naming the memory controller counts, even when it shares a mount
    // with cpu as in "cpu,memory". In the hybrid case the v2 group has no limit files, so the v1
    // limit applies.
    for (const Case& c : cases) {
        TempDir dir;
        for (const auto& [path, contents] : c.files) {
            // Each listed file is written below the folder, after the folders on its path are
            // made.
            const std::string file = dir.File(path);
            std::filesystem::create_directories(std::filesystem::path(file).parent_path());
            LumivexTest::WriteWholeFile(file, contents);
        }
        LumivexTest::WriteWholeFile(dir.File("cgroup"), c.cgroup);
        // When a mount's root is the group itself, as "/docker/abc" mounted at @/memory, the
        // group's folder is the mount point. The "\040" escape in a mount point stands for a
        // blank, which is why that case's file lies under "cg root".
        LumivexTest::WriteWholeFile(dir.File("mountinfo"), InFolder(c.mounts, dir.Path()));
        // Failure cases give kNone: a group outside the mounted root, a path with "..", a missing,
        // empty, non-numeric, negative or over-64-bit limit, an empty group file, and a mount line
        // cut short. A limit of 2^62 or more also counts as none, while 2^62 - 1 is returned.
        EXPECT_EQ(MemoryLimit::GroupLimitBytes(dir.File("cgroup"), dir.File("mountinfo")), c.limit)
            << c.name;
    }
}

TEST(MemoryLimit, LimitedGroupsNameEachLimitAndItsFigures)
{
    const std::string v2Mount = "30 25 0:26 / @/unified rw,nosuid shared:4 - cgroup2 cgroup2 rw\n";
    const std::string v1Mount = "35 31 0:32 / @/memory rw,relatime shared:9 - cgroup cgroup rw,memory\n";
    // One expected entry: the memory.stat beside the limit file, the limit read there, and whether
    // it came from a v2 hierarchy.
    struct Group
    {
        std::string statFile; // below the folder
        std::uint64_t limit;
        bool unified;
    };
    struct Case
    {
        const char* name;
        std::string cgroup;
        std::string mounts;
        std::vector<std::pair<std::string, std::string>> files; // below the folder
        std::vector<Group> groups;
    };
    // Groups come innermost first, and only those with a limit. The task showing "max" is left
    // out, as is the v1 parent holding the no-limit value, and with no limit anywhere the list is
    // empty.
    const Case cases[] = {
        {"v2 job and step both limited", "0::/slurm/job_7/step_0/task_0\n", v2Mount,
         {{"unified/slurm/job_7/memory.max", "2147483648\n"},
          {"unified/slurm/job_7/step_0/memory.max", "1073741824\n"},
          {"unified/slurm/job_7/step_0/task_0/memory.max", "max\n"}},
         {{"unified/slurm/job_7/step_0/memory.stat", 1073741824, true},
          {"unified/slurm/job_7/memory.stat", 2147483648, true}}},
        {"v1 job", "4:memory:/slurm/uid_1/job_9\n", v1Mount,
         {{"memory/slurm/uid_1/job_9/memory.limit_in_bytes", "536870912\n"},
          {"memory/slurm/uid_1/memory.limit_in_bytes", "9223372036854771712\n"}},
         {{"memory/slurm/uid_1/job_9/memory.stat", 536870912, false}}},
        {"container at the mount root", "0::/\n", v2Mount, {{"unified/memory.max", "100000000\n"}},
         {{"unified/memory.stat", 100000000, true}}},
        {"no limit", "0::/job\n", v2Mount, {{"unified/job/memory.max", "max\n"}}, {}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        for (const auto& [path, contents] : c.files) {
            const std::string file = dir.File(path);
            std::filesystem::create_directories(std::filesystem::path(file).parent_path());
            LumivexTest::WriteWholeFile(file, contents);
        }
        LumivexTest::WriteWholeFile(dir.File("cgroup"), c.cgroup);
        LumivexTest::WriteWholeFile(dir.File("mountinfo"), InFolder(c.mounts, dir.Path()));
        const std::vector<MemoryLimit::LimitedGroup> groups =
            MemoryLimit::LimitedGroups(dir.File("cgroup"), dir.File("mountinfo"));
        ASSERT_EQ(groups.size(), c.groups.size()) << c.name;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            EXPECT_EQ(groups[i].mStatFile, dir.File(c.groups[i].statFile)) << c.name << " " << i;
            EXPECT_EQ(groups[i].mLimit, c.groups[i].limit) << c.name << " " << i;
            EXPECT_EQ(groups[i].mUnified, c.groups[i].unified) << c.name << " " << i;
        }
    }
}

// Lines of a v2 memory.stat, as the kernel writes them, around the value of
// anon.
std::string V2Stat(const std::string& anon, const std::string& file)
{
    return "anon_thp 0\nanon " + anon + "\nfile " + file +
           "\nkernel 4448256\nshmem 0\nfile_mapped 1323008\nactive_anon 16384\n";
}

// Lines of a v1 memory.stat around the value of total_rss.
std::string V1Stat(const std::string& totalRss, const std::string& totalCache)
{
    // Besides total_rss, the text holds rss and total_rss_huge, whose names share parts with it;
    // only total_rss must be read.
    return "cache 13168640\nrss 7593984\nrss_huge 0\nhierarchical_memory_limit 536870912\n"
           "total_cache " + totalCache + "\ntotal_rss_huge 2097152\ntotal_rss " + totalRss +
           "\ntotal_shmem 0\n";
}

TEST(MemoryLimit, GroupHeldBytesIsTheGroupsAnonymousMemory)
{
    struct Case
    {
        const char* name;
        bool unified;
        const char* contents; // null: no file
        std::uint64_t held;
    };
    const std::string v2 = V2Stat("52428800", "1073741824");
    const std::string v1 = V1Stat("943718400", "536870912");
    const std::string v2Last = "file 7\nanon 12345";
    // A v2 group is read from "anon" and a v1 group from "total_rss". The other kind's text lacks
    // that key and gives kNone, as does any value that is not a plain unsigned 64-bit number. A
    // last line without its newline still counts.
    const Case cases[] = {
        {"v2: anon, not the page cache", true, v2.c_str(), 52428800},
        {"v1: total_rss, with the groups below", false, v1.c_str(), 943718400},
        {"v2 figures read as v1", false, v2.c_str(), kNone},
        {"v1 figures read as v2", true, v1.c_str(), kNone},
        {"last line without its end", true, v2Last.c_str(), 12345},
        {"zero", true, "anon 0\n", 0},
        {"no file", true, nullptr, kNone},
        {"empty file", true, "", kNone},
        {"value not a number", true, "anon 12x\n", kNone},
        {"value missing", true, "anon \n", kNone},
        {"value negative", true, "anon -5\n", kNone},
        {"value beyond 64 bits", true, "anon 18446744073709551616\n", kNone},
        {"value near 2^64", true, "anon 18446744073709551614\n", 18446744073709551614ULL},
    };
    for (const Case& c : cases) {
        TempDir dir;
        MemoryLimit::LimitedGroup group;
        group.mStatFile = dir.File("memory.stat");
        group.mLimit = 1 << 30;
        group.mUnified = c.unified;
        if (c.contents)
            LumivexTest::WriteWholeFile(group.mStatFile, c.contents);
        EXPECT_EQ(MemoryLimit::GroupHeldBytes(group), c.held) << c.name;
    }
    TempDir dir;
    MemoryLimit::LimitedGroup folder;
    // A folder in place of the stat file reads as no figures.
    folder.mStatFile = dir.Path();
    folder.mUnified = true;
    EXPECT_EQ(MemoryLimit::GroupHeldBytes(folder), kNone) << "a folder";
}

TEST(MemoryLimit, GroupRoomIsTheLimitLessWhatTheGroupHoldsAndTheMargin)
{
    // The margin is 32 MiB and a sixteenth of the limit: 96 MiB of 1 GiB,
    // 160 MiB of 2 GiB.
    struct Group
    {
        std::uint64_t limit;
        const char* stat; // null: no file
        bool unified = true;
    };
    struct Case
    {
        const char* name;
        std::vector<Group> groups;
        std::uint64_t room;
    };
    const std::string cacheAtLimit = V2Stat("52428800", "1073741824");    // 50 MiB, 1 GiB
    const std::string othersHoldMost = V2Stat("943718400", "10485760");   // 900 MiB, 10 MiB
    const std::string othersHoldAll = V2Stat("1006632960", "0");          // 960 MiB
    const std::string v1CacheAtLimit = V1Stat("52428800", "1073741824");  // 50 MiB, 1 GiB
    const std::string jobHolds = V2Stat("1610612736", "0");               // 1.5 GiB
    const std::string stepHolds = V2Stat("104857600", "0");               // 100 MiB
    // Room is worked out per group as its limit minus anon and margin, floored at 0, and the
    // smallest result wins. A group whose stat gives no reading is skipped, and with none left the
    // result is kNone. For "others hold all", 1024 - 960 - 96 MiB is below zero and becomes 0.
    const Case cases[] = {
        // 1024 - 50 - 96 MiB: the page cache is the kernel's to take back.
        {"page cache at the limit", {{1024 * kMiB, cacheAtLimit.c_str()}}, 878 * kMiB},
        {"v1 page cache at the limit", {{1024 * kMiB, v1CacheAtLimit.c_str(), false}}, 878 * kMiB},
        // 1024 - 900 - 96 MiB.
        {"others hold most of it", {{1024 * kMiB, othersHoldMost.c_str()}}, 28 * kMiB},
        {"others hold all beside the margin", {{1024 * kMiB, othersHoldAll.c_str()}}, 0},
        // The job: 2048 - 1536 - 160 MiB; the step: 1024 - 100 - 96 MiB.
        {"the job's limit binds",
         {{1024 * kMiB, stepHolds.c_str()}, {2048 * kMiB, jobHolds.c_str()}},
         352 * kMiB},
        {"the step's limit binds",
         {{1024 * kMiB, othersHoldMost.c_str()}, {2048 * kMiB, stepHolds.c_str()}},
         28 * kMiB},
        {"a group without figures counts for nothing",
         {{1024 * kMiB, nullptr}, {2048 * kMiB, jobHolds.c_str()}},
         352 * kMiB},
        {"no figures at all", {{1024 * kMiB, nullptr}}, kNone},
        {"no group", {}, kNone},
        {"limit below the margin", {{16 * kMiB, "anon 0\n"}}, 0},
        {"group holding more than its limit", {{1024 * kMiB, "anon 2147483648\n"}}, 0},
        {"held near 2^64", {{1024 * kMiB, "anon 18446744073709551614\n"}}, 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<MemoryLimit::LimitedGroup> groups;
        for (std::size_t i = 0; i < c.groups.size(); ++i) {
            MemoryLimit::LimitedGroup group;
            // Each group gets its own stat file, numbered by its place in the list.
            group.mStatFile = dir.File("memory.stat." + std::to_string(i));
            group.mLimit = c.groups[i].limit;
            group.mUnified = c.groups[i].unified;
            if (c.groups[i].stat)
                LumivexTest::WriteWholeFile(group.mStatFile, c.groups[i].stat);
            groups.push_back(group);
        }
        EXPECT_EQ(MemoryLimit::GroupRoom(groups), c.room) << c.name;
    }
}

TEST(MemoryLimit, UnreadableFilesMeanNoLimit)
{
    TempDir dir;
    const std::string mounts = InFolder("30 25 0:26 / @/unified rw - cgroup2 cgroup2 rw\n", dir.Path());
    std::filesystem::create_directories(dir.File("unified/job/memory.max"));
    LumivexTest::WriteWholeFile(dir.File("unified/memory.max"), "1000\n");
    LumivexTest::WriteWholeFile(dir.File("cgroup"), "0::/job\n");
    LumivexTest::WriteWholeFile(dir.File("mountinfo"), mounts);
    // A folder where the group's limit should be: the root's limit still holds.
    EXPECT_EQ(MemoryLimit::GroupLimitBytes(dir.File("cgroup"), dir.File("mountinfo")), 1000u);
    // A missing group file or a missing mount table gives kNone.
    EXPECT_EQ(MemoryLimit::GroupLimitBytes(dir.File("no-cgroup"), dir.File("mountinfo")), kNone);
    EXPECT_EQ(MemoryLimit::GroupLimitBytes(dir.File("cgroup"), dir.File("no-mountinfo")), kNone);
    // Folders passed for both files also read as no limit.
    EXPECT_EQ(MemoryLimit::GroupLimitBytes(dir.Path(), dir.Path()), kNone);
}

TEST(MemoryLimit, RoomIsTheSmallestLimitLessItsUseAndMargin)
{
    // The margin is 32 MiB and a sixteenth of the limit.
    struct Case
    {
        const char* name;
        // Each limit is paired with the use it is measured against: the group limit with resident
        // memory, the address-space limit with address space in use, and the data limit with data
        // in use.
        MemoryLimit::Readings readings;
        std::uint64_t room;
    };
    const auto readings = [](std::uint64_t group, std::uint64_t resident, std::uint64_t space,
                             std::uint64_t spaceInUse, std::uint64_t data, std::uint64_t dataInUse) {
        MemoryLimit::Readings r;
        r.mGroup = group;
        r.mResident = resident;
        r.mAddressSpace = space;
        r.mAddressSpaceInUse = spaceInUse;
        r.mData = data;
        r.mDataInUse = dataInUse;
        return r;
    };
    // Each limit gives limit minus its use minus the margin, floored at 0. The smallest result is
    // returned, or kNone when all three limits are none. In "smallest of three", the address space
    // gives 882 MiB against 1886 MiB for data and 3801 MiB for the group.
    const Case cases[] = {
        {"no limit", readings(kNone, 7 * kMiB, kNone, 46 * kMiB, kNone, 2 * kMiB), kNone},
        // 1024 - 46 - (32 + 64) MiB.
        {"address space", readings(kNone, 7 * kMiB, 1024 * kMiB, 46 * kMiB, kNone, 2 * kMiB),
         882 * kMiB},
        // 2048 - 2 - (32 + 128) MiB.
        {"data", readings(kNone, 7 * kMiB, kNone, 46 * kMiB, 2048 * kMiB, 2 * kMiB), 1886 * kMiB},
        // 4096 - 7 - (32 + 256) MiB.
        {"group", readings(4096 * kMiB, 7 * kMiB, kNone, 46 * kMiB, kNone, 2 * kMiB),
         3801 * kMiB},
        {"smallest of three",
         readings(4096 * kMiB, 7 * kMiB, 1024 * kMiB, 46 * kMiB, 2048 * kMiB, 2 * kMiB),
         882 * kMiB},
        {"use beyond the limit", readings(kNone, 0, 512 * kMiB, 600 * kMiB, kNone, 0), 0},
        // 96 MiB leave 28 MiB beside 32 + 6 MiB of margin and 30 MiB in use;
        // 64 MiB leave nothing beside 32 + 4 and 30.
        {"margin and use", readings(kNone, 0, 96 * kMiB, 30 * kMiB, kNone, 0), 28 * kMiB},
        {"margin beyond what is left", readings(kNone, 0, 64 * kMiB, 30 * kMiB, kNone, 0), 0},
        {"limit below the margin", readings(32 * kMiB, 0, kNone, 0, kNone, 0), 0},
        // 2^63 - 2^59 - 32 MiB, nothing in use.
        {"huge limit", readings(kNone, 0, std::uint64_t(1) << 63, 0, kNone, 0),
         (std::uint64_t(1) << 63) - (std::uint64_t(1) << 59) - 32 * kMiB},
        {"use near 2^64", readings(kNone, 0, std::uint64_t(1) << 40, UINT64_MAX - 1, kNone, 0), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MemoryLimit::Room(c.readings), c.room) << c.name;
}

TEST(MemoryLimit, ReadTakesTheSoftResourceLimitsAndTheProcessUse)
{
    // In a child, so that the limits set stay there. They are far above what
    // any build of the tests holds, so nothing the child does is refused.
    const rlim_t space = rlim_t(1) << 46;
    const rlim_t data = rlim_t(1) << 45;
    const LumivexTest::ChildResult result = LumivexTest::RunInChild(
        [&](int) {
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            // The soft limit can rise only as far as the hard one. If the hard limit is lower, the
            // set value differs, and the child returns 2 so the parent skips the test.
            limit.rlim_cur = std::min(space, limit.rlim_max);
            const bool spaceSet = limit.rlim_cur == space && setrlimit(RLIMIT_AS, &limit) == 0;
            getrlimit(RLIMIT_DATA, &limit);
            limit.rlim_cur = std::min(data, limit.rlim_max);
            const bool dataSet = limit.rlim_cur == data && setrlimit(RLIMIT_DATA, &limit) == 0;
            if (!spaceSet || !dataSet)
                return 2;
            // Read must give back the soft limits just set, with address space in use above
            // resident memory, and data in use above 0 but below the address space in use.
            const MemoryLimit::Readings r = MemoryLimit::Read();
            const bool ok = r.mAddressSpace == space && r.mData == data &&
                            r.mAddressSpaceInUse > r.mResident && r.mResident > 0 &&
                            r.mDataInUse > 0 && r.mDataInUse < r.mAddressSpaceInUse;
            return ok ? 0 : 1;
        },
        "the readings of the child's own limits");
    const int status = result.status;
    // This fails if the child ended by a signal rather than by returning.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "the hard limits here are below the ones the test sets";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the readings of the child's own limits";
}

} // namespace
