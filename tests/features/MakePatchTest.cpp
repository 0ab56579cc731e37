#include "features/MakePatch.h"

#include "RegionTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

namespace {

using Oskavi::Core::Array::Array2dVec3UInt8;
using Oskavi::Core::Feature::MakePatch;
using RegionTest::Rgb8;

// A 30 x 20 image with a 120-pixel border in which every pixel, border
// included, encodes its own position (modulo 256), so a patch shows where it
// came from.
std::unique_ptr<Array2dVec3UInt8> PositionImage()
{
    std::unique_ptr<Array2dVec3UInt8> image(new Array2dVec3UInt8(30, 20, 120, 120));
    for (int y = -120; y < 140; ++y)
        for (int x = -120; x < 150; ++x) {
            image->Value(x, y, 0) = static_cast<unsigned char>(x + 120);
            image->Value(x, y, 1) = static_cast<unsigned char>(y + 120);
            image->Value(x, y, 2) = 7;
        }
    return image;
}

// Checks that the patch is the square of the given radius around (x, y).
void ExpectSquare(const Array2dVec3UInt8* patch, int x, int y, int radius)
{
    ASSERT_NE(patch, nullptr);
    ASSERT_EQ(patch->Width(), 2 * radius + 1);
    ASSERT_EQ(patch->Height(), 2 * radius + 1);
    EXPECT_EQ(patch->BorderWidth(), 0);
    EXPECT_EQ(patch->BorderHeight(), 0);
    for (int row = 0; row < patch->Height(); ++row)
        for (int col = 0; col < patch->Width(); ++col) {
            ASSERT_EQ(patch->Value(col, row, 0), (x - radius + col + 120) & 0xFF);
            ASSERT_EQ(patch->Value(col, row, 1), (y - radius + row + 120) & 0xFF);
        }
}

TEST(MakePatch, CutsTheSquareOrFallsBackToRadius120)
{
    const std::unique_ptr<Array2dVec3UInt8> image = PositionImage();
    struct Case
    {
        int x, y, radius, expectedRadius;
    };
    const Case cases[] = {
        {5, 6, 0, 0},      // a single pixel
        {0, 0, 50, 50},    // upper left part from the border
        {0, 0, 200, 120},  // leaves the border: radius 120 instead
        {29, 19, 120, 120}, // the last inner pixel still has its full square
        {10, 10, -3, 120}, // a negative radius cuts nothing sensible: fallback
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " r " +
                     std::to_string(c.radius));
        Array2dVec3UInt8* patch = nullptr;
        MakePatch(patch, image.get(), c.x, c.y, c.radius);
        std::unique_ptr<Array2dVec3UInt8> owner(patch);
        ExpectSquare(patch, c.x, c.y, c.expectedRadius);
    }
}

TEST(MakePatch, FailsWithTheBoundsOfTheFallbackSquare)
{
    const std::unique_ptr<Array2dVec3UInt8> image = PositionImage();
    struct Case
    {
        int x, y;
        const char* message;
    };
    const Case cases[] = {
        {30 + 5, 3,
         "left=-85; limit=-120; top=-117; limit=-120; right=155; limit=150; bottom=123; "
         "limit=140"},
        // Bounds of a far-off centre are reported as they are, not wrapped.
        {INT_MAX, 3,
         "left=2147483527; limit=-120; top=-117; limit=-120; right=2147483767; limit=150; "
         "bottom=123; limit=140"},
    };
    for (const Case& c : cases) {
        // A stale pointer in patch must be replaced by null.
        int stale = 0;
        Array2dVec3UInt8* patch = reinterpret_cast<Array2dVec3UInt8*>(&stale);
        testing::internal::CaptureStderr();
        MakePatch(patch, image.get(), c.x, c.y, 120);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(patch, nullptr);
        EXPECT_EQ(err, std::string("[ERROR] Segfault highly likely due to too small border in "
                                   "MakeRoi (therefore aborted): ") +
                           c.message + "\n");
    }
}

} // namespace
