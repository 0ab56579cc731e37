#pragma once

// The front end of the VIFT descriptors ("[color model]vift", "vift2",
// "vift3", "vift4"): dense descriptors over a pyramid of image scales, per
// color channel. The pyramid scales the image by f = 1, 0.70710678, 0.5, ...
// (each f the previous times 0.70710678), describes every scale through the
// color front end, maps the points back to the input image (scale column =
// f) and appends the scales' rows in order. The color front end describes
// every channel of the color model with the core and joins the channels'
// descriptors side by side; descriptors of points whose contrast (cornerness)
// is below 0.005 are set to zero.
//
// The core itself, DoCalculateVIFTDescriptors, is not part of this system: it
// logs the ERROR "VIFT not compiled in" and returns no table. Every front end
// passes a missing table on as no table (null) without reading it, so with
// this core every VIFT name yields no table, after one ERROR per channel and
// scale (the first of which ends the run under exitOnErrorLogged).

#include "arrays/Array2dTem.h"
#include "features/PointDescriptorTable.h"

#include <string>

namespace Oskavi {
namespace Core {
namespace Feature {

// The pyramid over `scales` scales: a new table owned by the caller holding
// the points of every scale that gave a table, scale by scale; null when the
// number of scales is below 1 or no scale gave a table.
PointDescriptorTable* CalculateVIFTDescriptors(Array::Array2dVec3UInt8* image, std::string name,
                                               int spacing, int scales);

// The color front end on one scale's image: the core's table of the first
// channel with the descriptors of all channels side by side; null when the
// color model gives no channel (ERROR naming it, unless memory was refused
// for the channels) or a channel gave no table.
PointDescriptorTable* CalculateVIFTDescriptors(Array::Array2dVec3Real64* image, std::string name,
                                               int spacing);

// Takes the channel over (it is freed), hands a single-precision copy to the
// core and returns the core's table (here: null).
PointDescriptorTable* DoCalculateVIFTDescriptorsAndEat(Array::Array2dScalarReal64* channel,
                                                       int spacing);

// The core: logs "VIFT not compiled in" at ERROR and returns null.
PointDescriptorTable* DoCalculateVIFTDescriptors(Array::Array2dScalarReal32* plane, int spacing);

// The steps of the front ends, each usable on its own:

// The spacing a name asks for: 6 for a name ending in "vift3", 4 for one
// ending in "vift4", else the given spacing.
int VIFTSpacing(const std::string& name, int spacing);

// The color model of a name: the name without the first "vift4", "vift3",
// "vift2" and "vift", removed in this order.
std::string VIFTColorModel(const std::string& name);

// The image of one pyramid scale f: for f = 1 a double copy of the input
// (values 0 ... 255, same size and borders), otherwise the input scaled to
// trunc(width f) x trunc(height f) with ScaleAntialiased. Owned by the
// caller; null when memory cannot be had.
Array::Array2dVec3Real64* MakeVIFTScaleImage(Array::Array2dVec3UInt8* image, double f);

// Sets the descriptor of every row whose cornerness is below 0.005 to zero (a
// NaN is not below) and returns the number of such rows.
int ZeroLowContrastDescriptors(PointDescriptorTable* table);

// Maps the points of scale f back to the input image: x = trunc(x / f + 0.5),
// y likewise, scale = f.
void MapVIFTPointsToInput(PointDescriptorTable* table, double f);

// Appends the rows of `rows` (columns and descriptors) to `result`, growing
// it to exactly the new row count when it is too small. False, with result
// unchanged, when the descriptor lengths differ (ERROR) or it cannot grow.
bool AppendVIFTRows(PointDescriptorTable* result, const PointDescriptorTable* rows);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
