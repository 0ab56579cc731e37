/*
 * Checks the border fillers of 2-D arrays by reading whole rows, border included. Each case builds
 * a plane whose border is marked with m, so any border pixel a filler did not write still reads as
 * m. FuncBorderMirror2d is checked for mirroring that includes the edge pixel, its
 * rows-then-columns order, fills wider than the border and whole-pixel copies in color arrays.
 * PatSetBorder is checked for its propagate and constant rules, other type values and fills of one
 * side only. FuncBorderPropagateNormalized2d is checked by matching PatSetBorder.
 */
#include "arrays/Border.h"

#include "FilterTestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Oskavi::Core::Array;
using namespace Oskavi::Core::Array::Pattern;
using FilterTest::Plane;

const double m = -777.0; // the border mark of FilterTest::Plane

// One row of the array from column -border to width + border - 1.
std::vector<double> FullRow(const Array2dScalarReal64& a, int y)
{
    // Reads x from -BorderWidth to Width + BorderWidth - 1, so a width of 4 in a border of 3 gives
    // 10 values. Border pixels are read through negative and beyond-width indexes.
    std::vector<double> row;
    for (std::int64_t x = -a.BorderWidth(); x < a.Width() + a.BorderWidth(); ++x)
        row.push_back(a.Value(x, y));
    return row;
}

TEST(FuncBorderMirror2d, MirrorsColumnsWithTheEdgePixelIncluded)
{
    // Inner row a, b, c, d = 1, 2, 3, 4 in a border of 3.
    struct Case
    {
        int bw;
        std::vector<double> want;
    } cases[] = {
        {1, {m, m, 1, 1, 2, 3, 4, 4, m, m}},
        {2, {m, 2, 1, 1, 2, 3, 4, 4, 3, m}},
        {0, {m, m, m, 1, 2, 3, 4, m, m, m}},
    };
    // bh is 0 here. With bw 2 the left border reads 2, 1 (pixels 1 and 0) and the right border
    // reads 4, 3, so pixel -k copies pixel k - 1. bw 0 writes nothing, and the outermost border
    // column stays marked in every case.
    for (const Case& c : cases) {
        auto a = Plane(4, 1, 3, [](int x, int) { return x + 1.0; });
        FuncBorderMirror2d(a.get(), c.bw, 0);
        EXPECT_EQ(FullRow(*a, 0), c.want) << "bw " << c.bw;
        EXPECT_EQ(a->Value(0, -1), m) << "no rows without bh";
    }
}

TEST(FuncBorderMirror2d, MirrorsRowsThenColumnsSoCornersArePointMirrors)
{
    // Rows -1 and -2 copy rows 0 and 1, and rows 3 and 4 copy rows 2 and 1. The corner checks show
    // that the column mirror ran over rows that were already mirrored: (-2, -2) takes (1, 1),
    // which is 11, and (3, -1) takes (2, 0), which is 2.
    auto a = Plane(3, 3, 2, [](int x, int y) { return 10.0 * y + x; });
    FuncBorderMirror2d(a.get(), 2, 2);
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(a->Value(x, -2), a->Value(x, 1));
        EXPECT_EQ(a->Value(x, -1), a->Value(x, 0));
        EXPECT_EQ(a->Value(x, 3), a->Value(x, 2));
        EXPECT_EQ(a->Value(x, 4), a->Value(x, 1));
    }
    EXPECT_EQ(a->Value(-1, -1), 0.0);
    EXPECT_EQ(a->Value(-2, -2), 11.0);
    EXPECT_EQ(a->Value(4, 4), 11.0);
    EXPECT_EQ(a->Value(3, -1), 2.0);
}

TEST(FuncBorderMirror2d, WideFillRunsOnThroughEarlierBorderContents)
{
    // Row a, b = 1, 2 mirrored by 3: pixel -3 copies pixel 2, the first right
    // border pixel, still marked; pixel 4 copies pixel -1, just written.
    auto a = Plane(2, 1, 3, [](int x, int) { return x + 1.0; });
    FuncBorderMirror2d(a.get(), 3, 0);
    EXPECT_EQ(FullRow(*a, 0), (std::vector<double>{m, 2, 1, 1, 2, 2, 1, 1}));
}

TEST(FuncBorderMirror2d, FillWiderThanTheBorderStaysInsideTheArray)
{
    // A request of 5 by 5 on a border of 1 writes only that one ring. Rows -1 and 2 mirror rows 0
    // and 1 across all four columns.
    auto a = Plane(2, 2, 1, [](int x, int y) { return 1.0 + x + 2 * y; });
    FuncBorderMirror2d(a.get(), 5, 5);
    EXPECT_EQ(FullRow(*a, -1), (std::vector<double>{1, 1, 2, 2}));
    EXPECT_EQ(FullRow(*a, 2), (std::vector<double>{3, 3, 4, 4}));
}

