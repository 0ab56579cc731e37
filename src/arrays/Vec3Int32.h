#pragma once

// The arithmetic type of 8-bit RGB arrays: one pixel's three values handled as
// three signed 32-bit integers, first, second and third channel in this order
// (red, green, blue for images read from files).

#include <cstdint>
#include <ostream>

namespace Oskavi {
namespace Core {
namespace Array {
namespace Element {

class Vec3Int32
{
public:
    Vec3Int32() : mValues{0, 0, 0} {}
    Vec3Int32(std::int32_t c0, std::int32_t c1, std::int32_t c2) : mValues{c0, c1, c2} {}

    std::int32_t& operator[](int channel) { return mValues[channel]; }
    const std::int32_t& operator[](int channel) const { return mValues[channel]; }

    bool operator==(const Vec3Int32& other) const
    {
        return mValues[0] == other.mValues[0] && mValues[1] == other.mValues[1] &&
               mValues[2] == other.mValues[2];
    }
    bool operator!=(const Vec3Int32& other) const { return !(*this == other); }

private:
    std::int32_t mValues[3];
};

inline std::ostream& operator<<(std::ostream& os, const Vec3Int32& v)
{
    return os << v[0] << " " << v[1] << " " << v[2];
}

} // namespace Element
} // namespace Array
} // namespace Core
} // namespace Oskavi
