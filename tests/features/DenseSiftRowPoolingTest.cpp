#include "features/DenseSiftRowPooling.h"

#include "arrays/MatMul.h"
#include "features/DenseTestImages.h"
#include "features/MakeDenseInterpolator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Oskavi::Core::Array;
using Oskavi::Core::Feature::DenseSiftRowPooling;
using Oskavi::Core::Feature::DenseWindows;
using Oskavi::Core::Feature::MakeDenseInterpolator;
using Oskavi::Core::Feature::MakeDenseWindows;
using DenseTest::Planes;

typedef std::unique_ptr<Array2dScalarReal64> Matrix;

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

// Sample (i, j) of vertical x plane x horizontal with the interpolator
// matrices, every sum taken over all pixels in increasing order: the zero
// weights outside a window add nothing, so these are the sums over the
// windows alone.
double ProductInPixelOrder(const Array2dScalarReal64& vertical, const Array2dScalarReal64& plane,
                           const Array2dScalarReal64& horizontal, int i, int j)
{
    double outer = 0.0;
    for (int x = 0; x < plane.Width(); ++x) {
        double inner = 0.0;
        for (int y = 0; y < plane.Height(); ++y)
            inner += vertical.Value(y, i) * plane.Value(x, y);
        outer += inner * horizontal.Value(j, x);
    }
    return outer;
}

// The pooled samples are the products vertical x plane x horizontal of the
// interpolator matrices, summed in increasing pixel order to the bit, and
// equal to the BLAS products up to the order of their sums. Samples whose
// window is empty (the last one along an axis of 100 with spacing 4 and cell
// 8) are zero.
TEST(DenseSiftRowPooling, PoolsAsTheTentProductsInPixelOrder)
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

        Matrix vertical(MakeDenseInterpolator<Array2dScalarReal64>(c.h, c.spacing, c.cell, true));
        Matrix horizontal(
            MakeDenseInterpolator<Array2dScalarReal64>(c.w, c.spacing, c.cell, false));
        ASSERT_TRUE(vertical && horizontal);
        ASSERT_EQ(sampled.p[0]->Height(), vertical->Height());
        ASSERT_EQ(sampled.p[0]->Width(), horizontal->Width());
        for (int o = 0; o < 8; ++o) {
            Matrix columns(Oskavi::Core::Matrix::MatMul(vertical.get(), planes.p[o]));
            Matrix product(Oskavi::Core::Matrix::MatMul(columns.get(), horizontal.get()));
            for (int i = 0; i < vertical->Height(); ++i)
                for (int j = 0; j < horizontal->Width(); ++j) {
                    const double pooled = sampled.At(o, j, i);
                    ASSERT_EQ(pooled, ProductInPixelOrder(*vertical, *planes.p[o], *horizontal,
                                                          i, j))
                        << "plane " << o << " sample " << i << ", " << j;
                    ASSERT_NEAR(pooled, product->Value(j, i), 1e-14 * product->Value(j, i));
                }
        }
        if (c.h == 100) {
            for (int o = 0; o < 8; ++o)
                for (int j = 0; j < horizontal->Width(); ++j)
                    EXPECT_EQ(sampled.At(o, j, static_cast<int>(vertical->Height()) - 1), 0.0);
        }
    }
}

} // namespace
