#pragma once

// The three settings of the dense SURF descriptor as options of the program.

namespace Oskavi {

class CmdOptions;

namespace Core {
namespace Feature {

// Appends "surf-haar-size" (3), "surf-subregion-size" (2) and
// "surf-spaciality" (4), in this order, without looking for options of the
// same names.
void AddDSurfOptions(CmdOptions& options);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
