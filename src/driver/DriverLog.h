#pragma once

// The driver's log category, on which every message of the run itself is
// logged (the checks before the first image, the image loop), and how those
// messages show a text that came from the command line or the ini file.

#include "foundation/Log.h"

#include <string>

namespace Oskavi {
namespace Sandbox {
namespace Yorn {

// "Sandbox.yorn.mainLumivex".
log4cpp::Category& DriverLog();

// A setting's value or an argument between double quotes, as messages show
// outside text (StringShownInMessage): a name or value may hold anything.
std::string ShownQuoted(const std::string& text);

} // namespace Yorn
} // namespace Sandbox
} // namespace Oskavi
