#include "features/ColorMoments.h"

#include "arrays/PixelArithmetic.h"
#include "arrays/RecGauss.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace Oskavi {
namespace Core {
namespace Array {

namespace {

// Channel `channel` (1 R, 2 G, 3 B) of the image smoothed by the recursive
// Gaussian of scale sigma (filter order 1); null when the smoothing was
// refused (it has logged why) or memory ran out.
Array2dScalarReal64* SmoothedChannel(Array2dVec3Real64* image, int channel, double sigma)
{
    Array2dScalarReal64* plane = nullptr;
    ProjectRange(plane, image, channel);
    std::unique_ptr<Array2dScalarReal64> planeOwner(plane);
    if (!plane->Data())
        return nullptr;
    Array2dScalarReal64* smoothed = nullptr;
    RecGauss(smoothed, plane, sigma, sigma, 0, 0, 1);
    if (smoothed && !smoothed->Data()) {
        delete smoothed;
        smoothed = nullptr;
    }
    return smoothed;
}

// out[x] = f[0][x] * f[1][x] * ... * f[n - 1][x], multiplied left to right;
// 1.0 for n = 0. One loop per factor count, so that each vectorises.
void MultiplyRows(double* out, const double* const* f, int n, std::size_t w)
{
    switch (n) {
    case 0:
        std::fill_n(out, w, 1.0);
        break;
    case 1:
        std::copy(f[0], f[0] + w, out);
        break;
    case 2:
        for (std::size_t x = 0; x < w; ++x)
            out[x] = f[0][x] * f[1][x];
        break;
    case 3:
        for (std::size_t x = 0; x < w; ++x)
            out[x] = (f[0][x] * f[1][x]) * f[2][x];
        break;
    case 4:
        for (std::size_t x = 0; x < w; ++x)
            out[x] = ((f[0][x] * f[1][x]) * f[2][x]) * f[3][x];
        break;
    case 5:
        for (std::size_t x = 0; x < w; ++x)
            out[x] = (((f[0][x] * f[1][x]) * f[2][x]) * f[3][x]) * f[4][x];
        break;
    default:
        for (std::size_t x = 0; x < w; ++x)
            out[x] = ((((f[0][x] * f[1][x]) * f[2][x]) * f[3][x]) * f[4][x]) * f[5][x];
        break;
    }
}

// sums[j] += rows[j * w + x] for x = 0 ... w - 1 in order, j = 0 ... 7.
void AddRowSums8(double* sums, const double* rows, std::size_t w)
{
    double a0 = sums[0], a1 = sums[1], a2 = sums[2], a3 = sums[3];
    double a4 = sums[4], a5 = sums[5], a6 = sums[6], a7 = sums[7];
    for (std::size_t x = 0; x < w; ++x) {
        a0 += rows[x];
        a1 += rows[w + x];
        a2 += rows[2 * w + x];
        a3 += rows[3 * w + x];
        a4 += rows[4 * w + x];
        a5 += rows[5 * w + x];
        a6 += rows[6 * w + x];
        a7 += rows[7 * w + x];
    }
    sums[0] = a0;
    sums[1] = a1;
    sums[2] = a2;
    sums[3] = a3;
    sums[4] = a4;
    sums[5] = a5;
    sums[6] = a6;
    sums[7] = a7;
}

} // namespace

void ColorMoments::FillMomentCache(Array2dVec3Real64* image, int order, int degree,
                                   bool circular, Array2dScalarReal64* mask, bool smooth,
                                   double sigma)
{
    mMomentCache.clear();
    const int width = static_cast<int>(image->Width());
    const int height = static_cast<int>(image->Height());
    const bool useMask = circular && mask && mask->Data() && mask->Width() == width &&
                         mask->Height() == height;
    const double count = useMask ? PixSum(mask)
                                 : static_cast<double>(static_cast<std::int64_t>(width) * height);

    // The entries in cache order, their sums still to be taken.
    for (int o = 0; o <= order; ++o)
        for (int p = 0; p <= o; ++p)
            for (int q = 0; q <= o; ++q) {
                if (p + q != o)
                    continue;
                for (int d = 0; d <= degree; ++d)
                    for (int a = 0; a <= d; ++a)
                        for (int b = 0; b <= d; ++b)
                            for (int c = 0; c <= d; ++c)
                                if (a + b + c == d)
                                    mMomentCache.push_back({p, q, a, b, c, 0.0});
            }
    const std::size_t nrMoments = mMomentCache.size();
    if (nrMoments == 0 || width < 1 || height < 1) {
        for (ColorMoment& m : mMomentCache)
            m.value = 0.0 / count;
        return;
    }

    // The channels of degree 1 are the image's, or their smoothings.
    std::unique_ptr<Array2dScalarReal64> smoothed[3];
    if (smooth)
        for (int c = 0; c < 3; ++c)
            smoothed[c].reset(SmoothedChannel(image, c + 1, sigma));

    // Each product is formed as the planes would be: R^a, times G^b, B^c,
    // x^p, y^q and the mask in this order, each factor left out when its
    // power is 0 (the mask when not used); with no factor at all it is 1.0.
    // Degree-k powers are formed as power(k - 1) * power(1).
    const int lastDegree = std::max(degree, 1);
    const int lastOrder = std::max(order, 0);
    const std::size_t w = static_cast<std::size_t>(width);
    // Row buffers: per channel the powers 1 ... lastDegree (block 0 unused),
    // the powers of y as rows, the mask row and the row's products of every
    // moment.
    std::vector<double> powers(3 * (lastDegree + 1) * w);
    std::vector<double> yRows((lastOrder + 1) * w);
    std::vector<double> maskRow(w);
    // Rows for a multiple of eight moments; those past the last stay 0.
    const std::size_t paddedMoments = (nrMoments + 7) / 8 * 8;
    std::vector<double> products(w * paddedMoments, 0.0);
    std::vector<double> xPowers((lastOrder + 1) * w), yPowers((lastOrder + 1) * height);
    if (lastOrder >= 1) {
        for (std::size_t x = 0; x < w; ++x)
            xPowers[w + x] = static_cast<double>(mOffsetX + static_cast<int>(x) + 1);
        for (int y = 0; y < height; ++y)
            yPowers[height + y] = static_cast<double>(mOffsetY + y + 1);
    }
    for (int k = 2; k <= lastOrder; ++k) {
        for (std::size_t x = 0; x < w; ++x)
            xPowers[k * w + x] = xPowers[(k - 1) * w + x] * xPowers[w + x];
        for (int y = 0; y < height; ++y)
            yPowers[k * height + y] = yPowers[(k - 1) * height + y] * yPowers[height + y];
    }

    std::vector<double> sums(paddedMoments, 0.0);
    for (int y = 0; y < height; ++y) {
        const double* pixels = image->RowPtr(y);
        for (int c = 0; c < 3; ++c) {
            double* first = powers.data() + (c * (lastDegree + 1) + 1) * w;
            if (smoothed[c]) {
                const double* row = smoothed[c]->RowPtr(y);
                std::copy(row, row + w, first);
            } else {
                // Without smoothing, or when it was refused, the plain channel.
                for (std::size_t x = 0; x < w; ++x)
                    first[x] = pixels[3 * x + c];
            }
            for (int k = 2; k <= lastDegree; ++k) {
                double* current = first + (k - 1) * w;
                const double* previous = current - w;
                for (std::size_t x = 0; x < w; ++x)
                    current[x] = previous[x] * first[x];
            }
        }
        if (useMask)
            std::copy(mask->RowPtr(y), mask->RowPtr(y) + w, maskRow.begin());
        for (int q = 1; q <= lastOrder; ++q)
            std::fill_n(yRows.begin() + q * w, w, yPowers[q * height + y]);

        for (std::size_t k = 0; k < nrMoments; ++k) {
            const ColorMoment& m = mMomentCache[k];
            const double* factors[6];
            int n = 0;
            if (m.rDegree > 0)
                factors[n++] = powers.data() + m.rDegree * w;
            if (m.gDegree > 0)
                factors[n++] = powers.data() + ((lastDegree + 1) + m.gDegree) * w;
            if (m.bDegree > 0)
                factors[n++] = powers.data() + (2 * (lastDegree + 1) + m.bDegree) * w;
            if (m.xOrder > 0)
                factors[n++] = xPowers.data() + m.xOrder * w;
            if (m.yOrder > 0)
                factors[n++] = yRows.data() + m.yOrder * w;
            if (useMask)
                factors[n++] = maskRow.data();
            MultiplyRows(products.data() + k * w, factors, n, w);
        }
        // Each moment's sum runs over the pixels in row order. The sums of
        // eight moments advance side by side in registers, so that no
        // addition waits for the one before it.
        for (std::size_t k = 0; k < paddedMoments; k += 8)
            AddRowSums8(sums.data() + k, products.data() + k * w, w);
    }
    for (std::size_t k = 0; k < nrMoments; ++k)
        mMomentCache[k].value = sums[k] / count;
}

double ColorMoments::Lookup(int xOrder, int yOrder, int rDegree, int gDegree, int bDegree) const
{
    for (const ColorMoment& m : mMomentCache)
        if (m.xOrder == xOrder && m.yOrder == yOrder && m.rDegree == rDegree &&
            m.gDegree == gDegree && m.bDegree == bDegree)
            return m.value;
    return 0.0;
}

double ColorMoments::SB(int xOrder, int yOrder, char band, int degree) const
{
    int r = 0, g = 0, b = 0;
    switch (band) {
    case 'R':
        r = degree;
        break;
    case 'G':
        g = degree;
        break;
    case 'B':
        b = degree;
        break;
    default:
        return 0.0;
    }
    return Lookup(xOrder, yOrder, r, g, b);
}

double ColorMoments::DB(int xOrder, int yOrder, const std::string& bandPair, int degree1,
                        int degree2) const
{
    int r = 0, g = 0, b = 0;
    if (bandPair == "RG") {
        r = degree1;
        g = degree2;
    } else if (bandPair == "RB") {
        r = degree1;
        b = degree2;
    } else if (bandPair == "GB") {
        g = degree1;
        b = degree2;
    } else {
        return 0.0;
    }
    return Lookup(xOrder, yOrder, r, g, b);
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
