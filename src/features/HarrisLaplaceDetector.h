#pragma once

// HarrisLaplaceDetector: scale-invariant corner points of an 8-bit RGB image.
//
// Harris corners are found at eight integration scales sigmaI(n) = 0.75 *
// sqrt(2)^n (n = 1..8, differentiation scale 0.7125 sigmaI) as non-strict 7x7
// local maxima of the Harris measure above a threshold, at least 4 pixels away
// from the image edge. Each corner is then kept at every scale of the ladder
// s(j) = 0.75 * 2^(j/4) (j = 0..20, on which every sigmaI lies: sigmaI(n) =
// s(2n)) where the scale-normalised absolute Laplacian at the corner peaks
// within the nine ladder scales around its Harris scale, above a threshold. A
// pixel found at several Harris scales gives at most one row per ladder scale,
// the one of its smallest Harris scale. The table comes sorted by cornerness,
// largest first; its scale column holds the ladder scale s(j).
//
// HLDetector works on the gray image, CHLDetector on a fixed opponent color
// transform whose three channels are summed into the second-moment matrix and
// into the Laplacian.
//
// The object only holds the settings: the detector dispatch builds it on the
// stack with the defaults below and the pipeline's recursive-Gauss flag.

#include "arrays/Array2dTem.h"
#include "features/PointDescriptorTable.h"

#include <log4cpp/Category.hh>

#include <cstdint>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

class HarrisLaplaceDetector
{
public:
    // One Harris corner candidate.
    struct MyPoint
    {
        double mScale;      // integration scale it was found at
        double mCornerness; // Harris measure at the pixel
        std::int32_t mX;    // 0-based column
        std::int32_t mY;    // 0-based row
    };

    // Extent of the derivative and Laplacian filters: the truncation of the
    // sampled Gaussian, or (its integer part) the order of the recursive one.
    double mFilterExtent = 5.0;
    // Half size of the local-maximum window (side int(2 r + 1)).
    double mMaxRadius = 3.0;
    // Every Gaussian filtering by RecGauss instead of GaussDerivative.
    bool mRecursiveGauss = false;
    // Match a corner's scale to the ladder by the integer part of the
    // difference instead of the difference itself.
    bool mIntegerScaleMatch = false;

    // A new table owned by the caller (the image is not changed), sorted by
    // cornerness, largest first. Images narrower or lower than 9 pixels give an
    // empty table. Null, after an ERROR, when memory runs out.
    template <class ImageT>
    PointDescriptorTable* HLDetector(const ImageT* image, double harrisThreshold, double harrisK,
                                     double laplaceThreshold) const;

    // The same on the opponent color channels; logs the candidate and row
    // counts at INFO and the elapsed times at DEBUG.
    PointDescriptorTable* CHLDetector(const Array::Array2dVec3UInt8* image, double harrisThreshold,
                                      double harrisK, double laplaceThreshold) const;

    // Appends a new candidate {x, y, cornerness} (mScale unset) for every pixel,
    // rows top to bottom, each left to right, whose value equals the largest of
    // 0.0 and the values of the window around it (within 1e-16) and exceeds
    // threshold; with a negative threshold every other pixel comes too, with
    // cornerness 0. The border of cornerness is overwritten by mirroring when it
    // is wide enough for the window; otherwise a bordered copy is used. The
    // records belong to the caller. False, after an ERROR, when a working array
    // cannot be allocated.
    bool DoMaxPoints(Array::Array2dScalarReal64* cornerness, std::vector<MyPoint*>& out,
                     double threshold) const;

    // Appends a row for every candidate and every ladder scale at which the
    // absolute Laplacian of the image (gray, or the sum of the three channel
    // Laplacians of a color image) peaks, strictly, within the candidate's
    // scale window and above laplaceThreshold. The sampled Laplacians are
    // evaluated at the candidates' pixels only (the same bits as the whole
    // image's); the recursive ones are made over the whole image, one scale
    // at a time, using the image's border as working space. Candidates
    // outside the image are skipped. False, after an ERROR, when a Laplacian
    // cannot be computed for lack of memory; no row is appended then.
    template <class ImageT>
    bool laplacianScaleSelection(PointDescriptorTable* table, ImageT* image,
                                 const std::vector<MyPoint*>& points,
                                 double laplaceThreshold) const;

    // Appends the Harris candidates of the color image at integration scale
    // sigma (mScale unset). False, after an ERROR, when memory runs out.
    template <class ImageT>
    bool harrisCornerDetector(std::vector<MyPoint*>& candidates, ImageT* image, double sigma,
                              double k, double threshold) const;

private:
    static log4cpp::Category& sLog;
};

} // namespace Feature
} // namespace Core
} // namespace Oskavi
