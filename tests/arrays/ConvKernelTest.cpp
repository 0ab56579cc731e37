#include "arrays/ConvKernel.h"

#include "FilterTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace Oskavi::Core::Array;
using FilterTest::DirectSeparable2d;
using FilterTest::Kernel;
using FilterTest::MaxDifference;
using FilterTest::Mirror;
using FilterTest::Plane;
using FilterTest::SameBits;
using FilterTest::Texture;

// The two passes written out with explicit mirror indexing: the x pass into a
// plain table, then the y pass over it, each sum from 0.0 in tap order.
std::vector<double> SeparatedInOrder(const Array2dScalarReal64& src, const std::vector<double>& kx,
                                     const std::vector<double>& ky)
{
    const int w = static_cast<int>(src.Width());
    const int h = static_cast<int>(src.Height());
    std::vector<double> tmp(w * h), out(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double sum = 0.0;
            for (int k = 0; k < static_cast<int>(kx.size()); ++k)
                sum += kx[k] * src.Value(Mirror(x - static_cast<int>(kx.size()) / 2 + k, w), y);
            tmp[y * w + x] = sum;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double sum = 0.0;
            for (int k = 0; k < static_cast<int>(ky.size()); ++k)
                sum += ky[k] * tmp[Mirror(y - static_cast<int>(ky.size()) / 2 + k, h) * w + x];
            out[y * w + x] = sum;
        }
    return out;
}

TEST(ConvKernelSeparated, MatchesDirectSumsAndIsBitExactForEveryPassOrder)
{
    // Odd and even heights (the y pass makes two rows at a time), and a y
    // kernel of more than eight taps (summed eight at a time).
    struct Case
    {
        int height;
        std::vector<double> ky;
    };
    const std::vector<double> kx = {0.1, -0.25, 0.3, 0.7, 0.15};
    const Case cases[] = {
        {11, {-0.2, 0.9, 0.6, 0.4, -0.5, 0.05, 0.125}},
        {12, {-0.2, 0.9, 0.6, 0.4, -0.5, 0.05, 0.125}},
        {12, {0.01, -0.2, 0.9, 0.6, 0.4, -0.5, 0.05, 0.125, 1e-4, 0.3, -0.07}},
        {13, {0.01, -0.2, 0.9, 0.6, 0.4, -0.5, 0.05, 0.125, 1e-4, 0.3, -0.07}},
    };
    auto kernelX = Kernel(kx);
    for (const Case& c : cases) {
        auto kernelY = Kernel(c.ky);
        std::unique_ptr<Array2dScalarReal64> first;
        for (int order : {0, 1, 2, 6}) {
            for (int border : {0, 6}) {
                auto src = Plane(19, c.height, border, Texture);
                Array2dScalarReal64* dst = nullptr;
                ConvKernelSeparated(dst, src.get(), kernelX.get(), kernelY.get(), order, nullptr);
                std::unique_ptr<Array2dScalarReal64> owner(dst);
                ASSERT_NE(dst, nullptr);
                EXPECT_EQ(dst->Width(), 19);
                EXPECT_EQ(dst->Height(), c.height);
                EXPECT_LT(MaxDifference(*dst, DirectSeparable2d(*src, kx, c.ky)), 1e-10);
                const std::vector<double> want = SeparatedInOrder(*src, kx, c.ky);
                EXPECT_EQ(MaxDifference(*dst, want), 0.0)
                    << "order " << order << ", height " << c.height << ", "
                    << c.ky.size() << " taps";
                if (!first)
                    first.reset(owner.release());
                else
                    EXPECT_TRUE(SameBits(*dst, *first));
            }
        }
    }
}

