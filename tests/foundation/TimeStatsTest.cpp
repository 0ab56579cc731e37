/*
 * Tests TimeStats, which keeps named groups of timings and prints their totals, shares, counts and
 * averages. SetGroup writes times straight into a group and sets mTotal to their sum, so printing
 * can be checked with exact numbers. A measured series starts at group 0 with MeasureFirst, moves
 * one group on with each MeasureNext, and is expected to end on the last group at MeasureLast.
 * Departures from that order are logged as errors at category Oskavi.Util.TimeStats.
 */
#include "foundation/TimeStats.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using Oskavi::Util::TimeStats;

void SetGroup(TimeStats& stats, int index, std::vector<double> times)
{
    TimeStats::Group* group = stats.GetGroup(index);
    group->mTimes = times;
    // mTotal is recomputed here because the vector is replaced outright and printing reads the
    // total, not the times.
    group->mTotal = 0;
    for (double t : times)
        group->mTotal += t;
}

TEST(TimeStats, PrintWithoutGroups)
{
    TimeStats stats(1, false);
    std::ostringstream out;
    out << stats;
    EXPECT_EQ(out.str(), "timestats: total = 0 (0h0m0.00s) - 0 groups\n");
}

TEST(TimeStats, PrintsSharesOfTheSumOrOfTheFirstGroup)
{
    {
        TimeStats stats(1, false);
        stats.AddGroup("detector");
        stats.AddGroup("descriptor");
        stats.AddGroup("projection");
        // Totals of 1 and 3 make 4, so the shares are 25 % and 75 %. The detector's average is 1 /
        // 2 = 0.5, and the empty group prints an average of 0.
        SetGroup(stats, 0, {0.5, 0.5});
        SetGroup(stats, 1, {3});
        SetGroup(stats, 2, {});
        std::ostringstream out;
        stats.Print(out);
        EXPECT_EQ(out.str(), "timestats: total = 4 (0h0m4.00s) - 3 groups\n"
                             "  detector: 25 % = 1 (0h0m1.00s) (avg of 2 is 0.5)\n"
                             "  descriptor: 75 % = 3 (0h0m3.00s) (avg of 1 is 3)\n"
                             "  projection: 0 % = 0 (0h0m0.00s) (avg of 0 is 0)\n");
        EXPECT_EQ(stats.GetTotal(), 4.0);
    }
    {
        // With this flag true, shares and the overall total come from group 0 alone. "part" is 1
        // of 4, which is 25 %, and the total stays 4 instead of 5.
        TimeStats stats(1, true);
        stats.AddGroup("all");
        stats.AddGroup("part");
        SetGroup(stats, 0, {4});
        SetGroup(stats, 1, {1});
        std::ostringstream out;
        stats.Print(out);
        EXPECT_EQ(out.str(), "timestats: total = 4 (0h0m4.00s) - 2 groups\n"
                             "  all: 100 % = 4 (0h0m4.00s) (avg of 1 is 4)\n"
                             "  part: 25 % = 1 (0h0m1.00s) (avg of 1 is 1)\n");
    }
}

TEST(TimeStats, MeasurementsGoToTheCurrentGroup)
{
    LumivexTest::LogCapture log;
    TimeStats stats(1, false);
    stats.AddGroup("a");
    stats.AddGroup("b");
    stats.MeasureFirst();
    EXPECT_TRUE(stats.IsRunning());
    stats.MeasureNext();
    stats.MeasureLast();
    EXPECT_FALSE(stats.IsRunning());
    stats.StopTime(); // closed already: nothing more is added
    EXPECT_EQ(stats.GetGroup(0)->mTimes.size(), 1u);
    EXPECT_EQ(stats.GetGroup(1)->mTimes.size(), 1u);
    EXPECT_GE(stats.GetGroup(0)->mTotal, 0.0);
    EXPECT_EQ(log.Count("ERROR"), 0u);

    // A new series starts again at group 0.
    stats.MeasureFirst();
    stats.MeasureLast();
    EXPECT_EQ(stats.GetGroup(0)->mTimes.size(), 2u);
    EXPECT_TRUE(log.Has("ERROR", "Oskavi.Util.TimeStats", "[MeasureLast] Not at last group"));
}

TEST(TimeStats, NextPastTheLastGroupKeepsMeasuringIt)
{
    LumivexTest::LogCapture log;
    TimeStats stats(1, false);
    stats.AddGroup("only");
    stats.MeasureFirst();
    // There is no group 1, so the current group stays 0 and goes on timing.
    stats.MeasureNext();
    EXPECT_TRUE(log.Has("ERROR", "Oskavi.Util.TimeStats", "[SelectGroup] no group 1"));
    EXPECT_EQ(stats.GetCurrentGroup(), 0);
    std::ostringstream out;
    stats.Print(out);
    // After Print, group 0 holds two times and nothing is running.
    EXPECT_EQ(stats.GetGroup(0)->mTimes.size(), 2u);
    EXPECT_FALSE(stats.IsRunning());
}

TEST(TimeStats, MeasuringWithoutGroupsRecordsNothing)
{
    LumivexTest::LogCapture log;
    TimeStats stats(0, false);
    stats.MeasureFirst();
    stats.MeasureNext();
    stats.StopTime();
    // Two errors come from these three calls, and no time is recorded.
    EXPECT_EQ(log.Count("ERROR"), 2u);
    std::ostringstream out;
    stats.Print(out);
    EXPECT_EQ(out.str(), "timestats: total = 0 (0h0m0.00s) - 0 groups\n");
}

} // namespace
