#pragma once

// A locator together with a file name.

#include "foundation/Locator.h"

#include <log4cpp/Category.hh>

#include <ostream>
#include <string>

namespace Oskavi {
namespace Persistency {

class FileLocator : public Locator
{
public:
    // Protocol "file", no host, data set "direct": the name is used as written.
    explicit FileLocator(const std::string& name);
    FileLocator(const Locator& locator, const std::string& name);

    const std::string& GetName() const { return mName; }

    // "FileLocator(" protocol "," host "," dataSet "," name ")".
    std::string ToString() const;

private:
    static log4cpp::Category& sLog;

    std::string mName;
};

std::ostream& operator<<(std::ostream& out, const FileLocator& locator);

} // namespace Persistency
} // namespace Oskavi
