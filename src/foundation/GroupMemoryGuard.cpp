/*
 * Admits requests against the room the groups had at the last reading, minus what was admitted
 * since that reading. A reading is retaken on first use, for a large request once the last reading
 * has aged, and once more before a refusal when the last reading was not just taken. ThisProcess
 * builds one guard for the whole process from its cgroup and mount tables on the first call.
 */
#include "foundation/GroupMemoryGuard.h"

#include <time.h>

#include <utility>

namespace Oskavi {
namespace Process {

// Out-of-class definitions of the constants the class initialises, needed when one of them is used
// by address or reference.
const std::uint64_t GroupMemoryGuard::sFreshReadingFrom;
const std::uint64_t GroupMemoryGuard::sReadingLifetime;

GroupMemoryGuard::GroupMemoryGuard(std::vector<MemoryLimit::LimitedGroup> groups)
    : mGroups(std::move(groups))
{
}

GroupMemoryGuard& GroupMemoryGuard::ThisProcess()
{
    static GroupMemoryGuard sGuard(
        MemoryLimit::LimitedGroups("/proc/self/cgroup", "/proc/self/mountinfo"));
    return sGuard;
}

std::uint64_t GroupMemoryGuard::MonotonicNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds and nanoseconds become one count: 2 s and 500 ns give 2000000500.
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
           static_cast<std::uint64_t>(now.tv_nsec);
}

bool GroupMemoryGuard::Admits(std::uint64_t bytes, std::uint64_t now)
{
    if (mGroups.empty())
        return true;
    bool fresh = false;
    if (!mRead || (bytes >= sFreshReadingFrom && now - mReadAt >= sReadingLifetime)) {
        TakeReading(now);
        fresh = true;
    }
    if (FitsAndCount(bytes))
        return true;
    // The last reading may be older than memory others have since given
    // back, and what was admitted since it may have been freed again.
    return !fresh && AdmitsAfresh(bytes, now);
}

bool GroupMemoryGuard::AdmitsAfresh(std::uint64_t bytes, std::uint64_t now)
{
    if (mGroups.empty())
        return true;
    TakeReading(now);
    return FitsAndCount(bytes);
}

void GroupMemoryGuard::TakeReading(std::uint64_t now)
{
    mRoomAtReading = MemoryLimit::GroupRoom(mGroups);
    mAdmittedSinceReading = 0;
    mReadAt = now;
    mRead = true;
    ++mReadingCount;
}

bool GroupMemoryGuard::FitsAndCount(std::uint64_t bytes)
{
    if (mRoomAtReading == MemoryLimit::sNone)
        return true;
    // Checked before the subtraction so that the unsigned difference cannot wrap: with room 100
    // and 100 bytes already admitted, a 1-byte request is refused.
    if (mAdmittedSinceReading > mRoomAtReading || bytes > mRoomAtReading - mAdmittedSinceReading)
        return false;
    mAdmittedSinceReading += bytes;
    return true;
}

} // namespace Process
} // namespace Oskavi
