/*
 * Finds the line of a buffer position by counting line feeds from the buffer's start in 4096-byte
 * pieces, and reads a decimal token with strtoull, refusing leftover characters and any negative
 * value but zero.
 */
#include "arrays/RawTextValues.h"

#include <algorithm>

namespace Oskavi {
namespace Core {
namespace Array {

long long LineOfPosition(Util::IOBuffer* buf, long long position)
{
    long long line = 1;
    char chunk[4096];
    buf->SetPosition(0);
    for (long long done = 0; done < position;) {
        const long long n = buf->Read(chunk, std::min<long long>(sizeof(chunk), position - done));
        if (n <= 0)
            break;
        line += std::count(chunk, chunk + n, '\n');
        done += n;
    }
    return line;
}

Parsed ParseUnsigned(const char* begin, const char* end, unsigned long long* value)
{
    char* stop = nullptr;
    errno = 0;
    *value = std::strtoull(begin, &stop, 10);
    if (stop != end)
        return Parsed::kNotANumber;
    // strtoull negates what follows a minus sign, so "-5" would come back as a huge value; only a
    // signed zero passes.
    if (errno == ERANGE || (*begin == '-' && *value != 0))
        return Parsed::kOutOfRange;
    return Parsed::kValue;
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
