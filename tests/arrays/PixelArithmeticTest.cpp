/*
 * Tests the element-wise operations on 2-D arrays with borders: binary and scalar arithmetic on
 * gray arrays, per-channel scaling, powers and channel projection on color arrays, copying with
 * Set, and summing with PixSum. Each operation takes its destination by pointer reference. A null
 * destination receives a new array, which the test then owns and deletes, while a given
 * destination, even the source itself, is written in place. Only inner pixels are compared, and
 * the Gray helper puts a marker in the border so that a stray read or write would show.
 */
#include "arrays/PixelArithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using namespace Oskavi::Core::Array;
using Oskavi::Core::Array::Element::Vec3Int32;
using Oskavi::Core::Array::Element::Vec3Real64;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A gray array with the given border whose inner pixels are the values given
// row by row and whose border holds a marker.
std::unique_ptr<Array2dScalarReal64> Gray(int w, int h, int border, std::initializer_list<double> v,
                                          double borderMark = -99)
{
    // The constructor takes the width, the height and the two border sizes. All storage, border
    // included, gets the marker first, then the inner pixels are filled row by row from v, which
    // must hold w x h values.
    std::unique_ptr<Array2dScalarReal64> a(new Array2dScalarReal64(w, h, border, border));
    for (std::int64_t i = 0; i < a->StorageCount(); ++i)
        a->Data()[i] = borderMark;
    auto it = v.begin();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a->Value(x, y) = *it++;
    return a;
}