TEST(FuncBorderMirror2d, ColorInstanceCopiesWholePixels)
{
    // Each channel of a border pixel comes from the same mirrored pixel, corners included. For
    // example, (-1, -1) holds pixel (0, 0) in all three channels.
    Array2dVec3UInt8 a(2, 1, 1, 1);
    for (int c = 0; c < 3; ++c) {
        a.Value(0, 0, c) = static_cast<unsigned char>(10 + c);
        a.Value(1, 0, c) = static_cast<unsigned char>(20 + c);
    }
    FuncBorderMirror2d(&a, 1, 1);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(a.Value(-1, 0, c), 10 + c);
        EXPECT_EQ(a.Value(2, 0, c), 20 + c);
        EXPECT_EQ(a.Value(-1, -1, c), 10 + c);
        EXPECT_EQ(a.Value(2, 1, c), 20 + c);
    }
}

TEST(PatSetBorder, PropagateAndConstantRules)
{
    auto two = [](int x, int y) { return 1.0 + x + 2 * y; }; // [[1, 2], [3, 4]]
    struct Case
    {
        const char* name;
        BorderType type;
        double f1, f3;
        std::vector<double> above, middle, below;
    } cases[] = {
        {"propagate", BorderPropagate, 1, 1, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}},
        {"propagate scaled", BorderPropagate, 2, 3, {6, 3, 6, 6}, {6, 3, 4, 4}, {6, 3, 4, 4}},
        {"constant", BorderConstant, 1, 1, {9, 9, 9, 9}, {9, 3, 4, 9}, {9, 9, 9, 9}},
        {"type 1", static_cast<BorderType>(1), 1, 1, {m, m, m, m}, {m, 3, 4, m}, {m, m, m, m}},
        {"type 2", static_cast<BorderType>(2), 1, 1, {m, m, m, m}, {m, 3, 4, m}, {m, m, m, m}},
        {"type 4", static_cast<BorderType>(4), 1, 1, {m, m, m, m}, {m, 3, 4, m}, {m, m, m, m}},
    };
    // Each want row runs from x = -1 to 2. Propagate with factors 1 copies the edge. With factors
    // 2 and 3 the left column reads 6 and the top row reads 6, 3, 6, 6, while the right column and
    // the bottom row still copy the edge. The constant rule writes the 9 passed in. Type values 1,
    // 2 and 4 leave every border pixel marked.
    for (const Case& c : cases) {
        auto a = Plane(2, 2, 1, two);
        PatSetBorder<Array2dScalarReal64, double>(a.get(), 1, 1, c.type, 9.0, c.f1, 1.0, c.f3, 1.0);
        EXPECT_EQ(FullRow(*a, -1), c.above) << c.name;
        EXPECT_EQ(FullRow(*a, 1), c.middle) << c.name;
        EXPECT_EQ(FullRow(*a, 2), c.below) << c.name;
    }
}

TEST(PatSetBorder, FillsOnlyTheRequestedSides)
{
    auto a = Plane(3, 2, 2, [](int x, int) { return x + 1.0; });
    // bw 2 with bh 0 fills only the side columns of the inner rows. Row -1 stays marked.
    PatSetBorder<Array2dScalarReal64, double>(a.get(), 2, 0, BorderPropagate, 0.0, 1, 1, 1, 1);
    EXPECT_EQ(FullRow(*a, 0), (std::vector<double>{1, 1, 1, 2, 3, 3, 3}));
    EXPECT_EQ(a->Value(0, -1), m);
    // bh 2 with bw 0 fills rows -2 and 3 over the inner columns only. Their side pixels stay
    // marked, even though the side columns of rows 0 and 1 were filled just before.
    PatSetBorder<Array2dScalarReal64, double>(a.get(), 0, 2, BorderPropagate, 0.0, 1, 1, 1, 1);
    EXPECT_EQ(FullRow(*a, -2), (std::vector<double>{m, m, 1, 2, 3, m, m}));
    EXPECT_EQ(FullRow(*a, 3), (std::vector<double>{m, m, 1, 2, 3, m, m}));
}

TEST(FuncBorderPropagateNormalized2d, IsThePropagateRuleWithIntegerFactors)
{
    auto a = Plane(2, 2, 1, [](int x, int y) { return 1.0 + x + 2 * y; });
    auto b = Plane(2, 2, 1, [](int x, int y) { return 1.0 + x + 2 * y; });
    // Both calls get the factors 2, 1, 3, 1: as ints here and as doubles to PatSetBorder. Every
    // row from -1 to 2, border included, must match.
    FuncBorderPropagateNormalized2d<Array2dScalarReal64, int>(a.get(), 1, 1, 2, 1, 3, 1);
    PatSetBorder<Array2dScalarReal64, double>(b.get(), 1, 1, BorderPropagate, 0.0, 2, 1, 3, 1);
    for (int y = -1; y < 3; ++y)
        EXPECT_EQ(FullRow(*a, y), FullRow(*b, y)) << "row " << y;
}

} // namespace