TEST(ConvKernelSeparated, ResultConventions)
{
    auto kernel = Kernel({0.25, 0.5, 0.25});
    auto reference = Plane(6, 5, 0, Texture);
    Array2dScalarReal64* want = nullptr;
    ConvKernelSeparated(want, reference.get(), kernel.get(), kernel.get(), 6, nullptr);
    std::unique_ptr<Array2dScalarReal64> wantOwner(want);

    // A source whose border is too narrow is copied: the result of dst == src
    // is then written into src itself.
    auto narrow = Plane(6, 5, 0, Texture);
    Array2dScalarReal64* dst = narrow.get();
    ConvKernelSeparated(dst, narrow.get(), kernel.get(), kernel.get(), 6, nullptr);
    EXPECT_EQ(dst, narrow.get());
    EXPECT_TRUE(SameBits(*narrow, *want));

    // With a wide enough border the source is filtered itself, so dst == src
    // receives a new array with the source's borders.
    auto wide = Plane(6, 5, 2, Texture);
    dst = wide.get();
    ConvKernelSeparated(dst, wide.get(), kernel.get(), kernel.get(), 6, nullptr);
    std::unique_ptr<Array2dScalarReal64> fresh(dst);
    ASSERT_NE(dst, wide.get());
    EXPECT_EQ(dst->BorderWidth(), 2);
    EXPECT_TRUE(SameBits(*dst, *want));
    EXPECT_EQ(wide->Value(-1, 0), wide->Value(0, 0)) << "source border mirrored";

    // A given result is written without being resized.
    Array2dScalarReal64 given(6, 5, 3, 1);
    Array2dScalarReal64* givenPtr = &given;
    ConvKernelSeparated(givenPtr, reference.get(), kernel.get(), kernel.get(), 6, nullptr);
    EXPECT_EQ(givenPtr, &given);
    EXPECT_TRUE(SameBits(given, *want));
}

TEST(ConvKernelSeparated, KernelsWiderThanTheImageStayInsideTheArrays)
{
    // Half widths beyond the image: the mirror runs on into the copy's
    // border, and every read stays inside the bordered copy.
    auto kernel = Kernel({0.1, 0.1, 0.1, 0.4, 0.1, 0.1, 0.1});
    auto tiny = Plane(2, 3, 0, Texture);
    Array2dScalarReal64* dst = nullptr;
    ConvKernelSeparated(dst, tiny.get(), kernel.get(), kernel.get(), 6, nullptr);
    std::unique_ptr<Array2dScalarReal64> owner(dst);
    ASSERT_NE(dst, nullptr);
    EXPECT_EQ(dst->BorderWidth(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_TRUE(std::isfinite(dst->Value(x, y)));
}

TEST(ConvKernel1d, OnePassAlongEitherAxis)
{
    const std::vector<double> taps = {0.2, -0.7, 0.4, 1.1, 0.3};
    auto kernel = Kernel(taps);
    for (int dimension : {1, 2, 0}) {
        auto src = Plane(9, 7, 0, Texture);
        Array2dScalarReal64* dst = nullptr;
        ConvKernel1d(dst, src.get(), dimension, kernel.get());
        std::unique_ptr<Array2dScalarReal64> owner(dst);
        const std::vector<double> one = {1.0};
        const std::vector<double> want =
            dimension == 1 ? SeparatedInOrder(*src, taps, one) : SeparatedInOrder(*src, one, taps);
        EXPECT_EQ(MaxDifference(*dst, want), 0.0) << "dimension " << dimension;
        EXPECT_EQ(src->BorderWidth(), 0) << "the narrow source is left alone";

        // In place: a source without border is filtered into itself.
        Array2dScalarReal64* same = src.get();
        ConvKernel1d(same, src.get(), dimension, kernel.get());
        EXPECT_EQ(same, src.get());
        EXPECT_EQ(MaxDifference(*src, want), 0.0) << "in place, dimension " << dimension;
    }
}

TEST(ConvKernel1d, SourceWithEnoughBorderHasItsBorderMirrored)
{
    auto kernel = Kernel({0.25, 0.5, 0.25});
    auto src = Plane(4, 3, 1, [](int x, int y) { return x + 10.0 * y; });
    Array2dScalarReal64* dst = nullptr;
    ConvKernel1d(dst, src.get(), 1, kernel.get());
    std::unique_ptr<Array2dScalarReal64> owner(dst);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(src->Value(-1, y), src->Value(0, y));
        EXPECT_EQ(src->Value(4, y), src->Value(3, y));
    }
    EXPECT_EQ(src->Value(0, -1), -777.0) << "an x pass leaves the rows above alone";
    EXPECT_EQ(dst->Value(0, 1), 0.25 * 10 + 0.5 * 10 + 0.25 * 11);
}

} // namespace
