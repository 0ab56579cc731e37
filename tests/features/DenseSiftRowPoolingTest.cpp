#include "features/DenseSiftRowPooling.h"

#include "features/DenseTentWeights.h"
#include "features/DenseTestImages.h"
#include "features/MakeDenseInterpolator.h"
#include "support/MemoryRoom.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Oskavi::Core::Array;
using Oskavi::Core::Feature::DenseSiftRowPooling;
using Oskavi::Core::Feature::DenseWindows;
using Oskavi::Core::Feature::MakeDenseWindows;
using DenseTest::Planes;

// Pools eight w x h planes with the row pooling, feeding their rows top to
// bottom, into new sampled planes.
void PoolByRows(Planes& sampled, const Planes& planes, int w, int h, int spacing, int cell)
{
    DenseWindows vertical;
    DenseWindows horizontal;
    ASSERT_TRUE(MakeDenseWindows(vertical, h, spacing, cell));
    ASSERT_TRUE(MakeDenseWindows(horizontal, w, spacing, cell));
    const int my = static_cast<int>(vertical.windows.size());
    const int mx = static_cast<int>(horizontal.windows.size());
    for (int o = 0; o < 8; ++o)
        sampled.p[o] = DenseTest::Plane(mx, my, 0, [](int, int) { return 0.0; }).release();
    DenseSiftRowPooling pooling(vertical, horizontal, w, sampled.p);
    for (int y = 0; y < h; ++y) {
        const double* const rows[8] = {planes.p[0]->RowPtr(y), planes.p[1]->RowPtr(y),
                                       planes.p[2]->RowPtr(y), planes.p[3]->RowPtr(y),
                                       planes.p[4]->RowPtr(y), planes.p[5]->RowPtr(y),
                                       planes.p[6]->RowPtr(y), planes.p[7]->RowPtr(y)};
        pooling.AddRow(y, rows);
    }
}

// Sample (i, j) of one plane as a direct weighted sum: the plane's pixels
// weighted by the tents of sample i down the height and sample j along the
// width, each sum taken over the window's pixels in increasing order (down a
// column first, then along the row of column sums).
double WeightedSum(const std::vector<std::vector<double>>& vertical,
                   const std::vector<std::vector<double>>& horizontal,
                   const Array2dScalarReal64& plane, int i, int j)
{
    double outer = 0.0;
    for (int x = 0; x < plane.Width(); ++x) {
        if (horizontal[j][x] == 0.0)
            continue;
        double inner = 0.0;
        for (int y = 0; y < plane.Height(); ++y) {
            if (vertical[i][y] != 0.0)
                inner += vertical[i][y] * plane.Value(x, y);
        }
        outer += horizontal[j][x] * inner;
    }
    return outer;
}

// The pooled samples are the weighted sums of the tent rules, to the bit.
// Samples whose window is empty (the last one along an axis of 100 with
// spacing 4 and cell 8) are zero.
TEST(DenseSiftRowPooling, PoolsAsTheTentWeightedSumsInPixelOrder)
{
    struct Case
    {
        int w, h, spacing, cell;
    } cases[] = {{45, 38, 4, 4}, {37, 40, 3, 6}, {23, 17, 1, 2}, {20, 100, 4, 8}, {64, 30, 6, 8}};
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(0.0, 3.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " spacing " +
                     std::to_string(c.spacing) + " cell " + std::to_string(c.cell));
        Planes planes;
        for (int o = 0; o < 8; ++o)
            planes.p[o] = DenseTest::Plane(c.w, c.h, 0, [&](int, int) { return value(random); })
                              .release();
        Planes sampled;
        PoolByRows(sampled, planes, c.w, c.h, c.spacing, c.cell);

        const std::vector<std::vector<double>> vertical =
            DenseTest::TentWeights(c.h, c.spacing, c.cell);
        const std::vector<std::vector<double>> horizontal =
            DenseTest::TentWeights(c.w, c.spacing, c.cell);
        const int rows = static_cast<int>(vertical.size());
        const int columns = static_cast<int>(horizontal.size());
        ASSERT_EQ(sampled.p[0]->Height(), rows);
        ASSERT_EQ(sampled.p[0]->Width(), columns);
        for (int o = 0; o < 8; ++o)
            for (int i = 0; i < rows; ++i)
                for (int j = 0; j < columns; ++j)
                    ASSERT_EQ(sampled.At(o, j, i),
                              WeightedSum(vertical, horizontal, *planes.p[o], i, j))
                        << "plane " << o << " sample " << i << ", " << j;
        if (c.h == 100) {
            for (int o = 0; o < 8; ++o)
                for (int j = 0; j < columns; ++j)
                    EXPECT_EQ(sampled.At(o, j, rows - 1), 0.0);
        }
    }
}

TEST(DenseSiftRowPooling, SumsTheGuardRefusesThrow)
{
    // Rows 4000 wide: the sums of one window take 8 x 4000 doubles, 256,000
    // bytes, and 64 KB are left.
    const int w = 4000;
    const int h = 16;
    DenseWindows vertical;
    DenseWindows horizontal;
    ASSERT_TRUE(MakeDenseWindows(vertical, h, 4, 4));
    ASSERT_TRUE(MakeDenseWindows(horizontal, w, 4, 4));
    Planes sampled;
    for (int o = 0; o < 8; ++o)
        sampled.p[o] = DenseTest::Plane(static_cast<int>(horizontal.windows.size()),
                                        static_cast<int>(vertical.windows.size()), 0,
                                        [](int, int) { return 0.0; })
                           .release();
    DenseSiftRowPooling pooling(vertical, horizontal, w, sampled.p);
    const std::vector<double> row(w, 1.0);
    const double* const rows[8] = {row.data(), row.data(), row.data(), row.data(),
                                   row.data(), row.data(), row.data(), row.data()};
    ArraySystem& system = ArraySystem::Instance();
    const std::int32_t refusals = system.RefusalCount();
    const std::uint64_t before = system.BytesInUse();
    {
        LumivexTest::MemoryRoom room(64 << 10);
        EXPECT_THROW(pooling.AddRow(0, rows), std::bad_alloc);
    }
    EXPECT_EQ(system.RefusalCount(), refusals + 1);
    EXPECT_EQ(system.BytesInUse(), before);
}

} // namespace
