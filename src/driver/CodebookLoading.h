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

// Does nothing when the setting "codebook" is empty. Otherwise reads the
// codebook (and, when "descriptorReduce" names one, the reduction matrix)
// through the persistency layer with the codebook reader, hands both to the
// pipeline object, which owns them from then on, configures the pyramid from
// the settings and logs INFO "Loaded codebook at " with the time on the timer.
//
// A file that yields no buffer logs ERROR "SetCodebook: IOBuffer is 0" (or
// "SetCodebook-reduce: IOBuffer is 0"), one that yields no codewords or holds
// a value that is not finite (NaN or infinite) an ERROR naming it; either way
// that matrix is left out and the run goes on (every image then takes the
// road without codebook, or without reduction).
//
// False when the run must stop: a codebook is loaded but cannot serve the
// setting "codebookMode" (InterestPointFeature::CheckCodebookMode has logged
// why). A pointSelector cell that the selectors do not know throws their text
// "Unknown pointSelector".
bool LoadCodebook(Util::PropertySet& properties, Core::Feature::InterestPointFeature& feature,
                  Timer& timer);

} // namespace Yorn
} // namespace Sandbox
} // namespace Oskavi
