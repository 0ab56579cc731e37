#pragma once

// CalculateRegionDescriptors: the region descriptor (color histogram, color
// moments or color moment invariants, see ComputeRegionDescriptor) of every
// point of a table, each computed on the disc inscribed in a square patch
// around the point.

#include "arrays/Array2dTem.h"

#include <string>

namespace Oskavi {
namespace Core {
namespace Feature {

class PointDescriptorTable;

// For every row of the table: radius floor(10 scale + 0.5) and centre
// (floor(x + 0.5), floor(y + 0.5)); the patch of that radius is cut from a copy
// of the image with a mirrored 120-pixel border (smoothed first with a
// Gaussian of sigma 1 when the option descriptorPreSmoothing is on), and its
// descriptor `name` becomes the row's descriptor. The table's descriptor
// length is set to the descriptor's length.
//
// A point whose patch cannot be cut (a centre too far outside the image, a
// negative radius, a position or scale that is not a number or out of the int
// range, as a corrupt point file may hold) gets an all-zero descriptor; one
// WARN per call on "Core.Feature.CalculateRegionDescriptors" counts them.
// The bin count (option descriptorBinCount) is read once per call; a count
// the histograms cannot use is refused with an ERROR and the table is left as
// it was. An unknown name is rejected before any descriptor is written (the
// text thrown by RejectRegionDescriptorName). A table without rows is left as
// it is.
void CalculateRegionDescriptors(Array::Array2dVec3UInt8* image, PointDescriptorTable* table,
                                const std::string& name);

// The option descriptorPreSmoothing read as a decimal integer: 0 for a text
// without a number, -1 when the option table does not hold the option. Any
// value but 0 turns the smoothing on. The program checks the value with
// ReadRegionDescriptorPreSmoothing before its first image and leaves "1" or
// "0" here.
int GetRegionDescriptorPreSmoothing();

// A descriptorPreSmoothing text read whole: a finite decimal number (blanks
// around it allowed) switches the smoothing on when its whole part is not 0
// ("1", "-2", "1.5", "0.9e1"; not "0.5" or "5e-1"); an empty or blank text and
// the words "yes", "true", "no" and "false" leave it off, as a text that holds
// no number always has. False, leaving `on` as it was, for any other text
// ("3x", "nan", "0x1", "on").
bool ReadRegionDescriptorPreSmoothing(const std::string& text, bool& on);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
