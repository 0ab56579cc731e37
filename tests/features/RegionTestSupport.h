#pragma once

// Small images for the tests of the region descriptors and color moments:
// built from a pixel function, or filled with reproducible pseudo-random
// values.

#include "arrays/Array2dTem.h"
#include "foundation/CmdOptions.h"
#include "support/OptionSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace RegionTest {

using Oskavi::Core::Array::Array2dVec3Real64;
using Oskavi::Core::Array::Array2dVec3UInt8;

struct Rgb8
{
    int r, g, b;
};

// An 8-bit RGB image (border as asked, left zero) whose pixel (x, y) is f(x, y).
template <class PixelFunction>
std::unique_ptr<Array2dVec3UInt8> MakeImage(int width, int height, PixelFunction f,
                                            int border = 0)
{
    std::unique_ptr<Array2dVec3UInt8> image(new Array2dVec3UInt8(width, height, border, border));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb8 p = f(x, y);
            image->Value(x, y, 0) = static_cast<unsigned char>(p.r);
            image->Value(x, y, 1) = static_cast<unsigned char>(p.g);
            image->Value(x, y, 2) = static_cast<unsigned char>(p.b);
        }
    return image;
}

inline std::unique_ptr<Array2dVec3UInt8> UniformImage(int width, int height, Rgb8 color)
{
    return MakeImage(width, height, [color](int, int) { return color; });
}

// Bytes from a fixed linear congruential sequence: the same image every run.
inline std::unique_ptr<Array2dVec3UInt8> RandomImage(int width, int height, std::uint32_t seed,
                                                     int border = 0)
{
    std::uint32_t state = seed;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>(state >> 24);
    };
    return MakeImage(width, height, [&next](int, int) { return Rgb8{next(), next(), next()}; },
                     border);
}

// A double RGB image whose pixel (x, y) channel c is f(x, y, c), with a
// border of 2 holding huge values that must never be read.
inline std::unique_ptr<Array2dVec3Real64> RealImage(int width, int height,
                                                    const std::function<double(int, int, int)>& f)
{
    std::unique_ptr<Array2dVec3Real64> image(new Array2dVec3Real64(width, height, 2, 2));
    for (std::int64_t i = 0; i < image->StorageCount(); ++i)
        image->Data()[i] = 1e30;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                image->Value(x, y, c) = f(x, y, c);
    return image;
}

// A value in 0 ... 1 that looks random across positions and channels.
inline double PseudorandomValue(int x, int y, int c)
{
    const unsigned h = (x * 73856093u) ^ (y * 19349663u) ^ (c * 83492791u);
    return ((h >> 8) % 1000) / 999.0;
}

// Gives an option of the process-wide table any value, also one that starts
// with a dash (which the command line takes only in quotes), registering the
// option first when the table does not hold it.
inline void SetAnyOption(const std::string& name, const std::string& value)
{
    LumivexTest::SetOption(name, "0");
    Oskavi::CmdOptions* options = Oskavi::CmdOptions::GetInstance();
    EXPECT_EQ(options->DoParseArgs({"regionTest", "--" + name, "\"" + value + "\""}, 0), "");
    EXPECT_EQ(options->GetString(name, ""), value);
}

} // namespace RegionTest
