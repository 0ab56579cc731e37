#pragma once

// Quid: the 16-byte object identifier that keys the rows of feature tables,
// two unsigned 64-bit words. A new identifier is zero in both words.

#include <cstdint>
#include <ostream>

namespace Oskavi {

class Quid
{
public:
    Quid() : mFirst(0), mSecond(0) {}
    Quid(std::uint64_t first, std::uint64_t second) : mFirst(first), mSecond(second) {}

    std::uint64_t GetFirst() const { return mFirst; }
    std::uint64_t GetSecond() const { return mSecond; }

    bool operator==(const Quid& other) const
    {
        return mFirst == other.mFirst && mSecond == other.mSecond;
    }
    bool operator!=(const Quid& other) const { return !(*this == other); }

private:
    std::uint64_t mFirst;
    std::uint64_t mSecond;
};

// Writes "Q(" a "," b "," c "," d ")": a = bits 56-63 of the second word, b =
// bits 40-63 of the first, c = bits 0-39 of the first, d = bits 0-39 of the
// second, all in decimal. Bits 40-55 of the second word are not printed.
std::ostream& operator<<(std::ostream& os, const Quid& id);

} // namespace Oskavi
