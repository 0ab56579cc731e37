#pragma once

// Images for the dense descriptor tests: gray planes and RGB images filled
// from a function, and the sample photographs decoded from tests/data.

#include "arrays/Array2dTem.h"
#include "arrays/FeatureDefinition.h"
#include "arrays/ReadJpg.h"
#include "features/PointDescriptorTable.h"
#include "support/TestSupport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace DenseTest {

using Oskavi::Core::Array::Array2dScalarReal64;
using Oskavi::Core::Array::Array2dVec3UInt8;

// A w x h plane with the given border; inner pixel (x, y) = value(x, y); the
// border holds a marker that would show if it were read as an inner pixel.
inline std::unique_ptr<Array2dScalarReal64> Plane(int w, int h, int border,
                                                  const std::function<double(int, int)>& value)
{
    std::unique_ptr<Array2dScalarReal64> a(new Array2dScalarReal64(w, h, border, border));
    for (std::int64_t i = 0; i < a->StorageCount(); ++i)
        a->Data()[i] = -777.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a->Value(x, y) = value(x, y);
    return a;
}

// A w x h RGB image whose three values at (x, y) are value(x, y, channel),
// cut to 0 ... 255.
inline std::unique_ptr<Array2dVec3UInt8> Rgb(int w, int h,
                                             const std::function<int(int, int, int)>& value)
{
    std::unique_ptr<Array2dVec3UInt8> a(new Array2dVec3UInt8(w, h, 0, 0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const int v = value(x, y, c);
                a->Value(x, y, c) = static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
    return a;
}

// A fixed texture in 0 ... 255.
inline int Texture(int x, int y, int c = 0)
{
    const unsigned v = static_cast<unsigned>(x * 7919 + y * 104729 + x * y * 31 + c * 613);
    return static_cast<int>((v ^ (v >> 7)) % 256);
}

// A new point table without rows.
inline std::unique_ptr<Oskavi::Core::Feature::PointDescriptorTable> EmptyTable()
{
    return std::unique_ptr<Oskavi::Core::Feature::PointDescriptorTable>(
        new Oskavi::Core::Feature::PointDescriptorTable(Oskavi::Core::Feature::FeatureDefinition("")));
}

// Owns the eight orientation planes of one call.
struct Planes
{
    Array2dScalarReal64* p[8] = {};
    Planes() = default;
    Planes(const Planes&) = delete;
    Planes& operator=(const Planes&) = delete;
    ~Planes()
    {
        for (Array2dScalarReal64* plane : p)
            delete plane;
    }
    double At(int k, int x, int y) const { return p[k]->Value(x, y); }
};

// A photograph of tests/data, or null when it cannot be decoded.
inline std::unique_ptr<Array2dVec3UInt8> Photograph(const std::string& name)
{
    const std::string bytes = LumivexTest::ReadWholeFile(LumivexTest::DataFile(name));
    Array2dVec3UInt8* decoded = nullptr;
    if (!bytes.empty())
        Oskavi::Core::Array::ReadJpgFromMemory(decoded, const_cast<char*>(bytes.data()),
                                               static_cast<int>(bytes.size()));
    return std::unique_ptr<Array2dVec3UInt8>(decoded);
}

} // namespace DenseTest
