/*
 * Measures seconds since the last Start and prints seconds as hours, minutes and seconds. A
 * non-zero mode reads the wall clock with gettimeofday; mode 0 reads the process's user plus
 * system clock ticks from times().
 */
#include "foundation/Timer.h"

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>

namespace Oskavi {

Timer::Timer(int mode) : mMode(mode), mTimes(), mStartSystem(0), mStartUser(0), mStartWall()
{
    Start();
}

void Timer::Start()
{
    if (mMode) {
        gettimeofday(&mStartWall, nullptr);
    } else {
        times(&mTimes);
        mStartSystem = mTimes.tms_stime;
        mStartUser = mTimes.tms_utime;
    }
}

double Timer::SplitTime()
{
    if (mMode) {
        struct timeval now;
        gettimeofday(&now, nullptr);
        return static_cast<double>(now.tv_sec - mStartWall.tv_sec) +
               static_cast<double>(now.tv_usec - mStartWall.tv_usec) / 1e6;
    }
    times(&mTimes);
    const clock_t ticks = (mTimes.tms_utime - mStartUser) + (mTimes.tms_stime - mStartSystem);
    // times() counts clock ticks, and dividing by sysconf(_SC_CLK_TCK), the ticks per second,
    // gives seconds: 250 ticks at 100 per second are 2.5 s.
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string Timer::SplitTimeStr(double divisor)
{
    return Format(SplitTime() / divisor);
}

std::string Timer::Format(double seconds)
{
    char text[128];
    // Hours that do not fit an int (or a value that is not a number) cannot be
    // split; they are printed as plain seconds rather than overflowing.
    if (!(std::fabs(seconds) / 3600.0 < static_cast<double>(INT_MAX))) {
        std::snprintf(text, sizeof(text), "%.2fs", seconds);
        return text;
    }
    // Both casts truncate toward zero: 3725.5 s gives 1 hour, then 125.5 / 60 gives 2 minutes,
    // leaving 5.5 s, printed as "1h2m5.50s".
    const int hours = static_cast<int>(seconds / 3600);
    const int minutes = static_cast<int>((seconds - 3600.0 * hours) / 60);
    const double rest = seconds - 3600.0 * hours - 60.0 * minutes;
    std::snprintf(text, sizeof(text), "%dh%dm%.2fs", hours, minutes, rest);
    return text;
}

} // namespace Oskavi
