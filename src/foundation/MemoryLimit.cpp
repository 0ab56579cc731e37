#include "foundation/MemoryLimit.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace Oskavi {
namespace Process {

namespace {

// Values from here on mean no limit: cgroup v1 shows its page counter's
// largest value, 2^63 less a page, for a group without one.
const std::uint64_t kUnlimitedFrom = std::uint64_t(1) << 62;

// What this process holds, in bytes, as /proc/self/statm counts it; all 0
// when it cannot be read.
struct StatmBytes
{
    std::uint64_t mSize = 0; // the address space
    std::uint64_t mResident = 0;
    std::uint64_t mData = 0; // data and stack
};

StatmBytes ReadStatm()
{
    StatmBytes bytes;
    // Pages: size, resident, shared, text, library (0), data and stack.
    unsigned long long size = 0, resident = 0, shared = 0, text = 0, library = 0, data = 0;
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%llu %llu %llu %llu %llu %llu", &size, &resident, &shared, &text,
                        &library, &data) == 6 &&
            pageSize > 0) {
            bytes.mSize = size * static_cast<std::uint64_t>(pageSize);
            bytes.mResident = resident * static_cast<std::uint64_t>(pageSize);
            bytes.mData = data * static_cast<std::uint64_t>(pageSize);
        }
        std::fclose(statm);
    }
    return bytes;
}

// The first line of a small file; false when it cannot be read.
bool ReadFirstLine(const std::string& path, std::string& line)
{
    std::ifstream file(path);
    return file && std::getline(file, line);
}

// A count of bytes as the control group files write it: decimal digits
// alone, within 64 bits.
bool ParseByteCount(const std::string& text, std::uint64_t& value)
{
    value = 0;
    if (text.empty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9' || __builtin_mul_overflow(value, 10u, &value) ||
            __builtin_add_overflow(value, static_cast<std::uint64_t>(c - '0'), &value))
            return false;
    }
    return true;
}

// A limit as the control group files write it: decimal bytes or "max".
std::uint64_t ParseGroupLimit(const std::string& text)
{
    std::istringstream in(text);
    std::string token;
    std::uint64_t value = 0;
    if (!(in >> token) || !ParseByteCount(token, value))
        return MemoryLimit::sNone;
    return value >= kUnlimitedFrom ? MemoryLimit::sNone : value;
}

// A path field of the mount table, whose blanks, tabs, newlines and
// backslashes are written as octal escapes (\040, \011, \012, \134).
std::string UnescapeMountPath(const std::string& field)
{
    std::string path;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' &&
            field[i + 1] <= '3' && field[i + 2] >= '0' && field[i + 2] <= '7' &&
            field[i + 3] >= '0' && field[i + 3] <= '7') {
            path += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                      (field[i + 3] - '0'));
            i += 3;
        } else {
            path += field[i];
        }
    }
    return path;
}

struct GroupMount
{
    std::string mRoot;  // the group the mount shows at its mount point
    std::string mPoint; // where it is mounted
    bool mUnified;      // cgroup2, else cgroup v1 with the memory controller
};

// The mounts of the unified hierarchy and of v1 memory controllers.
std::vector<GroupMount> MemoryGroupMounts(const std::string& mountInfoFile)
{
    std::vector<GroupMount> mounts;
    std::ifstream file(mountInfoFile);
    std::string line;
    while (file && std::getline(file, line)) {
        std::istringstream in(line);
        std::vector<std::string> fields;
        std::string field;
        while (in >> field)
            fields.push_back(field);
        // id, parent, device, root, mount point, options, optional fields,
        // "-", file system type, source, super options.
        const auto dash = std::find(fields.begin(), fields.end(), std::string("-"));
        if (fields.size() < 6 || dash - fields.begin() < 6 || fields.end() - dash < 4)
            continue;
        const std::string& type = dash[1];
        const std::string options = "," + dash[3] + ",";
        const bool unified = type == "cgroup2";
        if (!unified && !(type == "cgroup" && options.find(",memory,") != std::string::npos))
            continue;
        mounts.push_back(GroupMount{UnescapeMountPath(fields[3]), UnescapeMountPath(fields[4]),
                                    unified});
    }
    return mounts;
}

// The group's path below the mount's root ("" for the root itself); false
// when the mount does not show the group, or the path leaves it.
bool PathBelowRoot(const std::string& group, const std::string& root, std::string& below)
{
    if (root == "/") {
        below = group == "/" ? std::string() : group;
    } else if (group == root) {
        below.clear();
    } else if (group.compare(0, root.size(), root) == 0 && group[root.size()] == '/') {
        below = group.substr(root.size());
    } else {
        return false;
    }
    return below.find("/..") == std::string::npos && (below.empty() || below[0] == '/');
}

// The groups with a limit from the group below the mount up to the mount's
// root, innermost first: a parent's limit holds for all its children.
void AddLimitedGroupsUpTo(const GroupMount& mount, std::string below,
                          std::vector<MemoryLimit::LimitedGroup>& groups)
{
    const char* const name = mount.mUnified ? "/memory.max" : "/memory.limit_in_bytes";
    for (;;) {
        std::string text;
        if (ReadFirstLine(mount.mPoint + below + name, text)) {
            const std::uint64_t limit = ParseGroupLimit(text);
            if (limit != MemoryLimit::sNone) {
                MemoryLimit::LimitedGroup group;
                group.mStatFile = mount.mPoint + below + "/memory.stat";
                group.mLimit = limit;
                group.mUnified = mount.mUnified;
                groups.push_back(group);
            }
        }
        if (below.empty())
            return;
        below.erase(below.rfind('/'));
    }
}

