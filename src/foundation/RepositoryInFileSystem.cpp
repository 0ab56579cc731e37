/*
 * Turns locators into file systems and file locators into resolved files for the whole process.
 * GetFS keeps one FileSystem per locator text and builds its search path from the options only
 * when that text is first seen, so options read later do not reach a file system already made.
 * GetFile resolves a name through that file system and wraps the path in a File that also keeps
 * the shown name. The repository owns every file system it makes and deletes them when it is
 * destroyed.
 */
#include "foundation/RepositoryInFileSystem.h"

#include "foundation/CmdOptions.h"
#include "foundation/FileName.h"
#include "foundation/FileSystem.h"
#include "foundation/Log.h"
#include "foundation/Mpi.h"
#include "foundation/StringUtil.h"

namespace Oskavi {
namespace Persistency {

namespace {

// The name up to its last "/" or "\", whichever lies further right; "" when it
// has neither.
std::string FolderOf(const std::string& name)
{
    // Either separator counts: "a/b\c" gives "a/b", and "/x" gives "".
    const size_t separator = name.find_last_of("/\\");
    return separator == std::string::npos ? std::string() : name.substr(0, separator);
}

} // namespace

log4cpp::Category& RepositoryInFileSystem::sLog =
    Oskavi::GetLogCategory("Oskavi.Persistency.RepositoryInFileSystem");

RepositoryInFileSystem* RepositoryInFileSystem::GetInstance()
{
    // Made on first call and destroyed at program exit, so the file systems it hands out live
    // until then.
    static RepositoryInFileSystem sRepository;
    return &sRepository;
}

RepositoryInFileSystem::~RepositoryInFileSystem()
{
    for (auto& entry : mFileSystems)
        delete entry.second;
}

FileSystem* RepositoryInFileSystem::GetFS(const Locator& locator)
{
    const std::string key = locator.ToString();
    const auto found = mFileSystems.find(key);
    if (found != mFileSystems.end())
        return found->second;

    const std::string& dataSet = locator.GetDataSet();
    CmdOptions* options = CmdOptions::GetInstance();
    std::string dataPath;
    bool report = false;
    // These data sets get an empty data path.
    if (dataSet == "dot" || dataSet == "." || dataSet == "abs" || dataSet == "direct") {
        dataPath = "";
    } else if (dataSet == "config") {
        dataPath = options->GetString("config", "");
        report = true;
    } else {
        // Colons in the data option become semicolons: "a:b" becomes "a;b".
        const std::string data =
            StringReplaceAll(options->GetString("data", ""), ":", ";", false, 0);
        std::string prefix = options->GetString("data::" + dataSet, "");
        // The data set's own folder is searched before the data path: with prefix P and data
        // "a:b", dataPath is "P;a;b".
        if (prefix.empty() && !dataSet.empty())
            prefix = "../" + FileNameBase(dataSet);
        if (!prefix.empty()) {
            dataPath = prefix + ";" + data;
            report = true;
        } else {
            dataPath = data;
        }
    }
    // Only process 0 reports, so a parallel run logs this once.
    if (report && Link::Mpi::gMyId == 0)
        LOG_INFO(sLog, "'data' for " << NameShownInMessage(dataSet) << " is "
                                     << NameShownInMessage(dataPath));

    FileSystem* fileSystem = new FileSystem(dataPath, locator.GetHost());
    mFileSystems[key] = fileSystem;
    return fileSystem;
}

File RepositoryInFileSystem::GetFile(const FileLocator& locator, bool forWrite, bool silent)
{
    FileSystem* fileSystem = GetFS(locator);
    const std::string& name = locator.GetName();
    // The folders are made before the path is resolved for writing; a silent request makes none.
    if (forWrite && !silent)
        fileSystem->MakeDir(FolderOf(name));
    return File(fileSystem->GetFilePath("", name, forWrite, silent), fileSystem, forWrite,
                NameShownInMessage(name));
}

File RepositoryGetFile(const std::string& name, bool forWrite, bool silent)
{
    return RepositoryInFileSystem::GetInstance()->GetFile(FileLocator(name), forWrite, silent);
}

} // namespace Persistency
} // namespace Oskavi
