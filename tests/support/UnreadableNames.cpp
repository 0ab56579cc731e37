/*
 * Makes, in a given folder, names that exist but cannot be opened for reading, each paired with
 * the system's reason text, and checks whether the current process can read one anyway, so a test
 * can skip names such as the permissionless file when run as superuser.
 */
#include "support/UnreadableNames.h"

#include "support/TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace LumivexTest {

std::vector<UnreadableName> MakeUnreadableNames(const std::string& folder)
{
    mkdir((folder + "/folder.jpg").c_str(), 0755);
    // The link's relative target resolves to the link itself, so opening it fails with the
    // looping-links error.
    symlink("loop.jpg", (folder + "/loop.jpg").c_str());
    WriteWholeFile(folder + "/locked.jpg", ReadWholeFile(DataFile("rocket_small.jpg")));
    // Mode 0 stops any reader but the superuser.
    chmod((folder + "/locked.jpg").c_str(), 0);
    return {{"folder.jpg", "Is a directory"},
            {"loop.jpg", "Too many levels of symbolic links"},
            {"locked.jpg", "Permission denied"}};
}

bool Readable(const std::string& folder, const std::string& name)
{
    FILE* stream = std::fopen((folder + "/" + name).c_str(), "r");
    if (!stream)
        return false;
    struct stat status;
    // Opening a folder for reading may succeed, so fstat tells a folder from a file.
    const bool file = fstat(fileno(stream), &status) == 0 && !S_ISDIR(status.st_mode);
    std::fclose(stream);
    return file;
}

} // namespace LumivexTest
