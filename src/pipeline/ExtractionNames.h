#pragma once

// The detector and descriptor names the pipeline knows. The descriptor
// dispatch (ComputeDescriptors) and the check of a run's settings before its
// first image both read descriptor names through DescriptorFamilyOf, so that
// a name the check lets through is one the dispatch serves, and the other way
// round. The detector names are those of ApplyDetector's own chain, which
// its test holds this list to.

#include <string>

namespace Oskavi {
namespace Core {
namespace Feature {

// True for the names ApplyDetector runs a detector for: harrislaplace,
// harrislaplace2, colorharrislaplace, laplacian, densesampling, dense,
// denseall and none (exact, case-sensitive).
bool IsDetectorName(const std::string& name);

// Those names, joined by ", " (the last by " and "), for messages.
std::string DetectorNamesText();

// True for the detectors whose grid is set by ds_spacing and ds_scales:
// dense, densesampling and denseall.
bool IsDenseDetectorName(const std::string& name);

// Which engine ComputeDescriptors hands a descriptor name to. The first
// matching rule decides: "huesift" and "huefist" (HueSift); names ending in
// "fist" or "sift" (Fist); the VIFT names, whose name part (the text before
// a "_" of feature parameters) ends in "vift" or in "vift" and one more
// character (Vift); names ending in "surf" (Surf), in "dift" or "dixt"
// (DenseSift); "none" (None); every other name goes to the region
// descriptors (Region), which know some of them.
enum class DescriptorFamily
{
    HueSift,
    Fist,
    Vift,
    Surf,
    DenseSift,
    None,
    Region,
};

DescriptorFamily DescriptorFamilyOf(const std::string& descriptorName);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
