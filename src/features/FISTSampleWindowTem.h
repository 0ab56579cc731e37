#pragma once

// FISTSampleWindowTem: the gradient samples of one descriptor window, laid out
// once and applied to many points.
//
// A point's window is the square of pixel offsets (i, j), |i|, |j| <= R around
// its nearest pixel, rotated by the point's orientation and measured in cells
// of 3 * scale pixels. Which offsets reach the NrCells x NrCells cell grid,
// their Gaussian window weight and their spatial bins and fractions depend
// only on the scale, the orientation and the point's sub-pixel offset, never
// on the image. Build computes them once for such a key, in the order in
// which the samples are accumulated (rows of the window top to bottom, each
// left to right); Accumulate then only reads the gradient images at the
// point's pixels and distributes each sample over orientation bins. Points
// that share a key (a dense grid, or detector points on whole pixels at one
// scale) thus share the exponentials and divisions of the window, and every
// value is computed by the same operations as without sharing, so the result
// is the same to the bit.

#include "arrays/Array2dTem.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

template <int NrCells, int NrBins>
class FISTSampleWindowTem
{
public:
    typedef Array::Array2dScalarReal64 Plane;

    // The full circle of the orientation bins. Slightly above 2 pi, so that a
    // relative angle of exactly 2 pi lands in the last bin's upper edge, which
    // wraps to bin 0.
    static constexpr double sTwoPi = 6.283185308;

    FISTSampleWindowTem() : mBuilt(false), mKey{0, 0, 0, 0}, mUnweighted(false) {}

    // The window radius R for a scale: the integer part of the half diagonal
    // of the cell grid plus one cell, rounded. Negative for negative scales.
    static double RadiusOf(double scale)
    {
        const double cellWidth = 3.0 * scale;
        return std::trunc(cellWidth * 1.414 * static_cast<double>(NrCells) * 0.5 + 0.5);
    }

    // Whether the window was built for exactly these values (compared bit by
    // bit, so that 0 and -0 never share a window).
    bool Matches(double scale, double angle, double fy, double fx, bool unweighted) const
    {
        const double key[4] = {scale, angle, fy, fx};
        return mBuilt && unweighted == mUnweighted && std::memcmp(key, mKey, sizeof(key)) == 0;
    }

    // Lays out the window of a point with the given scale, orientation and
    // sub-pixel offset (fy, fx), over the row offsets firstRow..lastRow and
    // the column offsets firstColumn..lastColumn (-R..R for the whole window;
    // a caller that knows the image may cut the ranges to it, since offsets
    // outside the image contribute nothing).
    void Build(double scale, double angle, double fy, double fx, bool unweighted,
               std::int64_t firstRow, std::int64_t lastRow, std::int64_t firstColumn,
               std::int64_t lastColumn)
    {
        mBuilt = true;
        mKey[0] = scale;
        mKey[1] = angle;
        mKey[2] = fy;
        mKey[3] = fx;
        mUnweighted = unweighted;
        mRows.clear();
        mSamples.clear();

        const double sine = std::sin(angle);
        const double cosine = std::cos(angle);
        const double cellWidth = 3.0 * scale;
        const double halfGrid = static_cast<double>(NrCells) * 0.5;
        // Twice the variance of the window Gaussian, whose sigma is half the
        // grid, in cells.
        const double gaussDivisor = 2.0 * halfGrid * halfGrid;
        for (std::int64_t i = firstRow; i <= lastRow; ++i) {
            const double di = static_cast<double>(i);
            Row row;
            row.mOffset = i;
            row.mBegin = mSamples.size();
            for (std::int64_t j = firstColumn; j <= lastColumn; ++j) {
                const double dj = static_cast<double>(j);
                const double rowPos = (sine * dj + cosine * di - fy) / cellWidth;
                const double columnPos = (cosine * dj - sine * di - fx) / cellWidth;
                const double rowBin = rowPos + halfGrid - 0.5;
                const double columnBin = columnPos + halfGrid - 0.5;
                if (!(rowBin > -1.0 && rowBin < NrCells && columnBin > -1.0 &&
                      columnBin < NrCells))
                    continue;
                Sample sample;
                sample.mColumn = j;
                sample.mWeight =
                    unweighted
                        ? 1.0
                        : std::exp(-(rowPos * rowPos + columnPos * columnPos) / gaussDivisor);
                const double rowCell = std::floor(rowBin);
                const double columnCell = std::floor(columnBin);
                sample.mRowFraction = rowBin - rowCell;
                sample.mColumnFraction = columnBin - columnCell;
                // Cannot fail for bins inside the grid; checked all the same
                // before the floors become indices.
                if (!(0.0 <= sample.mRowFraction && sample.mRowFraction <= 1.0) ||
                    !(0.0 <= sample.mColumnFraction && sample.mColumnFraction <= 1.0)) {
                    ReportFractions(sample.mRowFraction, sample.mColumnFraction, 0.0);
                    continue;
                }
                sample.mRowCell = static_cast<int>(rowCell);
                sample.mColumnCell = static_cast<int>(columnCell);
                mSamples.push_back(sample);
            }
            row.mEnd = mSamples.size();
            if (row.mEnd > row.mBegin)
                mRows.push_back(row);
        }
    }