// The whole of a small file the kernel writes, up to maxBytes; false when it
// cannot be opened or read. Read with plain system calls: it is read again
// while blocks are handed out.
bool ReadSmallFile(const std::string& path, std::string& text, std::size_t maxBytes)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    text.clear();
    char piece[4096];
    bool readable = true;
    while (text.size() < maxBytes) {
        const ssize_t n = read(fd, piece, sizeof(piece));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            readable = false;
        if (n <= 0)
            break;
        text.append(piece, static_cast<std::size_t>(n));
    }
    close(fd);
    return readable;
}

std::uint64_t ToBytes(rlim_t limit)
{
    return limit == RLIM_INFINITY ? MemoryLimit::sNone : static_cast<std::uint64_t>(limit);
}

} // namespace

const std::uint64_t MemoryLimit::sNone;

std::vector<MemoryLimit::LimitedGroup> MemoryLimit::LimitedGroups(const std::string& cgroupFile,
                                                                  const std::string& mountInfoFile)
{
    // Lines "hierarchy:controllers:path": "0::path" for the unified
    // hierarchy, a list holding "memory" for the v1 memory controller.
    std::string unifiedPath;
    std::string memoryPath;
    std::ifstream file(cgroupFile);
    std::string line;
    while (file && std::getline(file, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
        const std::string path = line.substr(second + 1);
        if (path.empty() || path[0] != '/')
            continue;
        if (line.compare(0, first, "0") == 0 && controllers == ",,")
            unifiedPath = path;
        else if (controllers.find(",memory,") != std::string::npos)
            memoryPath = path;
    }

    std::vector<LimitedGroup> groups;
    for (const GroupMount& mount : MemoryGroupMounts(mountInfoFile)) {
        const std::string& group = mount.mUnified ? unifiedPath : memoryPath;
        std::string below;
        if (!group.empty() && PathBelowRoot(group, mount.mRoot, below))
            AddLimitedGroupsUpTo(mount, below, groups);
    }
    return groups;
}

std::uint64_t MemoryLimit::GroupLimitBytes(const std::string& cgroupFile,
                                           const std::string& mountInfoFile)
{
    std::uint64_t smallest = sNone;
    for (const LimitedGroup& group : LimitedGroups(cgroupFile, mountInfoFile))
        smallest = std::min(smallest, group.mLimit);
    return smallest;
}

std::uint64_t MemoryLimit::GroupHeldBytes(const LimitedGroup& group)
{
    // memory.stat holds a few dozen lines "name value"; 1 MiB is far more.
    std::string text;
    if (!ReadSmallFile(group.mStatFile, text, std::size_t(1) << 20))
        return sNone;
    const std::string key = group.mUnified ? "anon " : "total_rss ";
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(start, key.size(), key) == 0) {
            std::uint64_t value = 0;
            return ParseByteCount(text.substr(start + key.size(), end - start - key.size()), value)
                       ? value
                       : sNone;
        }
        start = end + 1;
    }
    return sNone;
}

std::uint64_t MemoryLimit::GroupRoom(const std::vector<LimitedGroup>& groups)
{
    std::uint64_t room = sNone;
    for (const LimitedGroup& group : groups) {
        const std::uint64_t held = GroupHeldBytes(group);
        if (held == sNone)
            continue;
        std::uint64_t taken = 0;
        if (__builtin_add_overflow(held, Margin(group.mLimit), &taken) || taken >= group.mLimit)
            room = 0;
        else
            room = std::min(room, group.mLimit - taken);
    }
    return room;
}

MemoryLimit::Readings MemoryLimit::Read()
{
    Readings readings;
    readings.mGroup = GroupLimitBytes("/proc/self/cgroup", "/proc/self/mountinfo");
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0)
        readings.mAddressSpace = ToBytes(limit.rlim_cur);
    if (getrlimit(RLIMIT_DATA, &limit) == 0)
        readings.mData = ToBytes(limit.rlim_cur);

    const StatmBytes use = ReadStatm();
    readings.mAddressSpaceInUse = use.mSize;
    readings.mResident = use.mResident;
    readings.mDataInUse = use.mData;
    return readings;
}

std::uint64_t MemoryLimit::AddressSpaceInUseBytes()
{
    return ReadStatm().mSize;
}

std::uint64_t MemoryLimit::Margin(std::uint64_t limit)
{
    return (std::uint64_t(32) << 20) + limit / 16;
}

std::uint64_t MemoryLimit::Room(const Readings& readings)
{
    // A limit is not reached by counted blocks alone. Beside them the process
    // holds its code, libraries and stack (counted at the start) and, along
    // the way, memory nobody counts: the decoders' working memory, point
    // lists and other small allocations, and the allocator's own slack
    // (freed heap memory it keeps for reuse, whole pages for large blocks).
    // The margin keeps room for that, a part of it growing with the limit,
    // as larger images bring larger lists; without it a block the guard
    // admits could still cost the whole process.
    std::uint64_t room = sNone;
    const auto under = [&room](std::uint64_t limit, std::uint64_t counted) {
        if (limit == sNone)
            return;
        std::uint64_t held = 0;
        if (__builtin_add_overflow(counted, Margin(limit), &held) || held >= limit)
            room = 0;
        else
            room = std::min(room, limit - held);
    };
    under(readings.mGroup, readings.mResident);
    under(readings.mAddressSpace, readings.mAddressSpaceInUse);
    under(readings.mData, readings.mDataInUse);
    return room;
}

std::uint64_t MemoryLimit::ProcessRoomBytes()
{
    static const std::uint64_t sRoom = Room(Read());
    return sRoom;
}

} // namespace Process
} // namespace Oskavi
