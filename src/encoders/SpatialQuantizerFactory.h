#pragma once

// Makes the quantizer of a codebook mode and lets it load its codebook. The
// modes are tested in this order, the first match deciding:
//   "fisher"        FisherQuantizer on (pyramid, border)
//   "kdhard"        ERROR "Option not compiled in: kdhard", null
//   "closestword"   ClosestWordsQuantizer(1) (single cell, border 0)
//   "closestword5"  ClosestWordsQuantizer(5)
//   "unc"           UncertaintyQuantizer on (pyramid, border), sigma 0: the
//                   caller sets the kernel width before quantizing
//   "hard"          HardQuantizer on (pyramid, border)
//   "sig2"          VLADQuantizer on (pyramid, border), normalised
//   begins with "sig", "sdc" or "mdc"
//                   SDCQuantizer on (pyramid, border) with the mode
//   anything else   null, no message
// A quantizer whose codebook could not be loaded is still returned (its
// SetCodebook has logged why, and its Quantize refuses to run). A cell the
// selectors do not know throws "Unknown pointSelector" out of this call. The
// caller owns the result; the locator comes back holding the last type asked.

#include "encoders/CodebookLocator.h"
#include "encoders/SpatialQuantizer.h"

#include <string>

namespace Oskavi {
namespace Core {
namespace Feature {

SpatialQuantizer* SpatialQuantizerFactory(const std::string& mode, const std::string& pyramid,
                                          int border, Persistency::CodebookLocator& locator);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
