/*
 * Defines the placeholder column's log category and its Reserve, which logs an error and returns
 * false whatever it is asked.
 */
#include "arrays/InvalidColumn.h"

#include "foundation/Log.h"

namespace Oskavi {
namespace Core {
namespace Column {

log4cpp::Category& InvalidColumn::sLog =
    Oskavi::GetLogCategory("Oskavi.Core.Column.InvalidColumn");

bool InvalidColumn::Reserve(int, bool)
{
    LOG_ERROR(sLog, "[Reserve] Invalid call");
    return false;
}

} // namespace Column
} // namespace Core
} // namespace Oskavi
