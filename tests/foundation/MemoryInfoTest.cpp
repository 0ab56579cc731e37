/*
 * Tests how MemoryInfo writes byte counts as text, and what PrintUsage logs: a header line, then a
 * line giving the program size both in bytes and in that text form.
 */
#include "foundation/MemoryInfo.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

namespace {

using Oskavi::Process::MemoryInfo;

TEST(MemoryInfo, Bytes2String)
{
    struct Case
    {
        long long bytes;
        const char* text;
    };
    // The digits after the dot are the remainder in the next smaller unit, not a decimal fraction.
    // 1536 is 1 KB and 512 B, giving "1.512KB", while 1048577 is 1 MB and 1 B, whose remainder in
    // KB is 0, giving "1.0MB".
    const Case cases[] = {
        {0, "0B"},
        {1023, "1023B"},
        {1024, "1.0KB"},
        {1025, "1.1KB"},
        {1536, "1.512KB"},
        {1048577, "1.0MB"},
        {1572864, "1.512MB"},
        {-2048, "-2.0KB"},
        {1LL << 40, "1.0TB"},
        {9223372036854775807LL, "7.1023EB"},
        {-9223372036854775807LL - 1, "-8.0EB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MemoryInfo::Bytes2String(c.bytes), c.text) << c.bytes;
}

TEST(MemoryInfo, PrintUsageReportsTheProgramSize)
{
    // Read before and after: the size may change a little in between.
    auto programBytes = [] {
        // The first field of statm is the program's total size in pages.
        std::ifstream statm("/proc/self/statm");
        long long pages = 0;
        statm >> pages;
        return pages * sysconf(_SC_PAGESIZE);
    };
    const long long before = programBytes();
    LumivexTest::LogCapture log;
    MemoryInfo::PrintUsage("after start");
    const long long after = programBytes();

    const std::vector<std::string> lines = log.Of("INFO");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Oskavi.Process.MemoryInfo: print usage");
    const std::string prefix = "Oskavi.Process.MemoryInfo: after start, usage = ";
    ASSERT_EQ(lines[1].compare(0, prefix.size(), prefix), 0) << lines[1];
    const std::string rest = lines[1].substr(prefix.size());
    const long long bytes = std::stoll(rest);
    // The size can change between the two reads, so the logged figure is only bounded by them.
    EXPECT_GE(bytes, std::min(before, after));
    EXPECT_LE(bytes, std::max(before, after));
    EXPECT_EQ(rest, std::to_string(bytes) + " = " + MemoryInfo::Bytes2String(bytes));
}

} // namespace
