#pragma once

// The process-wide repository that turns a locator into a file system (made
// once per locator text and kept) and a file locator into a resolved file.

#include "foundation/FileLocator.h"
#include "foundation/Locator.h"
#include "foundation/PersistencyFile.h"

#include <log4cpp/Category.hh>

#include <map>
#include <string>

namespace Oskavi {
namespace Persistency {

class FileSystem;

class RepositoryInFileSystem
{
public:
    static RepositoryInFileSystem* GetInstance();

    // The file system of the locator's protocol, host and data set, made on the
    // first request (reading the options then) and kept; never null.
    FileSystem* GetFS(const Locator& locator);

    // Resolves the file name of the locator; for writing (and not silent) its
    // folders are made first. An unresolved name gives an invalid file.
    File GetFile(const FileLocator& locator, bool forWrite, bool silent);

private:
    RepositoryInFileSystem() = default;
    ~RepositoryInFileSystem();
    RepositoryInFileSystem(const RepositoryInFileSystem&) = delete;
    RepositoryInFileSystem& operator=(const RepositoryInFileSystem&) = delete;

    std::map<std::string, FileSystem*> mFileSystems;

    static log4cpp::Category& sLog;
};

// GetFile of FileLocator(name) on the process-wide repository: the name is used
// as written, relative to the working folder.
File RepositoryGetFile(const std::string& name, bool forWrite, bool silent);

} // namespace Persistency
} // namespace Oskavi
