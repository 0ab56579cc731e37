/*
 * Tests the block reductions: IntegrateReduce sums each f x f block, dropping leftover rows and
 * columns, and IntegrateReduceWeighted sums a wider weighted window over a mirrored image. Both
 * fill a null or wrongly sized result with a new array of width / f by height / f, and both refuse
 * factors below one.
 */
#include "arrays/IntegrateReduce.h"

#include "FilterTestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Oskavi::Core::Array;
using FilterTest::Mirror;
using FilterTest::Plane;
using FilterTest::Texture;

// dst starts null so the reduction makes the array; the result is null when the call is refused.
std::unique_ptr<Array2dScalarReal64> Reduce(Array2dScalarReal64* src, int f, bool weighted)
{
    Array2dScalarReal64* dst = nullptr;
    if (weighted)
        IntegrateReduceWeighted(dst, src, f);
    else
        IntegrateReduce(dst, src, f);
    return std::unique_ptr<Array2dScalarReal64>(dst);
}

TEST(IntegrateReduce, OnesGiveTheBlockAreaAndLeftoverRowsAndColumnsAreIgnored)
{
    // 5 / 2 = 2 blocks each way, so row 4 and column 4 are left out and each block sums four ones.
    auto ones = Plane(5, 5, 0, [](int, int) { return 1.0; });
    auto r = Reduce(ones.get(), 2, false);
    ASSERT_EQ(r->Width(), 2);
    ASSERT_EQ(r->Height(), 2);
    EXPECT_EQ(r->BorderWidth(), 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(r->Value(x, y), 4.0);
}

TEST(IntegrateReduce, SumsEachRowOfABlockThenAddsTheRowsInOrder)
{
    // The tiny x term makes the rounding depend on the order of the sums, so the exact comparison
    // below holds only if each row of a block is summed left to right and the rows are then added
    // top to bottom.
    auto src = Plane(23, 17, 0, [](int x, int y) { return Texture(x, y) / 3.0 + 1e-7 * x; });
    for (int f : {1, 2, 3, 5, 8}) {
        auto r = Reduce(src.get(), f, false);
        ASSERT_EQ(r->Width(), 23 / f);
        ASSERT_EQ(r->Height(), 17 / f);
        for (int j = 0; j < 17 / f; ++j)
            for (int i = 0; i < 23 / f; ++i) {
                double total = 0.0;
                for (int y = j * f; y < j * f + f; ++y) {
                    double row = 0.0;
                    for (int x = i * f; x < i * f + f; ++x)
                        row += src->Value(x, y);
                    total = row + total;
                }
                EXPECT_EQ(r->Value(i, j), total) << f;
            }
    }
}

TEST(IntegrateReduce, ReusesAResultOfTheRightSizeOnly)
{
    auto ones = Plane(6, 4, 0, [](int, int) { return 1.0; });
    for (bool weighted : {false, true}) {
        // A 3 x 2 result is the right size for 6 x 4 reduced by 2, so it is kept even with its
        // border of 1, and its 99 is overwritten with 4.
        Array2dScalarReal64* right = new Array2dScalarReal64(3, 2, 1, 1);
        right->Value(1, 1) = 99.0;
        Array2dScalarReal64* dst = right;
        weighted ? IntegrateReduceWeighted(dst, ones.get(), 2)
                 : IntegrateReduce(dst, ones.get(), 2);
        EXPECT_EQ(dst, right);
        EXPECT_NEAR(dst->Value(1, 1), 4.0, 1e-12);
        delete dst;

        // A 4 x 4 result is the wrong size, so dst comes back as a 3 x 2 array.
        dst = new Array2dScalarReal64(4, 4, 0, 0);
        weighted ? IntegrateReduceWeighted(dst, ones.get(), 2)
                 : IntegrateReduce(dst, ones.get(), 2);
        EXPECT_EQ(dst->Width(), 3);
        EXPECT_EQ(dst->Height(), 2);
        delete dst;
    }
}

TEST(IntegrateReduce, RefusesFactorsBelowOne)
{
    auto src = Plane(4, 4, 0, Texture);
    for (bool weighted : {false, true}) {
        FilterTest::CategoryLog log(weighted ? "Oskavi.Core.Array.IntegrateReduceWeighted"
                                             : "Oskavi.Core.Array.IntegrateReduce");
        // Both 0 and -2 give no result; the log is checked only for the message about 0.
        EXPECT_EQ(Reduce(src.get(), 0, weighted), nullptr);
        EXPECT_EQ(Reduce(src.get(), -2, weighted), nullptr);
        EXPECT_NE(log.Text().find("reduction factor 0 is below 1"), std::string::npos);
    }
}

TEST(IntegrateReduceWeighted, OnesGiveTheBlockAreaEverywhere)
{
    // For f = 2 the weights are 0.33, 0.67, 0.67, 0.33, which sum to 2, so with mirroring each
    // cell is 2 x 2 = 4, edges included. The 9 x 7 plane gives 4 x 3 cells.
    auto ones = Plane(9, 7, 0, [](int, int) { return 1.0; });
    auto r = Reduce(ones.get(), 2, true);
    ASSERT_EQ(r->Width(), 4);
    ASSERT_EQ(r->Height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_NEAR(r->Value(x, y), 4.0, 1e-12);
}

TEST(IntegrateReduceWeighted, MatchesTheWeightedWindowOverTheMirroredImage)
{
    auto src = Plane(20, 14, 0, Texture);
    for (int f : {2, 3, 4}) {
        auto r = Reduce(src.get(), f, true);
        // The window has f + 2 taps and starts one pixel before the block, with its outer two taps
        // on each side at 0.33 and 0.67. For f = 3 that is 0.33, 0.67, 1, 0.67, 0.33, which sum to
        // 3.
        std::vector<double> weight(f + 2, 1.0);
        weight[0] = weight[f + 1] = 0.33;
        weight[1] = weight[f] = 0.67;
        for (int j = 0; j < 14 / f; ++j)
            for (int i = 0; i < 20 / f; ++i) {
                double want = 0.0;
                for (int b = 0; b < f + 2; ++b)
                    for (int a = 0; a < f + 2; ++a)
                        want += weight[b] * weight[a] *
                                src->Value(Mirror(i * f - 1 + a, 20), Mirror(j * f - 1 + b, 14));
                EXPECT_NEAR(r->Value(i, j), want, 1e-9) << f << " " << i << "," << j;
            }
    }
    EXPECT_EQ(src->BorderWidth(), 0) << "a source without border is copied";

    // With a border of 1, the reduction fills that border by mirroring, so index -1 takes the
    // value at 0.
    auto bordered = Plane(6, 6, 1, [](int x, int y) { return x + 10.0 * y; });
    auto r = Reduce(bordered.get(), 2, true);
    EXPECT_EQ(bordered->Value(-1, 2), bordered->Value(0, 2)) << "its own border is mirrored";
    EXPECT_EQ(bordered->Value(3, -1), bordered->Value(3, 0));
}

} // namespace