    // The orientation bin coordinate of a gradient of orientation theta
    // relative to a point of orientation angle: the relative angle brought
    // into 0..2 pi, in units of the bins.
    static double OrientationBin(double theta, double angle)
    {
        double relative = theta - angle;
        // The same as adding or subtracting 2 pi until the angle lies in
        // 0..2 pi, without a loop that a huge angle would make endless.
        if (relative < 0.0 || relative > sTwoPi) {
            relative = std::fmod(relative, sTwoPi);
            if (relative < 0.0)
                relative += sTwoPi;
        }
        return relative * NrBins / sTwoPi;
    }

    // Adds the window's samples around pixel (ix, iy), relative to the point
    // orientation angle, to the NrCells * NrCells * NrBins values at
    // descriptor. Pixels outside the magnitude image are skipped; the
    // orientation image has the same size and holds gradient orientations
    // or, with BinsGiven, their OrientationBin for an angle of +0.0 (which
    // the caller then passes as angle).
    template <bool BinsGiven = false>
    void Accumulate(double* descriptor, const Plane& magnitude, const Plane& orientation,
                    std::int64_t ix, std::int64_t iy, double angle) const
    {
        const std::int64_t width = magnitude.Width();
        const std::int64_t height = magnitude.Height();
        const Sample* samples = mSamples.data();
        for (const Row& row : mRows) {
            const std::int64_t y = iy + row.mOffset;
            if (y < 0 || y >= height)
                continue;
            const double* magnitudeRow = magnitude.RowPtr(y);
            const double* orientationRow = orientation.RowPtr(y);
            for (std::size_t s = row.mBegin; s < row.mEnd; ++s) {
                const Sample& sample = samples[s];
                const std::int64_t x = ix + sample.mColumn;
                if (x < 0 || x >= width)
                    continue;
                const double m = magnitudeRow[x] * sample.mWeight;
                const double orientationBin =
                    BinsGiven ? orientationRow[x] : OrientationBin(orientationRow[x], angle);
                // Within 0..NrBins the integer part is the floor (and cheaper
                // than calling it) and the fraction lies in 0..1; outside it
                // the coordinate is not a number. The spatial fractions were
                // checked when the window was laid out.
                if (!(orientationBin >= 0.0 && orientationBin <= NrBins)) {
                    ReportFractions(sample.mRowFraction, sample.mColumnFraction,
                                    orientationBin - std::floor(orientationBin));
                    continue;
                }
                const int o0Raw = static_cast<int>(orientationBin);
                const double orientationFraction = orientationBin - o0Raw;
                const int o0 = o0Raw >= NrBins ? 0 : o0Raw;
                const int o1 = o0 + 1 == NrBins ? 0 : o0 + 1;
                const double rowFraction = sample.mRowFraction;
                const double columnFraction = sample.mColumnFraction;
                const int r0 = sample.mRowCell;
                const int c0 = sample.mColumnCell;
                for (int dr = 0; dr < 2; ++dr) {
                    const int rr = r0 + dr;
                    if (rr < 0 || rr >= NrCells)
                        continue;
                    const double rowWeight = dr == 0 ? 1.0 - rowFraction : rowFraction;
                    const double mRow = m * rowWeight;
                    for (int dc = 0; dc < 2; ++dc) {
                        const int cc = c0 + dc;
                        if (cc < 0 || cc >= NrCells)
                            continue;
                        const double columnWeight = dc == 0 ? 1.0 - columnFraction : columnFraction;
                        const double v = mRow * columnWeight;
                        double* bins = descriptor + (rr * NrCells + cc) * NrBins;
                        bins[o0] += v * (1.0 - orientationFraction);
                        bins[o1] += v * orientationFraction;
                    }
                }
            }
        }
    }

    // Whether some sample of the window around pixel (ix, iy) lies on a pixel
    // of a width x height image, that is whether Accumulate would read any.
    // The samples of a row are the offsets of one interval (the window is
    // convex), laid out left to right.
    bool ReachesImage(std::int64_t ix, std::int64_t iy, std::int64_t width,
                      std::int64_t height) const
    {
        for (const Row& row : mRows) {
            const std::int64_t y = iy + row.mOffset;
            if (y < 0 || y >= height)
                continue;
            const std::int64_t first = ix + mSamples[row.mBegin].mColumn;
            const std::int64_t last = ix + mSamples[row.mEnd - 1].mColumn;
            if (first < width && last >= 0)
                return true;
        }
        return false;
    }

    // Samples laid out by the last Build (for tests and measurements).
    std::size_t SampleCount() const { return mSamples.size(); }

private:
    static void ReportFractions(double row, double column, double orientation)
    {
        std::cerr << "[Failure] Fractions outside valid range " << row << " " << column << " "
                  << orientation << std::endl;
    }

    struct Sample
    {
        std::int64_t mColumn;
        int mRowCell;
        int mColumnCell;
        double mWeight;
        double mRowFraction;
        double mColumnFraction;
    };
    struct Row
    {
        std::int64_t mOffset;
        std::size_t mBegin;
        std::size_t mEnd;
    };

    bool mBuilt;
    double mKey[4];
    bool mUnweighted;
    std::vector<Row> mRows;
    std::vector<Sample> mSamples;
};

} // namespace Feature
} // namespace Core
} // namespace Oskavi
