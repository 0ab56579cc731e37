/*
 * Pools the eight orientation rows of dense SIFT into the sampled planes as the rows arrive.
 * AddRow opens each vertical window at its first row and adds the window's tap-weighted rows into
 * a sum of width x 8 values. At the window's last row, PoolAlongX weighs that sum along x into row
 * sample of every sampled plane. Rows must come once each, in increasing y, because a sum is only
 * started at its window's first row. Finished sum buffers are kept in mSpare for reuse.
 */
#include "features/DenseSiftRowPooling.h"

#include <algorithm>
#include <utility>

namespace Oskavi {
namespace Core {
namespace Feature {

DenseSiftRowPooling::DenseSiftRowPooling(const DenseWindows& vertical,
                                         const DenseWindows& horizontal, std::int64_t width,
                                         Array::Array2dScalarReal64* const (&sampled)[8])
    : mVertical(vertical), mHorizontal(horizontal), mWidth(width), mNextWindow(0)
{
    for (int o = 0; o < sOrientations; ++o)
        mSampled[o] = sampled[o];
}

void DenseSiftRowPooling::AddRow(std::int64_t y, const double* const (&rows)[8])
{
    const std::int64_t windows = static_cast<std::int64_t>(mVertical.windows.size());
    const std::size_t values = static_cast<std::size_t>(mWidth) * sOrientations;
    // Windows open in index order once y reaches their first row. A window of length 0 is passed
    // over, so its sampled row is not written here.
    while (mNextWindow < windows && mVertical.windows[mNextWindow].first <= y) {
        if (mVertical.windows[mNextWindow].length > 0) {
            Array::ScratchVector<double> sums;
            if (!mSpare.empty()) {
                sums = std::move(mSpare.back());
                mSpare.pop_back();
            }
            // Written by the window's first row before any is read.
            sums.resize(values);
            mOpen.push_back(mNextWindow);
            mSums.push_back(std::move(sums));
        }
        ++mNextWindow;
    }

    std::size_t kept = 0;
    for (std::size_t k = 0; k < mOpen.size(); ++k) {
        const std::int64_t sample = mOpen[k];
        const DenseWindows::Window& window = mVertical.windows[sample];
        // window.tap indexes the window's first tap. For example, first 3, tap 10 and y 5 read
        // taps[12].
        const double weight = mVertical.taps[window.tap + (y - window.first)];
        double* sums = mSums[k].data();
        for (int o = 0; o < sOrientations; ++o) {
            double* sum = sums + o * mWidth;
            const double* row = rows[o];
            // The first row starts each sum from 0.0, as a zeroed sum would.
            if (y == window.first) {
                for (std::int64_t x = 0; x < mWidth; ++x)
                    sum[x] = 0.0 + weight * row[x];
            } else {
                for (std::int64_t x = 0; x < mWidth; ++x)
                    sum[x] += weight * row[x];
            }
        }
        // At the window's last row the sum is complete (first 3, length 4: y 6), so it is pooled
        // and its buffer is returned to mSpare.
        if (y == window.first + window.length - 1) {
            PoolAlongX(sample, sums);
            mSpare.push_back(std::move(mSums[k]));
            continue;
        }
        // Unfinished windows are moved down over finished ones, keeping their order.
        if (kept != k) {
            mOpen[kept] = sample;
            mSums[kept] = std::move(mSums[k]);
        }
        ++kept;
    }
    mOpen.resize(kept);
    mSums.resize(kept);
}

void DenseSiftRowPooling::PoolAlongX(std::int64_t sample, const double* sums)
{
    const std::vector<double>& taps = mHorizontal.taps;
    for (int o = 0; o < sOrientations; ++o) {
        const double* row = sums + o * mWidth;
        double* out = mSampled[o]->RowPtr(sample);
        const std::int64_t samples = static_cast<std::int64_t>(mHorizontal.windows.size());
        // Each sample j takes window.length sums from column window.first, weighted by the taps
        // from window.tap and added in increasing x.
        for (std::int64_t j = 0; j < samples; ++j) {
            const DenseWindows::Window& window = mHorizontal.windows[j];
            const double* values = row + window.first;
            const double* weights = taps.data() + window.tap;
            double sum = 0.0;
            for (std::int64_t k = 0; k < window.length; ++k)
                sum += values[k] * weights[k];
            out[j] = sum;
        }
    }
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
