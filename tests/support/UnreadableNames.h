#pragma once

// Names that are there but cannot be read, each with the reason the system
// gives: a folder, a symbolic link that leads back to itself, and a file
// without permissions. The superuser reads the last all the same; a test skips
// a name that Readable finds readable.

#include <string>
#include <vector>

namespace LumivexTest {

struct UnreadableName
{
    std::string name;
    std::string reason;
};

// Makes the names in folder (which must exist) and lists them.
std::vector<UnreadableName> MakeUnreadableNames(const std::string& folder);

// Whether this process can read folder/name after all.
bool Readable(const std::string& folder, const std::string& name);

} // namespace LumivexTest
