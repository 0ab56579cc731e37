#pragma once

// MemoryLimit: the memory the system lets this process have, besides the
// machine's physical memory. A batch job is often held to far less than the
// machine has: a Slurm allocation with --mem, a container or a systemd unit
// sets the memory limit of the process's control group, and a shell or a
// scheduler may limit its address space or data (ulimit -v, ulimit -d). The
// kernel ends a process whose group passes its limit, and refuses memory
// beyond a resource limit.

#include <cstdint>
#include <string>
#include <vector>

namespace Oskavi {
namespace Process {

class MemoryLimit
{
public:
    // No limit set, or none that could be read.
    static const std::uint64_t sNone = UINT64_MAX;

    // Each limit with what it already counts when it is read, in bytes.
    struct Readings
    {
        // The control group's limit, and this process's resident memory.
        std::uint64_t mGroup = sNone;
        std::uint64_t mResident = 0;
        // RLIMIT_AS, and this process's address space.
        std::uint64_t mAddressSpace = sNone;
        std::uint64_t mAddressSpaceInUse = 0;
        // RLIMIT_DATA, and this process's data and stack.
        std::uint64_t mData = sNone;
        std::uint64_t mDataInUse = 0;
    };

    // The limits of this process now: its control groups' (through
    // /proc/self/cgroup and /proc/self/mountinfo), its soft RLIMIT_AS and
    // RLIMIT_DATA, and its use from /proc/self/statm.
    static Readings Read();

    // This process's address space in bytes now, from /proc/self/statm, as
    // Read counts it; 0 when it cannot be read.
    static std::uint64_t AddressSpaceInUseBytes();

    // The memory still to be had under the readings: for each limit set, the
    // limit less what it already counts less Margin(limit), none when that is
    // not positive; the smallest of these, or sNone when no limit is set.
    static std::uint64_t Room(const Readings& readings);

    // Room(Read()) at the first call, kept for the life of the process: the
    // limits of a run are the ones it started under.
    static std::uint64_t ProcessRoomBytes();

    // What a limit keeps back for the memory that is not asked for in counted
    // blocks: 32 MiB and a sixteenth of the limit.
    static std::uint64_t Margin(std::uint64_t limit);

    // A control group with a memory limit: the group of this process or one
    // above it, whose limit holds for all the processes below it.
    struct LimitedGroup
    {
        // Its memory.stat, which says what the group holds now.
        std::string mStatFile;
        // Its limit in bytes.
        std::uint64_t mLimit = sNone;
        // Of the unified hierarchy (v2), else of the v1 memory controller.
        bool mUnified = false;
    };

    // The groups with a memory limit among the group that cgroupFile names
    // and the groups above it, found as GroupLimitBytes finds their limits,
    // innermost first.
    static std::vector<LimitedGroup> LimitedGroups(const std::string& cgroupFile,
                                                   const std::string& mountInfoFile);

    // The memory the group holds that the kernel cannot reclaim, from its
    // memory.stat: its anonymous memory ("anon" of v2, "total_rss" of v1,
    // both counting the groups below it), not its page cache, which the
    // kernel gives back when the group nears its limit. sNone when the file
    // cannot be read or holds no such line.
    static std::uint64_t GroupHeldBytes(const LimitedGroup& group);

    // The memory still to be had under the groups now: for each group whose
    // figures can be read, its limit less what it holds less
    // Margin(limit), none when that is not positive; the smallest of these,
    // or sNone when no group's figures can be read.
    static std::uint64_t GroupRoom(const std::vector<LimitedGroup>& groups);

    // The smallest memory limit of the control group that cgroupFile (in the
    // form of /proc/self/cgroup) names and of the groups above it, as far as
    // the mounts in mountInfoFile (in the form of /proc/self/mountinfo) show
    // them: memory.max of the unified hierarchy (v2), memory.limit_in_bytes
    // of the memory controller's hierarchy (v1). "max", a value of 2^62 bytes
    // or more (v1 shows 2^63 less a page for none) and files that are missing
    // or unreadable mean no limit. sNone when there is none.
    static std::uint64_t GroupLimitBytes(const std::string& cgroupFile,
                                         const std::string& mountInfoFile);
};

} // namespace Process
} // namespace Oskavi
