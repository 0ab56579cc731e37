#include "arrays/RawDataSet.h"

#include "foundation/Log.h"

namespace Oskavi {
namespace Core {
namespace Database {

log4cpp::Category& RawDataSet::sLog = Oskavi::GetLogCategory("Oskavi.Core.Database.RawDataSet");

} // namespace Database
} // namespace Core
} // namespace Oskavi
