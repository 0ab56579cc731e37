/*
 * Checks that MakeRoi copies an inclusive rectangle, given by its left, top, right and bottom,
 * into a new array without a border. Rectangles may reach into the source's border, but not past
 * it. One that does, or one turned inside out, is refused with null and an error on stderr that
 * lists each edge with its limit.
 */
#include "arrays/MakeRoi.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Oskavi::Core::Array;
using Oskavi::Core::Geometry::Rectangle;

// A 10 x 10 image with the given border whose every value tells where it is.
std::unique_ptr<Array2dVec3UInt8> NumberedImage(int border)
{
    // Each value encodes row, column and channel with a row stride of 16. With border 2 the
    // largest value is 13 * 16 + 13 + 2 = 223, which still fits a byte.
    std::unique_ptr<Array2dVec3UInt8> a(new Array2dVec3UInt8(10, 10, border, border));
    for (int y = -border; y < 10 + border; ++y)
        for (int x = -border; x < 10 + border; ++x)
            for (int c = 0; c < 3; ++c)
                a->Value(x, y, c) = static_cast<unsigned char>((y + border) * 16 + x + border + c);
    return a;
}

TEST(MakeRoi, CopiesTheRectangle)
{
    auto src = NumberedImage(2);
    struct Case
    {
        Rectangle rect;
    } cases[] = {{Rectangle(0, 0, 9, 9)}, {Rectangle(3, 4, 3, 4)}, {Rectangle(-2, -2, 4, 1)},
                 {Rectangle(5, 6, 11, 11)}};
    for (const Case& c : cases) {
        std::unique_ptr<Array2dVec3UInt8> roi(MakeRoi(src.get(), c.rect));
        ASSERT_NE(roi, nullptr);
        EXPECT_EQ(roi->Width(), c.rect.mRight + 1 - c.rect.mLeft);
        EXPECT_EQ(roi->Height(), c.rect.mBottom + 1 - c.rect.mTop);
        EXPECT_EQ(roi->BorderWidth(), 0);
        for (int y = 0; y < roi->Height(); ++y)
            for (int x = 0; x < roi->Width(); ++x)
                for (int c3 = 0; c3 < 3; ++c3)
                    ASSERT_EQ(roi->Value(x, y, c3),
                              src->Value(c.rect.mLeft + x, c.rect.mTop + y, c3));
    }
}

TEST(MakeRoi, RefusesARectangleOutsideTheBorder)
{
    // With no border the limits are 0 for left and top and 10 for right and bottom. An edge at 10
    // already counts as outside.
    auto src = NumberedImage(0);
    const char* prefix = "[ERROR] Segfault highly likely due to too small border in MakeRoi "
                         "(therefore aborted): ";
    struct Case
    {
        Rectangle rect;
        const char* values;
    } cases[] = {
        {Rectangle(0, 0, 10, 9),
         "left=0; limit=0; top=0; limit=0; right=10; limit=10; bottom=9; limit=10\n"},
        {Rectangle(-1, 0, 5, 5),
         "left=-1; limit=0; top=0; limit=0; right=5; limit=10; bottom=5; limit=10\n"},
        {Rectangle(0, -1, 5, 5),
         "left=0; limit=0; top=-1; limit=0; right=5; limit=10; bottom=5; limit=10\n"},
        {Rectangle(0, 0, 5, 10),
         "left=0; limit=0; top=0; limit=0; right=5; limit=10; bottom=10; limit=10\n"},
        // Turned inside out: a negative size.
        {Rectangle(6, 0, 2, 5),
         "left=6; limit=0; top=0; limit=0; right=2; limit=10; bottom=5; limit=10\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        Array2dVec3UInt8* roi = MakeRoi(src.get(), c.rect);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(roi, nullptr);
        EXPECT_EQ(err, std::string(prefix) + c.values);
    }
}

} // namespace
