#pragma once

// GroupMemoryGuard: whether memory asked for fits under the memory limits of
// the control groups that hold this process, beside what the groups hold
// now. Processes that share a group share its limit: shards run side by side
// in one Slurm job or container each see the whole limit, and the kernel
// ends one of them when together they pass it. So what a group holds is
// read from the group itself, for all its processes: its memory the kernel
// cannot reclaim (MemoryLimit::GroupHeldBytes), not its page cache, which a
// long batch fills up to the limit and the kernel gives back.
//
// Reading a group's figures costs system calls, too many to make for every
// block. A reading is taken when memory is first asked for, again for a
// large request once the last reading is a few milliseconds old, and again
// when a request does not fit by the last one; between readings the memory
// admitted since the last one is counted on top of it. Others in the group
// may still take memory between two readings, and the requests of several
// processes at one moment can pass the limit together: the margin each
// limit keeps back (MemoryLimit::Margin) is what covers that.

#include "foundation/MemoryLimit.h"

#include <cstdint>
#include <vector>

namespace Oskavi {
namespace Process {

class GroupMemoryGuard
{
public:
    // Requests of at least this many bytes take a fresh reading...
    static const std::uint64_t sFreshReadingFrom = std::uint64_t(1) << 20;
    // ...once the last one is this many nanoseconds old.
    static const std::uint64_t sReadingLifetime = 5000000;

    // A guard of the given groups; none means no group limit, and every
    // request fits.
    explicit GroupMemoryGuard(std::vector<MemoryLimit::LimitedGroup> groups);

    // The guard of this process's own groups, found at the first call.
    static GroupMemoryGuard& ThisProcess();

    // Whether bytes more fit under every group's limit less its margin
    // beside what the group holds; counted as admitted when they do. now is
    // a time in nanoseconds that only grows (the monotonic clock).
    bool Admits(std::uint64_t bytes) { return mGroups.empty() || Admits(bytes, MonotonicNow()); }
    bool Admits(std::uint64_t bytes, std::uint64_t now);
    // The same, always after a fresh reading: for a request to be tried
    // again after the process gave memory back.
    bool AdmitsAfresh(std::uint64_t bytes, std::uint64_t now);

    // The readings taken so far.
    std::int32_t ReadingCount() const { return mReadingCount; }

    static std::uint64_t MonotonicNow();

private:
    void TakeReading(std::uint64_t now);
    // Whether bytes fit beside the last reading and what was admitted since;
    // counts them in when they do.
    bool FitsAndCount(std::uint64_t bytes);

    std::vector<MemoryLimit::LimitedGroup> mGroups;
    bool mRead = false;
    std::uint64_t mReadAt = 0;
    std::uint64_t mRoomAtReading = MemoryLimit::sNone;
    std::uint64_t mAdmittedSinceReading = 0;
    std::int32_t mReadingCount = 0;
};

} // namespace Process
} // namespace Oskavi
