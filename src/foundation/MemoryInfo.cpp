#include "foundation/MemoryInfo.h"

#include "foundation/Log.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <memory>

namespace Oskavi {
namespace Process {

log4cpp::Category& MemoryInfo::sLog = Oskavi::GetLogCategory("Oskavi.Process.MemoryInfo");

void MemoryInfo::PrintUsage(const std::string& label)
{
    LOG_INFO(sLog, "print usage");

    char path[64];
    std::snprintf(path, sizeof(path), "/proc/%u/statm", static_cast<unsigned>(getpid()));
    bool known = false;
    long long bytes = 0;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "r"), &std::fclose);
    if (file) {
        // Read as a 64-bit count: a process that reserves more than 16 TiB of
        // address space (as sanitizer builds do) has more pages than 32 bits hold.
        unsigned long long pages = 0;
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (std::fscanf(file.get(), "%llu", &pages) == 1 && pageSize > 0 &&
            pages <= static_cast<unsigned long long>(LLONG_MAX / pageSize)) {
            bytes = static_cast<long long>(pages) * pageSize;
            known = true;
        }
    }
    if (!known) {
        LOG_INFO(sLog, "Could not establish memory usage");
        return;
    }
    LOG_INFO(sLog, label << ", usage = " << bytes << " = " << Bytes2String(bytes));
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
