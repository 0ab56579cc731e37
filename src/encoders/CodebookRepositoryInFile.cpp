#include "encoders/CodebookRepositoryInFile.h"

#include "arrays/ReadRaw.h"
#include "foundation/FileSystem.h"
#include "foundation/IOBuffer.h"
#include "foundation/Log.h"
#include "foundation/PersistencyFile.h"
#include "foundation/RepositoryInFileSystem.h"
#include "pipeline/CodebookReader.h"

#include <memory>

namespace Oskavi {
namespace Persistency {

using Core::Matrix::MatList;

log4cpp::Category& CodebookRepositoryInFile::sLog =
    Oskavi::GetLogCategory("Oskavi.Persistency.CodebookRepositoryInFile");

const char* const CodebookRepositoryInFile::sFolder = "Codebooks";
const char* const CodebookRepositoryInFile::sNoOldName = "no_old_name";

std::string CodebookRepositoryInFile::GetFilename(const CodebookLocator& locator) const
{
    return locator.GetName() + "." + locator.GetType() + ".raw";
}

std::string CodebookRepositoryInFile::GetFilenameOld(const CodebookLocator& locator) const
{
    if (locator.GetType() == "codebook")
        return locator.GetName() + ".tab";
    if (locator.GetType() == "pca")
        return locator.GetName() + ".tab.pca.raw";
    return sNoOldName;
}

MatList* CodebookRepositoryInFile::Get(const CodebookLocator& locator)
{
    FileSystem* fileSystem = RepositoryInFileSystem::GetInstance()->GetFS(locator);
    const std::string current = GetFilename(locator);
    const std::string path =
        fileSystem ? fileSystem->GetFilePath(sFolder, current, false, true) : std::string();
    if (!path.empty() && fileSystem) {
        // The current name wins even when the file turns out to be empty.
        std::unique_ptr<MatList> list(new MatList());
        std::unique_ptr<Util::IOBuffer> buffer(File(path, fileSystem, false).GetReadBuffer());
        if (buffer)
            Core::Array::ReadRawListFile(*list, buffer.get());
        return list.release();
    }

    // Looked up without the quiet flag, so that the file system says which
    // name it could not find. A type without an old name has only its current
    // name to report: the marker is never looked up as a file.
    const std::string old = GetFilenameOld(locator);
    std::string oldPath;
    if (fileSystem)
        oldPath = fileSystem->GetFilePath(sFolder, old == sNoOldName ? current : old, false, false);
    if (old == sNoOldName)
        oldPath.clear();
    std::unique_ptr<Util::IOBuffer> buffer(File(oldPath, fileSystem, false).GetReadBuffer());
    if (!buffer) {
        LOG_ERROR(sLog, "Get: IOBuffer is 0");
        return nullptr;
    }
    std::unique_ptr<MatList> list(new MatList());
    list->push_back(Core::Feature::ReadCodebookFromBuffer(buffer.get()));
    return list.release();
}

bool CodebookRepositoryInFile::Exists(const CodebookLocator& locator)
{
    FileSystem* fileSystem = RepositoryInFileSystem::GetInstance()->GetFS(locator);
    if (!fileSystem)
        return false;
    if (!fileSystem->GetFilePath(sFolder, GetFilename(locator), false, true).empty())
        return true;
    const std::string old = GetFilenameOld(locator);
    return old != sNoOldName && !fileSystem->GetFilePath(sFolder, old, false, true).empty();
}

} // namespace Persistency
} // namespace Oskavi
