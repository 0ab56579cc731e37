#include "driver/DriverLog.h"

#include "foundation/StringUtil.h"

namespace Oskavi {
namespace Sandbox {
namespace Yorn {

log4cpp::Category& DriverLog()
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Sandbox.yorn.mainLumivex");
    return sLog;
}

std::string ShownQuoted(const std::string& text)
{
    return "\"" + StringShownInMessage(text.data(), text.data() + text.size()) + "\"";
}

} // namespace Yorn
} // namespace Sandbox
} // namespace Oskavi
