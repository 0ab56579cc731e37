#pragma once

// The values the numeric options of a run take, and the switches and names
// read as other values, checked before the first image: a value the pipeline
// would read by its first characters ("1e9" as 1, "abc" as 0) or that no
// image could be described with would otherwise turn a whole batch into files
// of the wrong points and descriptors.

#include "foundation/CmdOptions.h"

namespace Oskavi {
namespace Sandbox {
namespace Yorn {

// Checks the numeric options of the table, each value with or without
// blanks (white space) around it, and the switches and names below:
// - whole numbers, a decimal number whose value is whole ("8", "8.0",
//   "1e3") within the option's range: borderWidth from 0, keepLimited any
//   int, descriptorBinCount from 1 to 1048576, ds_spacing, surf-haar-size and
//   surf-subregion-size from 1, surf-spaciality from 1 to 23170 (4 p^2
//   values per channel must be countable in an int); each up to 2147483647;
// - decimal numbers, any finite decimal number: harrisThreshold, harrisK,
//   laplaceThreshold, and codebookSigma unless it is empty or blank;
// - ds_scales unless it is empty, pieces joined by "+" (an empty piece
//   stands for nothing, but some piece must be named), in the form the run
//   reads it: for a dense SIFT descriptor (a name ending in "dift" or
//   "dixt") each piece a grid, a spacing and a cell size joined by one "-",
//   whole numbers of at least 1 with an even cell size (the pooling windows
//   need half a cell of whole pixels); where a dense detector's points are
//   described (any other descriptor but SURF, which replaces them) or saved
//   (saveRegions) each piece a finite scale above 0 (no text is both, as a
//   dense SIFT descriptor at saved dense points would need); in any other
//   run either form;
// - descriptorPreSmoothing as ReadRegionDescriptorPreSmoothing reads it:
//   a finite number, the empty text, "yes", "true", "no" or "false";
// - logPriority empty or exactly "DEBUG", "INFO", "WARN" or "ERROR";
// - logLayout a pattern the logging service takes (LogSystem::IsValidLayout);
// - debugCat empty or naming some category between its ":" and ";", and
//   no name with white space at its start or end.
// An option the table does not hold is not looked at. Accepted values are
// written back into the table in the form every reader of the table reads
// whole: whole numbers in plain decimal form ("1e3" becomes "1000", " 5"
// becomes "5"), decimal numbers without their blanks, ds_scales without its
// empty pieces and with its grids in plain decimal form ("+6.0-4+" becomes
// "6-4"), descriptorPreSmoothing as "1" or "0", since those readers read a
// value by its leading characters and take an empty piece for a scale of 0.
// False, after one ERROR on "Sandbox.yorn.mainLumivex" per value refused,
// naming the option and the value, when the run must stop before its first
// image.
bool CheckOptionValues(CmdOptions& options);

} // namespace Yorn
} // namespace Sandbox
} // namespace Oskavi
