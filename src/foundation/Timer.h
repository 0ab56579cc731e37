#pragma once

// Elapsed time since a start, in wall-clock time or in processor time of the
// process, and the "%dh%dm%.2fs" text form in which the system reports it.

#include <sys/time.h>
#include <sys/times.h>

#include <string>

namespace Oskavi {

class Timer
{
public:
    // mode non-zero: wall-clock time; 0: processor time (user plus system).
    explicit Timer(int mode);

    void Start();

    // Seconds since the start; reading does not restart the timer.
    double SplitTime();

    std::string SplitTimeStr(double divisor);

    // "%dh%dm%.2fs": whole hours, whole minutes, then the remaining seconds.
    static std::string Format(double seconds);

private:
    int mMode;
    struct tms mTimes;
    clock_t mStartSystem;
    clock_t mStartUser;
    struct timeval mStartWall;
};

} // namespace Oskavi
