/*
 * Pairs a Locator with a file name and prints the pair. ToString gives the one text form, and
 * operator<< writes that same text, so both print alike.
 */
#include "foundation/FileLocator.h"

#include "foundation/Log.h"

namespace Oskavi {
namespace Persistency {

log4cpp::Category& FileLocator::sLog =
    Oskavi::GetLogCategory("Oskavi.Persistency.FileLocator");

FileLocator::FileLocator(const std::string& name) : Locator("file:", "direct"), mName(name)
{
}

FileLocator::FileLocator(const Locator& locator, const std::string& name)
    : Locator(locator), mName(name)
{
}

std::string FileLocator::ToString() const
{
    return "FileLocator(" + GetProtocol() + "," + GetHost() + "," + GetDataSet() + "," + mName +
           ")";
}

std::ostream& operator<<(std::ostream& out, const FileLocator& locator)
{
    return out << locator.ToString();
}

} // namespace Persistency
} // namespace Oskavi
