#pragma once

// Picks the repository of a locator by its protocol, compared exactly: "file"
// and "dataServer" go to the file repository (whether names are resolved on a
// data server depends on the locator's host, not on the protocol), "mapi" to
// the repository that is not implemented, and any other protocol is refused.
// It holds nothing; callers make one on the stack for each use.

#include "foundation/Log.h"
#include "foundation/StringUtil.h"

#include <log4cpp/Category.hh>

#include <string>

namespace Oskavi {
namespace Persistency {

template <class LocatorT, class ResultT, class FileRepositoryT, class NotImplementedT>
class RepositoryDispatcher
{
public:
    // A new result owned by the caller, or null (logged).
    ResultT* Get(const LocatorT& locator)
    {
        const std::string& protocol = locator.GetProtocol();
        if (IsFileProtocol(protocol))
            return FileRepositoryT().Get(locator);
        if (protocol == "mapi")
            return NotImplementedT().Get(locator);
        LOG_ERROR(sLog, "Get: unknown protocol: [" << NameShownInMessage(protocol) << "] in "
                                                   << NameShownInMessage(locator.ToString()));
        return nullptr;
    }

    // Whether the file repository can find the part; every other protocol,
    // "mapi" included, is refused with an ERROR.
    bool Exists(const LocatorT& locator)
    {
        const std::string& protocol = locator.GetProtocol();
        if (IsFileProtocol(protocol))
            return FileRepositoryT().Exists(locator);
        LOG_ERROR(sLog, "Exists: unknown protocol: [" << NameShownInMessage(protocol) << "] in "
                                                      << NameShownInMessage(locator.ToString()));
        return false;
    }

private:
    static bool IsFileProtocol(const std::string& protocol)
    {
        return protocol == "file" || protocol == "dataServer";
    }

    static log4cpp::Category& sLog;
};

template <class LocatorT, class ResultT, class FileRepositoryT, class NotImplementedT>
log4cpp::Category&
    RepositoryDispatcher<LocatorT, ResultT, FileRepositoryT, NotImplementedT>::sLog =
        Oskavi::GetLogCategory("Oskavi.Persistency.RepositoryDispatcher");

} // namespace Persistency
} // namespace Oskavi
