/*
 * Splits an address at its first colon into a protocol and a host, keeps the data set as given,
 * and prints all three through ToString.
 */
#include "foundation/Locator.h"

#include "foundation/Log.h"

namespace Oskavi {
namespace Persistency {

log4cpp::Category& Locator::sLog = Oskavi::GetLogCategory("Oskavi.Persistency.Locator");

Locator::Locator(const std::string& address, const std::string& dataSet) : mDataSet(dataSet)
{
    // For "file:" the protocol is "file" and the host is empty.
    const size_t colon = address.find(':');
    if (colon != std::string::npos) {
        mProtocol = address.substr(0, colon);
        mHost = address.substr(colon + 1);
    }
}

Locator::~Locator() = default;

std::string Locator::ToString() const
{
    return "Locator(" + mProtocol + "," + mHost + "," + mDataSet + ")";
}

std::ostream& operator<<(std::ostream& out, const Locator& locator)
{
    return out << locator.ToString();
}

} // namespace Persistency
} // namespace Oskavi
