/*
 * Tests Timer's text form, hours then minutes then seconds with two decimals, and checks that its
 * readings are non-negative and do not go backwards in both modes.
 */
#include "foundation/Timer.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using Oskavi::Timer;

TEST(Timer, FormatsHoursMinutesSeconds)
{
    struct Case
    {
        double seconds;
        const char* text;
    };
    // 59.999 rounds to "60.00s" at two decimals without being carried into a minute. Hours do not
    // wrap at a day, so 90061 gives 25h.
    const Case cases[] = {
        {0, "0h0m0.00s"},          {3600, "1h0m0.00s"},   {86399.5, "23h59m59.50s"},
        {3725.5, "1h2m5.50s"},     {59.999, "0h0m60.00s"}, {61.25, "0h1m1.25s"},
        {90061.0, "25h1m1.00s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Timer::Format(c.seconds), c.text) << c.seconds;
}

bool HasTimerForm(const std::string& text)
{
    int hours = -1;
    int minutes = -1;
    double seconds = -1;
    int length = 0;
    // %n stores how many bytes were consumed, so the whole text must match. The '.' four bytes
    // from the end demands exactly two decimals before the 's'.
    return std::sscanf(text.c_str(), "%dh%dm%lfs%n", &hours, &minutes, &seconds, &length) == 3 &&
           length == static_cast<int>(text.size()) && hours >= 0 && minutes >= 0 && seconds >= 0 &&
           text.find('.') == text.size() - 4;
}

TEST(Timer, ReadingsAreNonNegativeInBothModes)
{
    for (int mode : {1, 0}) {
        Timer timer(mode);
        // volatile keeps the loop from being dropped, so some time passes before the first
        // reading.
        volatile double sink = 0;
        for (int i = 0; i < 100000; ++i)
            sink = sink + i;
        const double first = timer.SplitTime();
        const double second = timer.SplitTime();
        EXPECT_GE(first, 0.0) << "mode " << mode;
        EXPECT_GE(second, first) << "reading does not restart, mode " << mode;
        EXPECT_TRUE(HasTimerForm(timer.SplitTimeStr(1.0))) << timer.SplitTimeStr(1.0);
    }
}

TEST(Timer, ValuesTooLargeToSplitStayPrintable)
{
    // The quotient overflows to infinity, and the text is then only the seconds part, "infs", with
    // no hours or minutes.
    EXPECT_EQ(Timer::Format(1e300 / 1e-300), "infs");
}

} // namespace
