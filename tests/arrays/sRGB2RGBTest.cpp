/*
 * Checks that sRGB2RGB turns an 8-bit three-channel array into a real64 one by mapping each value
 * v to (v / 255)^2.2 * 255. Width and border width are kept, and the border is left unwritten.
 */
#include "arrays/sRGB2RGB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace Oskavi::Core::Array;

TEST(sRGB2RGB, PowerCurveOnEveryValue)
{
    // Each x holds the byte x in all three channels, so one row covers all 256 inputs.
    Array2dVec3UInt8 src(256, 1, 1, 1);
    for (int x = 0; x < 256; ++x)
        for (int c = 0; c < 3; ++c)
            src.Value(x, 0, c) = static_cast<unsigned char>(x);
    Array2dVec3Real64* dst = nullptr;
    sRGB2RGB(dst, &src);
    std::unique_ptr<Array2dVec3Real64> owner(dst);
    ASSERT_NE(dst, nullptr);
    EXPECT_EQ(dst->Width(), 256);
    EXPECT_EQ(dst->BorderWidth(), 1);
    EXPECT_EQ(dst->Value(0, 0, 0), 0.0);
    EXPECT_EQ(dst->Value(255, 0, 1), 255.0);
    EXPECT_EQ(dst->Value(128, 0, 2), 55.97752810909131);
    for (int x = 0; x < 256; ++x)
        EXPECT_EQ(dst->Value(x, 0, 1), std::pow(x / 255.0, 2.2) * 255.0);
    EXPECT_EQ(dst->Value(-1, 0, 0), 0.0) << "the border is not written";
}

} // namespace