TEST(PixelArithmetic, NullDestinationIsCloneOfFirstSourceAndBorderStaysUntouched)
{
    auto a = Gray(4, 3, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    Array2dScalarReal64* dst = nullptr;
    // dst is null, so MulVal makes a new array, which the unique_ptr below then owns.
    MulVal(dst, a.get(), 0.5);
    std::unique_ptr<Array2dScalarReal64> owner(dst);
    EXPECT_EQ(dst->Width(), 4);
    EXPECT_EQ(dst->Height(), 3);
    EXPECT_EQ(dst->BorderWidth(), 2);
    EXPECT_EQ(dst->BorderHeight(), 2);
    int written = 0;
    // The loops run from -2 up to the width and height plus one, covering every border pixel. The
    // new array's border reads 0.0, not the source's -99 marker, and an inner pixel holds half its
    // 1-based position: (3, 2) gives 0.5 x 12 = 6.
    for (int y = -2; y < 5; ++y)
        for (int x = -2; x < 6; ++x) {
            const bool inner = x >= 0 && x < 4 && y >= 0 && y < 3;
            if (inner) {
                EXPECT_EQ(dst->Value(x, y), 0.5 * (y * 4 + x + 1));
                ++written;
            } else {
                EXPECT_EQ(dst->Value(x, y), 0.0);
            }
        }
    // All 4 x 3 inner pixels were reached.
    EXPECT_EQ(written, 12);
}

TEST(PixelArithmetic, GrayMembers)
{
    auto a = Gray(3, 1, 1, {0, 1, kNaN});
    // B has no border while A has one, so the operations are run on sources whose borders differ.
    auto b = Gray(3, 1, 0, {0, 0, 1});
    struct Case
    {
        const char* name;
        // Captureless lambdas convert to this plain function pointer, which lets binary and scalar
        // operations share one table; the scalar cases ignore the third argument.
        void (*op)(Array2dScalarReal64*&, Array2dScalarReal64*, Array2dScalarReal64*);
        // With A = {0, 1, NaN} and B = {0, 0, 1}, Mul gives 0, 0 and NaN, and DivVal by zero gives
        // 0/0 = NaN, 1/0 = infinity and NaN.
        double want[3];
    } cases[] = {
        {"Atan2",
         [](Array2dScalarReal64*& d, Array2dScalarReal64* x, Array2dScalarReal64* y) { Atan2(d, x, y); },
         {0.0, M_PI / 2, 0.0}},
        {"Sub", [](Array2dScalarReal64*& d, Array2dScalarReal64* x, Array2dScalarReal64* y) { Sub(d, x, y); },
         {0, 1, kNaN}},
        {"Add", [](Array2dScalarReal64*& d, Array2dScalarReal64* x, Array2dScalarReal64* y) { Add(d, x, y); },
         {0, 1, kNaN}},
        {"Mul", [](Array2dScalarReal64*& d, Array2dScalarReal64* x, Array2dScalarReal64* y) { Mul(d, x, y); },
         {0, 0, kNaN}},
        {"DivVal by 0",
         [](Array2dScalarReal64*& d, Array2dScalarReal64* x, Array2dScalarReal64*) { DivVal(d, x, 0.0); },
         {kNaN, kInf, kNaN}},
        {"AddVal", [](Array2dScalarReal64*& d, Array2dScalarReal64* x, Array2dScalarReal64*) { AddVal(d, x, 2.5); },
         {2.5, 3.5, kNaN}},
    };
    for (const Case& c : cases) {
        Array2dScalarReal64* dst = nullptr;
        c.op(dst, a.get(), b.get());
        std::unique_ptr<Array2dScalarReal64> owner(dst);
        for (int x = 0; x < 3; ++x) {
            // NaN never equals itself, so an expected NaN is checked with isnan rather than
            // EXPECT_EQ.
            if (std::isnan(c.want[x]))
                EXPECT_TRUE(std::isnan(dst->Value(x, 0))) << c.name << " " << x;
            else
                EXPECT_EQ(dst->Value(x, 0), c.want[x]) << c.name << " " << x;
        }
    }
    // 3 - 5 = -2 rather than 2 pins the operand order of Sub.
    auto s = Gray(2, 1, 0, {3, 4});
    auto t = Gray(2, 1, 0, {5, 1});
    Array2dScalarReal64* diff = nullptr;
    Sub(diff, s.get(), t.get());
    EXPECT_EQ(diff->Value(0, 0), -2.0) << "a - b, not b - a";
    delete diff;
    auto n = Gray(2, 1, 0, {16, -1});
    Array2dScalarReal64* root = nullptr;
    // The root of -1 gives NaN, just as std::sqrt does.
    Sqrt(root, n.get());
    EXPECT_EQ(root->Value(0, 0), 4.0);
    EXPECT_TRUE(std::isnan(root->Value(1, 0)));
    delete root;
}

TEST(PixelArithmetic, InPlaceGivesTheSameResult)
{
    auto a = Gray(5, 2, 1, {1.5, -2, 3.25, 7, 0.1, 9, 8, 7, 6, 5});
    // B's border of 3 against A's 1 shows that only inner pixels take part.
    auto b = Gray(5, 2, 3, {2, 2, 2, 2, 2, 3, 3, 3, 3, 3});
    Array2dScalarReal64* fresh = nullptr;
    Mul(fresh, a.get(), b.get());
    // With the source itself as the destination, A is overwritten, and each pixel must still equal
    // the result computed into a fresh array.
    Array2dScalarReal64* same = a.get();
    Mul(same, a.get(), b.get());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(a->Value(x, y), fresh->Value(x, y));
    delete fresh;

    auto c = Gray(3, 1, 0, {1, 2, 3});
    Array2dScalarReal64* freshScaled = nullptr;
    MulVal(freshScaled, c.get(), 0.1);
    Array2dScalarReal64* inPlace = c.get();
    // Same check for a scalar factor; 0.1 is inexact, so the in-place and fresh results must round
    // alike.
    MulVal(inPlace, c.get(), 0.1);
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(c->Value(x, 0), freshScaled->Value(x, 0));
    delete freshScaled;
}

TEST(PixelArithmetic, DivValIsATrueDivision)
{
    // 5 / 3 and 5 * (1 / 3) differ in the last bit.
    auto a = Gray(1, 1, 0, {5.0});
    Array2dScalarReal64* dst = nullptr;
    DivVal(dst, a.get(), 3.0);
    EXPECT_EQ(dst->Value(0, 0), 5.0 / 3.0);
    EXPECT_NE(dst->Value(0, 0), 5.0 * (1.0 / 3.0));
    delete dst;
}

TEST(PixelArithmetic, ColorMembers)
{
    // Two pixels with a one-pixel border, where values[i] lands in pixel i / 3, channel i % 3; 128
    // is pixel 1, channel 2.
    Array2dVec3UInt8 rgb(2, 1, 1, 1);
    const unsigned char values[6] = {200, 10, 255, 0, 1, 128};
    for (int i = 0; i < 6; ++i)
        rgb.Value(i / 3, 0, i % 3) = values[i];

    Array2dVec3Real64* same = nullptr;
    // An integer factor per channel on 8-bit pixels yields doubles, so 200 x 2 = 400 is kept
    // rather than clipped to 255, and channel 2 is scaled by -3.
    MulVal(same, &rgb, Vec3Int32(1, 1, 1));
    Array2dVec3Real64* doubled = nullptr;
    MulVal(doubled, &rgb, Vec3Int32(2, 2, -3));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(same->Value(i / 3, 0, i % 3), values[i]);
        EXPECT_EQ(doubled->Value(i / 3, 0, i % 3), (i % 3 == 2 ? -3.0 : 2.0) * values[i]);
    }
    EXPECT_EQ(doubled->Value(0, 0, 0), 400.0) << "no clipping";
    EXPECT_EQ(same->BorderWidth(), 1);

    Array2dVec3Real64* scaled = nullptr;
    // Pixel 1, channel 2 holds 128 in same, and 128 x 2 = 256.
    MulVal(scaled, same, Vec3Real64(0.5, 1, 2));
    EXPECT_EQ(scaled->Value(1, 0, 2), 256.0);

    Array2dVec3Real64 sixteen(1, 1, 0, 0);
    for (int c = 0; c < 3; ++c)
        sixteen.Value(0, 0, c) = c == 2 ? -16.0 : 16.0;
    Array2dVec3Real64* root = nullptr;
    // A power of 0.5 acts as a per-channel square root, so the third channel's -16 gives NaN.
    Pow(root, &sixteen, 0.5);
    EXPECT_EQ(root->Value(0, 0, 0), 4.0);
    EXPECT_EQ(root->Value(0, 0, 1), 4.0);
    EXPECT_TRUE(std::isnan(root->Value(0, 0, 2)));

    struct Case
    {
        int dimension, channel;
    } cases[] = {{1, 0}, {2, 1}, {3, 2}, {4, 0}, {-1, 0}};
    for (const Case& c : cases) {
        Array2dScalarReal64* plane = nullptr;
        // The projected plane keeps the source's border of 1, and projection works from both 8-bit
        // and double sources.
        ProjectRange(plane, &rgb, c.dimension);
        EXPECT_EQ(plane->BorderWidth(), 1);
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(plane->Value(x, 0), values[x * 3 + c.channel]) << c.dimension;
        Array2dScalarReal64* fromDouble = nullptr;
        ProjectRange(fromDouble, scaled, c.dimension);
        EXPECT_EQ(fromDouble->Value(1, 0), scaled->Value(1, 0, c.channel));
        delete plane;
        delete fromDouble;
    }
    delete same;
    delete doubled;
    delete scaled;
    delete root;
}

