#pragma once

// The values the numeric options of a run take, checked before the first
// image: a value the pipeline would read by its first characters ("1e9" as
// 1, "abc" as 0) or that no image could be described with would otherwise
// turn a whole batch into files of the wrong points and descriptors.

#include "foundation/CmdOptions.h"

namespace Oskavi {
namespace Sandbox {
namespace Yorn {

// Checks every numeric option of the table:
// - whole numbers, a decimal number whose value is whole ("8", "8.0",
//   "1e3") within the option's range: borderWidth from 0, keepLimited any
//   int, descriptorBinCount from 1 to 1048576, ds_spacing, surf-haar-size and
//   surf-subregion-size from 1, surf-spaciality from 1 to 23170 (4 p^2
//   values per channel must be countable in an int); each up to 2147483647;
// - decimal numbers, any finite decimal number: harrisThreshold, harrisK,
//   laplaceThreshold, and codebookSigma unless it is empty;
// - ds_scales unless it is empty, pieces joined by "+" (an empty piece
//   stands for nothing, but some piece must be named): for a dense
//   SIFT descriptor (a name ending in "dift" or "dixt") each piece a grid,
//   a spacing and a cell size joined by one "-", whole numbers of at least 1
//   with an even cell size (the pooling windows need half a cell of whole
//   pixels); otherwise each piece a finite scale above 0.
// An option the table does not hold is not looked at. Accepted whole numbers
// and grids are written back into the table in plain decimal form ("1e3"
// becomes "1000", "6.0-4" becomes "6-4"), so that every reader of the table,
// which reads a whole number by its leading digits, reads the value checked
// here. False, after one ERROR on "Sandbox.yorn.mainLumivex" per value
// refused, naming the option and the value, when the run must stop before
// its first image.
bool CheckOptionValues(CmdOptions& options);

} // namespace Yorn
} // namespace Sandbox
} // namespace Oskavi
