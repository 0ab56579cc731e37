/*
 * Formats a Quid for an output stream by cutting its two 64-bit words into four decimal fields
 * with shifts and one 40-bit mask.
 */
#include "arrays/Quid.h"

namespace Oskavi {

std::ostream& operator<<(std::ostream& os, const Quid& id)
{
    const std::uint64_t low40 = (std::uint64_t(1) << 40) - 1;
    // The shifts leave at most 8 bits for a (0 to 255) and 24 for b (up to 16777215), so int holds
    // both.
    const int a = static_cast<int>(id.GetSecond() >> 56);
    const int b = static_cast<int>(id.GetFirst() >> 40);
    const std::uint64_t c = id.GetFirst() & low40;
    const std::uint64_t d = id.GetSecond() & low40;
    return os << "Q(" << a << "," << b << "," << c << "," << d << ")";
}

} // namespace Oskavi
