#pragma once

// Images for the detector tests: synthetic squares and blobs, and crops of the
// sample photographs; and the shapes of the detectors' log texts.

#include "arrays/Array2dTem.h"
#include "arrays/ReadJpg.h"
#include "arrays/ReadPng.h"
#include "features/PointDescriptorTable.h"
#include "support/TestSupport.h"
#include "support/TimerText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <cctype>
#include <string>

namespace DetectorTest {

using Oskavi::Core::Array::Array2dScalarReal64;
using Oskavi::Core::Array::Array2dVec3UInt8;
using Oskavi::Core::Feature::PointDescriptorTable;

inline std::unique_ptr<Array2dVec3UInt8> UniformImage(int width, int height, unsigned char value)
{
    std::unique_ptr<Array2dVec3UInt8> image(new Array2dVec3UInt8(width, height, 0, 0));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                image->Value(x, y, c) = value;
    return image;
}

// A square of the given color with its top-left pixel at (left, top) on a
// black image.
inline std::unique_ptr<Array2dVec3UInt8> SquareImage(int width, int height, int left, int top,
                                                     int side, unsigned char r = 255,
                                                     unsigned char g = 255, unsigned char b = 255)
{
    std::unique_ptr<Array2dVec3UInt8> image = UniformImage(width, height, 0);
    const unsigned char color[3] = {r, g, b};
    for (int y = top; y < top + side; ++y)
        for (int x = left; x < left + side; ++x)
            for (int c = 0; c < 3; ++c)
                image->Value(x, y, c) = color[c];
    return image;
}

// exp(-r^2 / (2 sigma^2)) around (cx, cy), times amplitude.
inline double Blob(double x, double y, double cx, double cy, double sigma, double amplitude)
{
    const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
    return amplitude * std::exp(-r2 / (2.0 * sigma * sigma));
}

inline std::unique_ptr<Array2dScalarReal64> GrayBlob(int size, double sigma)
{
    std::unique_ptr<Array2dScalarReal64> gray(new Array2dScalarReal64(size, size, 0, 0));
    const double c = size / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            gray->Value(x, y) = Blob(x, y, c, c, sigma, 1.0);
    return gray;
}

inline std::unique_ptr<Array2dVec3UInt8> BlobImage(int size, double sigma)
{
    std::unique_ptr<Array2dVec3UInt8> image(new Array2dVec3UInt8(size, size, 0, 0));
    const double c = size / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            for (int k = 0; k < 3; ++k)
                image->Value(x, y, k) =
                    static_cast<unsigned char>(std::lround(Blob(x, y, c, c, sigma, 250.0)));
    return image;
}

// The sample photograph, decoded; null when it cannot be read.
inline std::unique_ptr<Array2dVec3UInt8> Photograph(const std::string& name)
{
    std::string bytes = LumivexTest::ReadWholeFile(LumivexTest::DataFile(name));
    Array2dVec3UInt8* image = nullptr;
    if (bytes.empty())
        return nullptr;
    if (name.size() > 4 && name.substr(name.size() - 4) == ".png")
        Oskavi::Core::Array::ReadPngFromMemory(image, &bytes[0], static_cast<int>(bytes.size()));
    else
        Oskavi::Core::Array::ReadJpgFromMemory(image, &bytes[0], static_cast<int>(bytes.size()));
    return std::unique_ptr<Array2dVec3UInt8>(image);
}

// A border-less copy of width x height pixels from (left, top).
inline std::unique_ptr<Array2dVec3UInt8> Crop(const Array2dVec3UInt8& image, int left, int top,
                                              int width, int height)
{
    std::unique_ptr<Array2dVec3UInt8> crop(new Array2dVec3UInt8(width, height, 0, 0));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                crop->Value(x, y, c) = image.Value(left + x, top + y, c);
    return crop;
}

// Whether the rows come by cornerness, largest first.
inline bool SortedByCornerness(const PointDescriptorTable& table)
{
    for (int i = 1; i < table.GetSize(); ++i)
        if (table.Cornerness()[i] > table.Cornerness()[i - 1])
            return false;
    return true;
}

inline bool AllOrientationsZero(const PointDescriptorTable& table)
{
    for (int i = 0; i < table.GetSize(); ++i)
        if (table.Orientation()[i] != 0.0)
            return false;
    return true;
}

// Whether text is prefix, a whole number, then suffix.
inline bool IsCountText(const std::string& text, const std::string& prefix,
                        const std::string& suffix)
{
    return text.size() > prefix.size() + suffix.size() &&
           text.compare(0, prefix.size(), prefix) == 0 &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0 &&
           LumivexTest::IsDigits(text, prefix.size(), text.size() - suffix.size());
}

// Whether text is prefix followed by a time as timers write it, "%dh%dm%.2fs".
inline bool IsTimeText(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0 &&
           LumivexTest::IsTimerText(text.substr(prefix.size()));
}

} // namespace DetectorTest
