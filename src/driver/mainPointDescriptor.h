#pragma once

#include "foundation/CmdOptions.h"
#include "foundation/PropertySet.h"

namespace Oskavi::Sandbox::Yorn {

// Builds the option table of a run on a table that holds only the
// constructor's options: the common options, the extraction options, the
// driver's own (data, override, batch, descriptorReduce) and the options kept
// out of the usage text.
void RegisterOptions(CmdOptions& options);

// Every option's name and current value, in table order; a name met again
// replaces the earlier value. The pipeline reads its settings from this copy.
Util::PropertySet CopyOptions(const CmdOptions& options);

// The whole run of the program; returns the process exit status.
int mainLumivex(int argc, char** argv);

} // namespace Oskavi::Sandbox::Yorn
