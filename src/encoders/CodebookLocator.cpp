/*
 * Provides the constructors and the text form of a codebook locator, which adds a codebook name
 * and a part type to a base locator.
 */
#include "encoders/CodebookLocator.h"

namespace Oskavi {
namespace Persistency {

CodebookLocator::CodebookLocator(const Locator& locator, const std::string& name,
                                 const std::string& type)
    : Locator(locator), mName(name), mType(type)
{
}

CodebookLocator::CodebookLocator(const std::string& address, const std::string& dataSet,
                                 const std::string& name, const std::string& type)
    : Locator(address, dataSet), mName(name), mType(type)
{
}

std::string CodebookLocator::ToString() const
{
    // The three base fields come from the base getters, followed by the name and the type, with a
    // comma between each field.
    return "CodebookLocator(" + GetProtocol() + "," + GetHost() + "," + GetDataSet() + "," +
           mName + "," + mType + ")";
}

std::ostream& operator<<(std::ostream& out, const CodebookLocator& locator)
{
    // Uses this class's five-field ToString, not the base one.
    return out << locator.ToString();
}

} // namespace Persistency
} // namespace Oskavi
