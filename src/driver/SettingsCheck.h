#pragma once

// The detector and descriptor of a run, checked before its first image: a
// name that no engine serves, or one whose engine would describe no image
// (a color model without channels, dense SIFT without grids), would
// otherwise fail or empty every image of a batch while the run succeeds.

#include "foundation/PropertySet.h"

namespace Oskavi {
namespace Sandbox {
namespace Yorn {

// Checks the settings "detector" and "descriptor":
// - the detector must be one that ApplyDetector runs (also with
//   loadRegions, which falls back on it for a file that is not there);
// - an empty descriptor and "none" describe nothing and are taken; a VIFT
//   name is refused (those descriptors are not built in); a SIFT-family,
//   SURF or dense SIFT name must be read whole in the form of its family
//   (DescriptorNameForm), with a color model that GetColorChannels reads
//   whole (IsWholeColorModel) and that gives channels, and its engine must
//   read the same parts from it; a dense SIFT name needs a non-empty
//   "ds_scales" (its grids); any other name must be one of the region
//   descriptors;
// - a SIFT-family name (but huesift) at the points of a dense detector,
//   without loadRegions, needs a dense scale below 51.2, the largest its
//   engine describes;
// - a SURF name needs a row of all its channels' 4 p^2 values (p the
//   surf-spaciality) to fit in a matrix row, INT_MAX values.
// What depends on the image (a border that leaves no region, a grid larger
// than the image, no points found) is not looked at here. False, after one
// ERROR on "Sandbox.yorn.mainLumivex" per setting refused, naming the
// setting and its value, when the run must stop before its first image.
// valuesAccepted says whether CheckOptionValues took every value: when it
// did not, the checks that read values themselves (the dense scales, the
// SURF row) are left out, since they would read a refused value by its
// leading characters and name it a second time as another value.
bool CheckDetectorAndDescriptor(const Util::PropertySet& properties, bool valuesAccepted);

} // namespace Yorn
} // namespace Sandbox
} // namespace Oskavi
