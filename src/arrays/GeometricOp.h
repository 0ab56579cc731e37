#pragma once

// Geometric transformation of a plane by a 3 x 3 matrix: result pixel (x, y)
// samples the source at (u / w, v / w), (u, v, w) = B (x + offset x, y +
// offset y, 1 + offset z), B the backward map, by the nearest pixel or
// bilinearly. Pixels that map outside the source get the background; the
// margins (1 for bilinear sampling, 0.5 for the nearest pixel) keep every read
// inside the source's inner area, and a coordinate that is not a number counts
// as outside.

#include "arrays/Array2dTem.h"
#include "arrays/MatCreate.h"
#include "arrays/MatInverse.h"
#include "arrays/MatMulVec.h"
#include "arrays/Vec3Real64.h"
#include "foundation/Log.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>

namespace Oskavi {
namespace Core {
namespace Geometry {

// The sampling rule, handled by value: GeoIntBilinear samples bilinearly, every
// other value takes the nearest pixel.
enum GeoIntType : int
{
    GeoIntNearest = 0,
    GeoIntBilinear = 1
};

} // namespace Geometry

namespace Array {
namespace Pattern {

// Fills every inner pixel of dst, row by row.
template <class DstArrayT, class SrcArrayT>
void FuncGeometricOp(DstArrayT* dst, SrcArrayT* src, Array2dScalarReal64* backward,
                     Geometry::GeoIntType rule, Element::Vec3Real64 offset,
                     typename DstArrayT::ArithType background)
{
    if (backward->Width() != 3 || backward->Height() != 3) {
        std::cerr << "nonconformant MatMulVec operands." << std::endl;
        return;
    }
    const bool bilinear = rule == Geometry::GeoIntBilinear;
    const double margin = bilinear ? 1.0 : 0.5;
    const double uLimit = static_cast<double>(src->Width()) - margin;
    const double vLimit = static_cast<double>(src->Height()) - margin;
    const double* b0 = backward->RowPtr(0);
    const double* b1 = backward->RowPtr(1);
    const double* b2 = backward->RowPtr(2);
    const double z = 1.0 + offset[2];
    const std::int64_t width = dst->Width();
    for (std::int64_t y = 0; y < dst->Height(); ++y) {
        const double py = static_cast<double>(y) + offset[1];
        typename DstArrayT::StorType* out = dst->RowPtr(y);
        for (std::int64_t x = 0; x < width; ++x) {
            // The matrix-vector product of MatMulVec, row by row from 0.0.
            const double px = static_cast<double>(x) + offset[0];
            const double u = ((0.0 + b0[0] * px) + b0[1] * py) + b0[2] * z;
            const double v = ((0.0 + b1[0] * px) + b1[1] * py) + b1[2] * z;
            const double w = ((0.0 + b2[0] * px) + b2[1] * py) + b2[2] * z;
            const double su = u / w;
            if (!(su >= 0.0 && su < uLimit)) {
                out[x] = background;
                continue;
            }
            const double sv = v / w;
            if (!(sv >= 0.0 && sv < vLimit)) {
                out[x] = background;
                continue;
            }
            if (!bilinear) {
                out[x] = *src->PixelPtr(static_cast<std::int64_t>(su + 0.5),
                                        static_cast<std::int64_t>(sv + 0.5));
                continue;
            }
            const int ix = static_cast<int>(su);
            const int iy = static_cast<int>(sv);
            const double fx = su - ix;
            const double fy = sv - iy;
            const typename SrcArrayT::StorType* p0 = src->PixelPtr(ix, iy);
            const typename SrcArrayT::StorType* p1 = src->PixelPtr(ix, iy + 1);
            const typename SrcArrayT::ArithType p00 = p0[0];
            const typename SrcArrayT::ArithType p10 = p0[1];
            const typename SrcArrayT::ArithType p01 = p1[0];
            const typename SrcArrayT::ArithType p11 = p1[1];
            out[x] = (p10 - p00) * fx + p00 + (p01 - p00) * fy + fx * fy * (p00 - p10 - p01 + p11);
        }
    }
}

namespace GeometricOpInternal {

inline log4cpp::Category& Category()
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.PatGeometricOp");
    return sLog;
}

inline Array2dScalarReal64* CopyMatrix(const Array2dScalarReal64* m)
{
    Array2dScalarReal64* copy = Matrix::MatCreate<Array2dScalarReal64>(3, 3);
    for (int r = 0; r < 3; ++r)
        std::copy(m->RowPtr(r), m->RowPtr(r) + 3, copy->RowPtr(r));
    return copy;
}

} // namespace GeometricOpInternal

// Transforms src into dst by matrix, the forward map (source to result) when
// forward is true, otherwise the backward map. The result keeps the size of
// the array held in dst (src's size when dst is null), or with sizeFromCorners
// takes the extent of the mapped source corners (0, 0) ... (W, H), shifted so
// that it starts at 0. A held array of another size is replaced by a new one
// with src's borders. A matrix that is not 3 x 3 prints "PatGeometricOp:
// matrix needs to be 3x3"; one whose needed inverse does not exist (MatInverse
// prints why) and corners that give no valid size (logged) leave dst
// untouched.
template <class DstArrayT, class SrcArrayT>
void PatGeometricOp(DstArrayT*& dst, SrcArrayT* src, Array2dScalarReal64* matrix, bool forward,
                    Geometry::GeoIntType rule, bool sizeFromCorners,
                    typename DstArrayT::ArithType background)
{
    using GeometricOpInternal::CopyMatrix;
    if (matrix->Height() != 3 || matrix->Width() != 3) {
        std::cout << "PatGeometricOp: matrix needs to be 3x3" << std::endl;
        return;
    }
    std::unique_ptr<Array2dScalarReal64> forwardMap(forward ? CopyMatrix(matrix)
                                                            : Matrix::MatInverse(matrix));
    std::unique_ptr<Array2dScalarReal64> backwardMap(forward ? Matrix::MatInverse(matrix)
                                                             : CopyMatrix(matrix));
    // The forward map only sizes the result from the corners.
    if (!backwardMap || (sizeFromCorners && !forwardMap))
        return;

    std::int64_t width = dst ? dst->Width() : src->Width();
    std::int64_t height = dst ? dst->Height() : src->Height();
    double offsetX = 0.0;
    double offsetY = 0.0;
    if (sizeFromCorners) {
        const double w = static_cast<double>(src->Width());
        const double h = static_cast<double>(src->Height());
        const double corners[4][2] = {{0.0, 0.0}, {0.0, h}, {w, 0.0}, {w, h}};
        double minX = 0.0, maxX = 0.0, minY = 0.0, maxY = 0.0;
        for (int k = 0; k < 4; ++k) {
            const Element::Vec3Real64 p = Matrix::MatMulVec(
                forwardMap.get(), Element::Vec3Real64(corners[k][0], corners[k][1], 1.0));
            const double x = p[0] / p[2];
            const double y = p[1] / p[2];
            minX = k == 0 ? x : std::min(minX, x);
            maxX = k == 0 ? x : std::max(maxX, x);
            minY = k == 0 ? y : std::min(minY, y);
            maxY = k == 0 ? y : std::max(maxY, y);
        }
        const double extentX = maxX - minX + 0.5;
        const double extentY = maxY - minY + 0.5;
        // A size is only taken from corners that give one an array can have.
        if (!(extentX >= 0.0 && extentX < 2147483648.0 && extentY >= 0.0 &&
              extentY < 2147483648.0 && std::isfinite(minX) && std::isfinite(minY))) {
            LOG_ERROR(GeometricOpInternal::Category(), "PatGeometricOp: the mapped corners span "
                                                           << maxX - minX << " x " << maxY - minY);
            return;
        }
        width = static_cast<std::int64_t>(extentX);
        height = static_cast<std::int64_t>(extentY);
        offsetX = minX;
        offsetY = minY;
    }
    if (dst && (dst->Width() != width || dst->Height() != height)) {
        delete dst;
        dst = nullptr;
    }
    if (!dst) {
        std::unique_ptr<DstArrayT> fresh(
            new DstArrayT(width, height, src->BorderWidth(), src->BorderHeight()));
        if (!fresh->Data())
            return;
        dst = fresh.release();
    }
    FuncGeometricOp(dst, src, backwardMap.get(), rule, Element::Vec3Real64(offsetX, offsetY, 0.0),
                    background);
}

} // namespace Pattern
} // namespace Array
} // namespace Core
} // namespace Oskavi
