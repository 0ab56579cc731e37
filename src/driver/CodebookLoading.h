#pragma once

// The codebook step of the driver: loads the codebook and the descriptor
// reduction matrix named by the settings, hands them to the pipeline object
// and configures the spatial-pyramid cells.

#include "foundation/PropertySet.h"
#include "foundation/Timer.h"
#include "pipeline/InterestPointFeature.h"

namespace Oskavi {
namespace Sandbox {
namespace Yorn {

// Does nothing when the setting "codebook" is empty (a "descriptorReduce"
// is then not read either). Otherwise reads the codebook (and, when
// "descriptorReduce" names one, the reduction matrix) through the persistency
// layer with the codebook reader, hands both to the pipeline object, which
// owns them from then on, configures the pyramid from the settings and logs
// INFO "Loaded codebook at " with the time on the timer.
//
// False when the run must stop before its first image:
// - a file that yields no buffer (ERROR "SetCodebook: IOBuffer is 0" or
//   "SetCodebook-reduce: IOBuffer is 0", after the persistency layer's report
//   of the cause), one whose matrix memory cannot hold, one that yields no
//   values, or one that holds a value that is not finite (NaN or infinite;
//   an ERROR naming the file); both files are read, so that each one that
//   cannot be used is reported;
// - a codebook that cannot serve the setting "codebookMode"
//   (InterestPointFeature::CheckCodebookMode has logged why, and for a mode
//   this program cannot serve, which ones it can);
// - a pointSelector that ConfigurePyramid refuses (ERROR "Stopped before the
//   first image: " and its refusal, "Unknown pointSelector" followed by the
//   value and what fails in it).
bool LoadCodebook(Util::PropertySet& properties, Core::Feature::InterestPointFeature& feature,
                  Timer& timer);

} // namespace Yorn
} // namespace Sandbox
} // namespace Oskavi
