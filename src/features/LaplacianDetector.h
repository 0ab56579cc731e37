#pragma once

// LaplacianDetector: blob-like points as extrema of the scale-normalised
// Laplacian sigma (Lxx + Lyy) of the gray image (0..255) in position and scale.
//
// The scale ladder is s(i) = 0.8 * 2^(i/4), i = 0..20 (0.8 to 25.6). A point
// at (x, y) and inner ladder scale m = 1..19 is kept when |L| >= 0.001 there
// and its value is >= all 26 neighbours in scale space (the 3x3x3 block of
// L(m-1), L(m), L(m+1) around it) or <= all of them; the comparisons are
// non-strict, so a flat response gives a row at every position. Positions
// closer than 5 pixels to an edge are never examined, so images of 10 pixels
// or fewer in a direction give an empty table. Cornerness holds the signed
// response.
//
// LaplacianDetection searches a gray image and returns the rows in the order
// scale, x, y (column by column); LaplacianDetector converts an 8-bit RGB
// image, reports the count at INFO and sorts the rows by cornerness, largest
// first, so strong negative extrema come last.

#include "arrays/Array2dTem.h"
#include "features/PointDescriptorTable.h"

namespace Oskavi {
namespace Core {
namespace Feature {

// recursive: RecGauss of filter order int(extent) instead of GaussDerivative
// truncated at extent. A new table owned by the caller; the image is not
// changed. Null, after an ERROR, when memory runs out.
template <class ImageT>
PointDescriptorTable* LaplacianDetector(const ImageT* image, bool recursive, double extent);

// The search on a gray plane, whose border the filters use as working space;
// the rows come unsorted. Null, after an ERROR, when memory runs out.
template <class ImageT>
PointDescriptorTable* LaplacianDetection(ImageT* gray, bool recursive, double extent);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
