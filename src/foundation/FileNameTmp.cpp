/*
 * Decides the temporary folder once from option tmpPath, creating it level by level when it is
 * missing. FileNameTmp then joins a name built from the host, the process id and a counter onto
 * that folder. The folder is cached on the first call, so changes to the option after that have no
 * effect.
 */
#include "foundation/FileNameTmp.h"

#include "foundation/CmdOptions.h"
#include "foundation/File.h"
#include "foundation/FileName.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Oskavi {

namespace {

// Creates the folder and its missing parents one level at a time (what
// "mkdir -p" does, without handing the name to a shell).
bool MakeFolderPath(const std::string& folder)
{
    if (folder.empty())
        return false;
    size_t end = 0;
    while (end != std::string::npos) {
        // The search starts one past end, so a leading "/" is not taken as a level. For "a/b", the
        // levels are "a" and then "a/b"; npos then takes the whole folder and ends the loop.
        end = folder.find('/', end + 1);
        const std::string level = folder.substr(0, end);
        // A doubled slash gives a level ending in "/", which names the folder already made, so it
        // is skipped.
        if (level.empty() || level.back() == '/')
            continue;
        // An existing name passes only when it is a folder; a plain file in the way fails.
        if (::mkdir(level.c_str(), 0755) != 0 && !(errno == EEXIST && IsFolder(level)))
            return false;
    }
    return true;
}

std::string DecideTmpPath()
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Basis.FileNameTmp");
    std::string folder = CmdOptions::GetInstance()->GetString("tmpPath", "");
    if (folder.empty())
        return folder;
    // Only one trailing separator is removed.
    if (folder.back() == '/' || folder.back() == '\\')
        folder.pop_back();
    if (!MakeFolderPath(folder)) {
        LOG_INFO(sLog, "Can't create tempFolder " << NameShownInMessage(folder) << ", using .");
        return ".";
    }
    return folder;
}

} // namespace

std::string GetTmpPath()
{
    static const std::string sTmpPath = DecideTmpPath();
    return sTmpPath;
}

std::string FileNameTmp()
{
    static unsigned int sCounter = 0;
    // Zero-filled, and given one byte less than its size, so a truncated host name still ends in a
    // zero.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::string name = "tmpFile_" + std::string(host) + "_" +
                             std::to_string(static_cast<int>(::getpid())) + "_" +
                             std::to_string(sCounter++);
    // With an empty folder, PathJoin returns the name alone, which places it in the working
    // folder.
    return PathJoin(GetTmpPath(), name);
}

} // namespace Oskavi
