#include "driver/DriverLog.h"

namespace Oskavi {
namespace Sandbox {
namespace Yorn {

log4cpp::Category& DriverLog()
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Sandbox.yorn.mainLumivex");
    return sLog;
}

} // namespace Yorn
} // namespace Sandbox
} // namespace Oskavi
