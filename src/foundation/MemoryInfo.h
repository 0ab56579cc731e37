#pragma once

// Reports the memory size of the process in the log, and turns byte counts into
// short texts with base-1024 units.

#include <log4cpp/Category.hh>

#include <string>

namespace Oskavi {
namespace Process {

class MemoryInfo
{
public:
    // INFO: label + ", usage = " + bytes + " = " + Bytes2String(bytes).
    static void PrintUsage(const std::string& label);

    // The highest non-zero base-1024 digit, a dot and the next digit as a plain
    // integer (not a decimal fraction), then the unit: 1536 gives "1.512KB".
    static std::string Bytes2String(long long bytes);

private:
    static log4cpp::Category& sLog;
};

} // namespace Process
} // namespace Oskavi
