/*
 * Loads the read and write passwords from a password file and wipes every copy of them once it is
 * no longer needed. The constructor does all the work and leaves mValid false after any logged
 * failure. It warns when group or others can read the file. The destructor and Wipe zero the
 * password memory before the strings are emptied.
 */
#include "dataserver/ChannelAuthorization.h"

#include "foundation/File.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace Oskavi {
namespace Util {

log4cpp::Category& ChannelAuthorization::sLog = Oskavi::GetLogCategory("Oskavi.Util.ChannelAuthorization");

ChannelAuthorization::ChannelAuthorization(const std::string& passwordFile) : mValid(false)
{
    if (passwordFile.empty()) {
        LOG_ERROR(sLog, "Need passwordfile");
        return;
    }
    std::string path;
    // A name is tried as given first; only when that fails is it looked up under OSKAVIROOT, so
    // "etc/pw" becomes "<root>/etc/pw".
    if (FileExists(passwordFile)) {
        path = passwordFile;
    } else if (const char* root = std::getenv("OSKAVIROOT")) {
        const std::string underRoot = std::string(root) + "/" + passwordFile;
        if (FileExists(underRoot))
            path = underRoot;
    }
    if (path.empty()) {
        LOG_ERROR(sLog, "Unable to open passwordfile " << NameShownInMessage(passwordFile));
        return;
    }
    struct stat status;
    // If stat fails, the permission warning is skipped and nothing else happens.
    if (stat(path.c_str(), &status) == 0 && (status.st_mode & (S_IRGRP | S_IROTH)) != 0)
        LOG_WARN(sLog, "Password file " << NameShownInMessage(path)
                                        << " is readable by others than its owner");

    std::vector<std::string> lines;
    FileReadString(std::back_inserter(lines), path, true, false);
    // Two "read=" lines also pass: the second password replaces the first, and the write password
    // stays empty.
    if (lines.size() == 2) {
        mValid = true;
        for (const std::string& line : lines) {
            if (StringStartsWith(line, "read=")) {
                // The text after the prefix is kept as it is, so "read=ab c" gives "ab c".
                mReadPassword = line.substr(5);
            } else if (StringStartsWith(line, "write=")) {
                mWritePassword = line.substr(6);
            } else {
                LOG_ERROR(sLog, "wrong format password file");
                mValid = false;
                break;
            }
        }
    } else {
        LOG_ERROR(sLog, "passwordfile should contain 2 lines");
    }
    // The line copies are wiped on success and on failure alike.
    for (std::string& line : lines)
        Wipe(line);
    // A password already taken from the first line is wiped when the second line is rejected.
    if (!mValid) {
        Wipe(mReadPassword);
        Wipe(mWritePassword);
    }
}

void ChannelAuthorization::Wipe(std::string& text)
{
    // The empty check keeps &text[0] from being taken on an empty string.
    if (!text.empty())
        explicit_bzero(&text[0], text.size());
    text.clear();
}

ChannelAuthorization::~ChannelAuthorization()
{
    Wipe(mReadPassword);
    Wipe(mWritePassword);
}

} // namespace Util
} // namespace Oskavi