TEST(PixelArithmetic, SetIsDrivenByTheSource)
{
    auto a = Gray(2, 2, 0, {1, 2, 3, 4});
    auto big = Gray(3, 3, 1, {9, 9, 9, 9, 9, 9, 9, 9, 9});
    // A 2 x 2 source is set into a 3 x 3 destination with a border. Only the top-left 2 x 2 pixels
    // change; the other 9s and the -99 border marker stay.
    Array2dScalarReal64* dst = big.get();
    Set(dst, a.get());
    const double want[9] = {1, 2, 9, 3, 4, 9, 9, 9, 9};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(big->Value(i % 3, i / 3), want[i]);
    EXPECT_EQ(big->Value(-1, -1), -99.0);

    Array2dScalarReal64* copy = nullptr;
    // With a null destination, Set makes a new copy of the source.
    Set(copy, a.get());
    EXPECT_EQ(copy->Value(1, 1), 4.0);
    delete copy;
}

TEST(PixelArithmetic, PixSumOfInnerPixels)
{
    for (int border : {0, 2}) {
        // The border holds 1000, so a border pixel in the sum would show; with a border of 0 or 2,
        // the sum must be 1 + 2 + 3 + 4 = 10.
        auto a = Gray(2, 2, border, {1, 2, 3, 4}, 1000);
        EXPECT_EQ(PixSum(a.get()), 10.0);
    }
    // A width of 5 with a height of 0 holds no inner pixels, so the sum is 0.
    Array2dScalarReal64 empty(5, 0, 1, 1);
    EXPECT_EQ(PixSum(&empty), 0.0);
}

} // namespace
