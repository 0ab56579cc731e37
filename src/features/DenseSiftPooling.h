#pragma once

// The steps of dense SIFT that work on orientation planes, over the number of
// orientations (8 in the system):
//   DenseSiftQuantizeOrientationRow spreads a gradient's magnitude over the
//     two orientation bins next to its angle (linear interpolation, bin 0
//     starting at angle 0), which is how "dixt" makes the rows of its planes;
//     DenseSiftQuantizeOrientation does the same for whole planes, which dense
//     SIFT no longer makes: it remains the named function of the step and
//     gives the tests whole planes for their reference of the pooling;
//   MakeSpatial turns the pooled (sampled) planes into a point table: every
//     block of n x n neighbouring samples gives one descriptor;
//   ExtractDescriptor gathers one such block, cell by cell with the
//     orientations of a cell side by side, and normalises it SIFT-fashion:
//     unit length, values clipped at 0.2 in single precision, unit length
//     again.

#include "arrays/Array2dTem.h"
#include "arrays/ArrayCreate.h"
#include "arrays/FeatureDefinition.h"
#include "arrays/MatCreate.h"
#include "features/PointDescriptorTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace Oskavi {
namespace Core {
namespace Feature {

// The clip applied between the two normalisations: 0.2 as a float, widened.
constexpr double sDenseSiftClip = 0.20000000298023224;

namespace DenseSiftPoolingInternal {

// Divides the values by their Euclidean length (the squares summed in index
// order); an all-zero vector is divided by 1.
inline void NormaliseL2(double* values, int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += values[i] * values[i];
    const double divisor = sum == 0.0 ? 1.0 : std::sqrt(sum);
    for (int i = 0; i < count; ++i)
        values[i] /= divisor;
}

} // namespace DenseSiftPoolingInternal

// One row of the binning below: for the width pixels of the angle row a and
// the magnitude row g, writes every row of rows (all N values of each pixel,
// 0 outside its two bins and for an angle that is not finite).
template <int OrientationCountT>
void DenseSiftQuantizeOrientationRow(double* const (&rows)[OrientationCountT], const double* a,
                                     const double* g, int width)
{
    for (int k = 0; k < OrientationCountT; ++k)
        std::memset(rows[k], 0, static_cast<std::size_t>(std::max(width, 0)) * sizeof(double));
    const double piFloat = 3.1415927410125732;
    const double binsPerHalfTurn = OrientationCountT;
    for (int x = 0; x < width; ++x) {
        const double t = std::fmod(a[x] / piFloat + 2.0, 2.0);
        const double q = binsPerHalfTurn * t * 0.5;
        if (!(q >= 0.0 && q < binsPerHalfTurn))
            continue;
        const double b = std::floor(q);
        const double f = q - b;
        const int bin = static_cast<int>(b);
        rows[bin][x] = (1.0 - f) * g[x];
        rows[(bin + 1) % OrientationCountT][x] = f * g[x];
    }
}

// Fills planes[0 .. N-1] with new border-free planes of the orientation
// plane's size (the pointers given are replaced, not freed). For an angle a
// (radians) and a magnitude g: t = fmod(a / pi_f + 2, 2) with pi_f = pi in
// single precision, q = N t / 2, b = floor(q), f = q - b; plane b gets
// (1 - f) g and plane (b + 1) mod N gets f g; all other planes 0. Pixels
// outside the magnitude plane, or whose angle is not finite, stay 0 in every
// plane. A plane that cannot be allocated leaves all pointers null (the
// allocator has logged why).
template <int OrientationCountT>
void DenseSiftQuantizeOrientation(Array::Array2dScalarReal64* (&planes)[OrientationCountT],
                                  Array::Array2dScalarReal64* orientation,
                                  Array::Array2dScalarReal64* magnitude)
{
    typedef Array::Array2dScalarReal64 Plane;
    const std::int64_t width = orientation->Width();
    const std::int64_t height = orientation->Height();
    std::unique_ptr<Plane> owned[OrientationCountT];
    for (int k = 0; k < OrientationCountT; ++k) {
        planes[k] = nullptr;
        owned[k].reset(Array::ArrayCreate<Plane>(width, height, 0, 0));
        if (!owned[k]->Data() && width * height > 0)
            return;
        if (width * height > 0)
            std::memset(owned[k]->Data(), 0, static_cast<std::size_t>(width * height) * sizeof(double));
    }
    const int w = static_cast<int>(std::min(width, magnitude->Width()));
    const int h = static_cast<int>(std::min(height, magnitude->Height()));
    double* rows[OrientationCountT];
    for (int y = 0; y < h; ++y) {
        for (int k = 0; k < OrientationCountT; ++k)
            rows[k] = owned[k]->RowPtr(y);
        DenseSiftQuantizeOrientationRow<OrientationCountT>(rows, orientation->RowPtr(y),
                                                           magnitude->RowPtr(y), w);
    }
    for (int k = 0; k < OrientationCountT; ++k)
        planes[k] = owned[k].release();
}

// Writes the descriptor of the n x n samples whose top left is column x, row
// y of the sampled planes into out (n n N values): out[(cy n + cx) N + o] =
// sampled[o](x + cx, y + cy); then normalise, clip at sDenseSiftClip,
// normalise again. The block must lie inside every plane.
template <int OrientationCountT>
void ExtractDescriptor(double* out, Array::Array2dScalarReal64* (&sampled)[OrientationCountT],
                       int x, int y, int spatialCells)
{
    const int n = spatialCells;
    for (int cy = 0; cy < n; ++cy) {
        const double* rows[OrientationCountT];
        for (int o = 0; o < OrientationCountT; ++o)
            rows[o] = sampled[o]->RowPtr(y + cy) + x;
        for (int cx = 0; cx < n; ++cx) {
            double* cell = out + (cy * n + cx) * OrientationCountT;
            for (int o = 0; o < OrientationCountT; ++o)
                cell[o] = rows[o][cx];
        }
    }
    const int length = n * n * OrientationCountT;
    DenseSiftPoolingInternal::NormaliseL2(out, length);
    for (int i = 0; i < length; ++i)
        out[i] = std::min(out[i], sDenseSiftClip);
    DenseSiftPoolingInternal::NormaliseL2(out, length);
}

// A new table, owned by the caller, with one row per block of n x n samples
// (nx = width + 1 - n blocks per row, ny = height + 1 - n rows of blocks, each
// clamped to 0; the smallest plane counts), in row order, at x = j spacing +
// 0.5 n cellSize - 0.5 and y = i spacing + 0.5 n cellSize - 0.5 with scale,
// orientation and cornerness 0, and descriptors of n n N values. When the
// descriptor storage cannot be allocated, the table has no rows.
template <int OrientationCountT>
PointDescriptorTable* MakeSpatial(Array::Array2dScalarReal64* (&sampled)[OrientationCountT],
                                  int spacing, int cellSize, int spatialCells)
{
    typedef Array::Array2dScalarReal64 Matrix;
    std::unique_ptr<PointDescriptorTable> table(new PointDescriptorTable(FeatureDefinition("")));
    const int n = std::max(spatialCells, 0);
    std::int64_t width = sampled[0]->Width();
    std::int64_t height = sampled[0]->Height();
    for (int o = 1; o < OrientationCountT; ++o) {
        width = std::min(width, sampled[o]->Width());
        height = std::min(height, sampled[o]->Height());
    }
    const std::int64_t nx = n < 1 ? 0 : std::max<std::int64_t>(width + 1 - n, 0);
    const std::int64_t ny = n < 1 ? 0 : std::max<std::int64_t>(height + 1 - n, 0);
    const std::int64_t length = static_cast<std::int64_t>(n) * n * OrientationCountT;
    if (nx * ny > INT32_MAX || length > INT32_MAX)
        return table.release();
    std::unique_ptr<Matrix> storage(
        Core::Matrix::MatCreate<Matrix>(static_cast<int>(nx * ny), static_cast<int>(length)));
    if (!storage->Data() && nx * ny * length > 0)
        return table.release();
    for (int i = 0; i < static_cast<int>(ny); ++i) {
        const double y = static_cast<double>(i) * spacing + 0.5 * n * cellSize - 0.5;
        for (int j = 0; j < static_cast<int>(nx); ++j) {
            ExtractDescriptor<OrientationCountT>(storage->RowPtr(i * nx + j), sampled, j, i, n);
            const double x = static_cast<double>(j) * spacing + 0.5 * n * cellSize - 0.5;
            table->AddPoint(x, y, 0.0, 0.0, 0.0);
        }
    }
    table->Descriptors().SetStorage(storage.release());
    return table.release();
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
