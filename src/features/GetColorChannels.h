#pragma once

// GetColorChannels: splits a color image into the gray planes of a named color
// model, the channels on which every gradient descriptor is computed (one
// descriptor block per channel, in the order returned here).
//
// Models: "" and "no" (intensity), "rg", "opponent", "w" and "c", "hsv",
// "transformedcolor", "rgb", "extopponent", "exopponent", the ratio
// projections "tunergb<w1>x..x<w7>+...", the channel lists
// "tunechan-<item>-<item>-..." and the shorthand "t" for a fixed channel list.
// Names are matched exactly; a name may match several models and then gets
// the channels of each in turn. A name that matches nothing gives an empty
// list: the caller decides what that means.
//
// Every plane is new, has the image's width, height and borders, and only its
// inner pixels are written. The caller owns and deletes every plane. The image
// is only read. Should a plane not be allocatable (the allocator logs why),
// the list comes back empty and memoryRefused, when given, is set: an empty
// list then says nothing about the model.

#include "arrays/Array2dTem.h"

#include <string>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

// The channels of colorModel computed on a double RGB image (R, G, B in any
// range; the 8-bit entry passes 0..255).
std::vector<Array::Array2dScalarReal64*> GetColorChannels(Array::Array2dVec3Real64* image,
                                                          std::string colorModel,
                                                          bool* memoryRefused = nullptr);

// The same for an 8-bit RGB image, whose values are taken unscaled as 0..255.
std::vector<Array::Array2dScalarReal64*> GetColorChannels(Array::Array2dVec3UInt8* image,
                                                          std::string colorModel,
                                                          bool* memoryRefused = nullptr);

// Whether GetColorChannels reads all of colorModel, so that no part of it is
// passed over or read as a number it does not say: one of the exact names
// "", "no", "rg", "opponent", "w", "c", "hsv", "transformedcolor", "rgb",
// "extopponent", "exopponent" and "t"; "tunergb" and one or more items
// joined by single "+", each one to seven finite decimal numbers joined by
// single "x" (the weights left out at the end are 0); or "tunechan-" and one
// or more items joined by "-", each a channel of the list (i, r, g, b, rg,
// rb, gb, rm, ry, gy, o1, o2, c1, c2, nr, ng, nb, p1, p2, p3) or "seed" and
// three finite decimal numbers joined by single ",", each with an optional
// "m" in front for minus. In a "tunechan-" list empty items (a "-" doubled
// or at either end, as in the list of "t") stand for nothing, as the list
// passes over them. Decimal numbers are those of IsDecimalNumber, without
// blanks. When it is not and fault is given, fault says what is not read,
// worded to follow the model's name in a message ("has the item ...").
bool IsWholeColorModel(const std::string& colorModel, std::string* fault = nullptr);

// The double image the 8-bit entry works on: a new array of the image's size
// and borders, owned by the caller, whose inner pixels hold the bytes as they
// are (0..255). Null when it cannot be allocated (an image without pixels
// gives an array without pixels).
Array::Array2dVec3Real64* MakeDoubleImage(const Array::Array2dVec3UInt8* image);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
