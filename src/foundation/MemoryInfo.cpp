#include "foundation/MemoryInfo.h"

#include "foundation/Log.h"
#include "foundation/MemoryLimit.h"

#include <climits>
#include <cstdint>

namespace Oskavi {
namespace Process {

log4cpp::Category& MemoryInfo::sLog = Oskavi::GetLogCategory("Oskavi.Process.MemoryInfo");

void MemoryInfo::PrintUsage(const std::string& label)
{
    LOG_INFO(sLog, "print usage");

    // The address space, as a 64-bit count: a process that reserves more
    // than 16 TiB (as sanitizer builds do) has more pages than 32 bits hold.
    const std::uint64_t bytes = MemoryLimit::AddressSpaceInUseBytes();
    if (bytes == 0 || bytes > static_cast<std::uint64_t>(LLONG_MAX)) {
        LOG_INFO(sLog, "Could not establish memory usage");
        return;
    }
    LOG_INFO(sLog, label << ", usage = " << bytes << " = "
                         << Bytes2String(static_cast<long long>(bytes)));
}

std::string MemoryInfo::Bytes2String(long long bytes)
{
    static const char* const kUnits[] = {"B", "KB", "MB", "GB", "TB", "PB", "EB"};
    const int nrUnits = 7;

    std::string sign;
    // The magnitude of the most negative value does not fit a long long.
    unsigned long long magnitude = static_cast<unsigned long long>(bytes);
    if (bytes < 0) {
        sign = "-";
        magnitude = 0ULL - magnitude;
    }

    unsigned long long digits[nrUnits];
    for (int i = 0; i < nrUnits; ++i) {
        digits[i] = magnitude % 1024;
        magnitude /= 1024;
    }
    int k = 0;
    for (int i = nrUnits - 1; i > 0; --i) {
        if (digits[i] != 0) {
            k = i;
            break;
        }
    }
    std::string text = std::to_string(digits[k]);
    if (k > 0)
        text += "." + std::to_string(digits[k - 1]);
    return sign + text + kUnits[k];
}

} // namespace Process
} // namespace Oskavi
