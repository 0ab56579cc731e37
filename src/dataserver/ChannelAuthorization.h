#pragma once

// The two passwords with which a new channel is authorised, read from the
// password file: after comment and empty lines, exactly two lines, one
// "read=" and one "write=" followed by the password (blanks included). The
// passwords live only as long as this object and are never logged.

#include <log4cpp/Category.hh>

#include <string>

namespace Oskavi {
namespace Util {

class ChannelAuthorization
{
public:
    // Reads the file under its own name, else under the folder named by the
    // environment variable OSKAVIROOT.
    explicit ChannelAuthorization(const std::string& passwordFile);
    // Overwrites the passwords before their memory is released.
    ~ChannelAuthorization();
    ChannelAuthorization(const ChannelAuthorization&) = delete;
    ChannelAuthorization& operator=(const ChannelAuthorization&) = delete;

    bool IsValid() const { return mValid; }
    const std::string& GetReadPassword() const { return mReadPassword; }
    const std::string& GetWritePassword() const { return mWritePassword; }

    // Overwrites a text that held a password and empties it.
    static void Wipe(std::string& text);

private:
    bool mValid;
    std::string mReadPassword;
    std::string mWritePassword;

    static log4cpp::Category& sLog;
};

} // namespace Util
} // namespace Oskavi
