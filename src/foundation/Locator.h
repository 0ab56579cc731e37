#pragma once

// Where files are looked for: a protocol, a host and a data set. Every caller in
// this program uses protocol "file", no host and data set "direct", which
// leaves names unchanged, relative to the working folder.

#include <log4cpp/Category.hh>

#include <ostream>
#include <string>

namespace Oskavi {
namespace Persistency {

class Locator
{
public:
    // protocol = the address before its first ":", host = the rest; both empty
    // when the address has no ":".
    Locator(const std::string& address, const std::string& dataSet);
    virtual ~Locator();

    const std::string& GetProtocol() const { return mProtocol; }
    const std::string& GetHost() const { return mHost; }
    const std::string& GetDataSet() const { return mDataSet; }

    // "Locator(" protocol "," host "," dataSet ")". Not virtual: the repository
    // keys file systems by this text also for file locators.
    std::string ToString() const;

private:
    static log4cpp::Category& sLog;

    std::string mProtocol;
    std::string mHost;
    std::string mDataSet;
};

std::ostream& operator<<(std::ostream& out, const Locator& locator);

} // namespace Persistency
} // namespace Oskavi
