#pragma once

// ColorMoments: the generalized color moments of a double RGB image, the
// averages over the image (or over the disc of a mask) of
// x^p * y^q * R^a * G^b * B^c, and the color moment invariants formed from
// them.
//
// FillMomentCache computes every moment up to a spatial order p + q and a
// color degree a + b + c into a cache, in a fixed order that the
// "colormoments" descriptor stores as it is: spatial order o = 0, 1, ...;
// within it (p, q) with p from 0 upward; within it color degree d = 0, 1, ...;
// within it (a, b, c) in lexicographic order. For order 1 and degree 2 that is
// ten color powers (0,0,0), (0,0,1), (0,1,0), (1,0,0), (0,0,2), (0,1,1),
// (0,2,0), (1,0,1), (1,1,0), (2,0,0) for (p, q) = (0, 0), then the same ten
// for (0, 1) and for (1, 0). SB and DB look single moments up in the cache;
// the invariant functions combine them.
//
// x = mOffsetX + column + 1 and y = mOffsetY + row + 1: with zero offsets the
// coordinates run from 1.

#include "arrays/Array2dTem.h"

#include <string>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Array {

class ColorMoments
{
public:
    struct ColorMoment
    {
        int xOrder;
        int yOrder;
        int rDegree;
        int gDegree;
        int bDegree;
        double value;
    };

    ColorMoments() : mOffsetX(0), mOffsetY(0) {}

    // Refills the cache. image: channels R, G, B. In circular mode the sums
    // are weighted by the mask and divided by the sum of the mask; a mask that
    // is missing or not of the image's size is not used (plain averages).
    // With smooth set, R, G and B are first smoothed with the recursive
    // Gaussian of scale sigma (filter order 1), before any power is formed.
    // The channels of degree 1 are always formed; a degree below 1 gives only
    // the moments of color degree 0 (none below 0), an order below 0 none.
    void FillMomentCache(Array2dVec3Real64* image, int order, int degree, bool circular,
                         Array2dScalarReal64* mask, bool smooth, double sigma);

    // The moment of one band ('R', 'G' or 'B') to the given degree, the other
    // two bands to degree 0: the first such entry of the cache, else 0.0
    // (also for any other band).
    double SB(int xOrder, int yOrder, char band, int degree) const;
    // The moment of two bands ("RG", "RB" or "GB"), the first to degree1 and
    // the second to degree2, the third band to degree 0: the first such entry
    // of the cache, else 0.0 (also for any other pair).
    double DB(int xOrder, int yOrder, const std::string& bandPair, int degree1,
              int degree2) const;

    // Fills the cache with order 1 and degree 2 and appends the 24 invariants:
    // B02 of R, G, B; C02, C02tilde, C11 of RG, RB, GB; B12 of R, G, B;
    // C12_1, C12_2 of RG, RB, GB; C12_3 of RG and GB; C12_4 of RB. No
    // denominator is tested: a channel that is 0 over the image gives
    // not-a-number in the invariants that involve it, and that is the value.
    void GetInvariants(std::vector<double>& out, Array2dVec3Real64* image, bool circular,
                       Array2dScalarReal64* mask, bool smooth, double sigma);

    // The invariants of a band pair, read from the cache. A pair other than
    // "RG", "RB" and "GB" reads every moment as 0.0 (not-a-number results).
    double C02(const std::string& pair) const;
    double C02tilde(const std::string& pair) const;
    double C11(const std::string& pair) const;
    double C12_1(const std::string& pair) const;
    double C12_2(const std::string& pair) const;
    double C12_3(const std::string& pair) const;
    double C12_4(const std::string& pair) const;
    // The first-order invariant of one band with the powers 1 and 2.
    double B12(char band) const;

    const std::vector<ColorMoment>& GetMomentCache() const { return mMomentCache; }

    // Offsets added to the 1-based pixel column and row (both 0 when built).
    void SetOffsets(int offsetX, int offsetY)
    {
        mOffsetX = offsetX;
        mOffsetY = offsetY;
    }

private:
    // The value of the first cache entry with these powers, else 0.0.
    double Lookup(int xOrder, int yOrder, int rDegree, int gDegree, int bDegree) const;

    // The ratio det / (M00(u) M00(v) M00(0)) of the matrix with the rows
    // (M10(u), M10(v), M10(0)), (M01(u), M01(v), M01(0)),
    // (M00(u), M00(v), M00(0)) for the color powers u = (u1, u2) and
    // v = (v1, v2) of a band pair.
    double PairDeterminant(const std::string& pair, int u1, int u2, int v1, int v2) const;

    int mOffsetX;
    int mOffsetY;
    std::vector<ColorMoment> mMomentCache;
};

} // namespace Array
} // namespace Core
} // namespace Oskavi
