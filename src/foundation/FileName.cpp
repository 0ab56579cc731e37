#include "foundation/FileName.h"

#include <cctype>

namespace Oskavi {

namespace {

// Index where the last path component starts.
size_t BaseNameStart(const std::string& path)
{
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? 0 : separator + 1;
}

// Index just after the base name: its last ".", or the end.
size_t BaseNameEnd(const std::string& path, size_t start)
{
    const size_t dot = path.rfind('.');
    return dot != std::string::npos && dot >= start ? dot : path.size();
}

// Whether a folder joined to a file leaves the file as it is: an empty
// folder or ".".
bool FolderAddsNothing(const std::string& folder)
{
    return folder.empty() || folder == ".";
}

} // namespace

std::string FileNameBase(const std::string& path)
{
    const size_t start = BaseNameStart(path);
    return path.substr(start, BaseNameEnd(path, start) - start);
}

std::string FileNameExt(const std::string& path, bool toLower)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot + 1 == path.size() ||
        path.find_first_of("/\\", dot) != std::string::npos)
        return std::string();
    std::string ext = path.substr(dot + 1);
    if (toLower)
        for (char& c : ext)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

std::string FileNameConcat(const std::string& folder, const std::string& file)
{
    if (FolderAddsNothing(folder))
        return file;
    if (file.empty())
        return folder;
    if (folder.back() == '/')
        return folder + file;
    return folder + "/" + file;
}

std::string PathJoin(std::string first, std::string second)
{
    for (std::string* part : {&first, &second}) {
        const size_t backslash = part->find('\\');
        if (backslash != std::string::npos)
            (*part)[backslash] = '/';
    }
    if (first.empty() || (!second.empty() && second[0] == '/'))
        return second;
    if (first.back() == '/')
        return first + second;
    return first + "/" + second;
}

} // namespace Oskavi
