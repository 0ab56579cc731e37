#include "arrays/MatList.h"

#include "foundation/Log.h"

namespace Oskavi {
namespace Core {
namespace Matrix {

log4cpp::Category& MatList::sLog = Oskavi::GetLogCategory("Oskavi.Core.Matrix.MatList");

} // namespace Matrix
} // namespace Core
} // namespace Oskavi
