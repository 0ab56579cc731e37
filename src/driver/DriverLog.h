#pragma once

// The driver's log category, on which every message of the run itself is
// logged (the checks before the first image, the image loop).

#include "foundation/Log.h"

namespace Oskavi {
namespace Sandbox {
namespace Yorn {

// "Sandbox.yorn.mainLumivex".
log4cpp::Category& DriverLog();

} // namespace Yorn
} // namespace Sandbox
} // namespace Oskavi
