#pragma once

// The repository of a protocol for which none exists ("mapi"): every request
// is refused.

#include "foundation/Locator.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"

#include <log4cpp/Category.hh>

namespace Oskavi {
namespace Persistency {

template <class ResultT>
class RepositoryNotImplemented
{
public:
    // Logs ERROR "Get: Not implemented for " and the three-field Locator text;
    // null.
    ResultT* Get(const Locator& locator)
    {
        LOG_ERROR(sLog, "Get: Not implemented for " << NameShownInMessage(locator.ToString()));
        return nullptr;
    }

private:
    static log4cpp::Category& sLog;
};

template <class ResultT>
log4cpp::Category& RepositoryNotImplemented<ResultT>::sLog =
    Oskavi::GetLogCategory("Oskavi.Persistency.RepositoryNotImplemented");

} // namespace Persistency
} // namespace Oskavi
