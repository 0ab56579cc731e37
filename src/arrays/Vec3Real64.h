#pragma once

// The arithmetic type of double RGB arrays and the value of a Color: one
// pixel's three values as three doubles, first, second and third channel in
// this order (red, green, blue for images read from files).

#include <ostream>

namespace Oskavi {
namespace Core {
namespace Array {
namespace Element {

class Vec3Real64
{
public:
    Vec3Real64() : mValues{0, 0, 0} {}
    Vec3Real64(double c0, double c1, double c2) : mValues{c0, c1, c2} {}

    double& operator[](int channel) { return mValues[channel]; }
    const double& operator[](int channel) const { return mValues[channel]; }

    bool operator==(const Vec3Real64& other) const
    {
        return mValues[0] == other.mValues[0] && mValues[1] == other.mValues[1] &&
               mValues[2] == other.mValues[2];
    }
    bool operator!=(const Vec3Real64& other) const { return !(*this == other); }

private:
    double mValues[3];
};

inline std::ostream& operator<<(std::ostream& os, const Vec3Real64& v)
{
    return os << v[0] << " " << v[1] << " " << v[2];
}

} // namespace Element
} // namespace Array
} // namespace Core
} // namespace Oskavi
