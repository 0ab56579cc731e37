#include "foundation/PersistencyFile.h"

#include "foundation/FileSystem.h"
#include "foundation/Log.h"

namespace Oskavi {
namespace Persistency {

log4cpp::Category& File::sLog = Oskavi::GetLogCategory("Oskavi.Persistency.File");

File::File() : mFileSystem(nullptr), mWritable(false)
{
}

File::File(const std::string& path, FileSystem* fileSystem, bool writable)
    : mPath(path), mFileSystem(fileSystem), mWritable(writable)
{
}

Util::IOBuffer* File::GetReadBuffer() const
{
    if (!Valid()) {
        LOG_ERROR(sLog, "Can't get read buffer for invalid file");
        return nullptr;
    }
    return mFileSystem->GetIOBuffer(mPath, true, false, "", 0, true);
}

Util::IOBuffer* File::GetWriteBuffer() const
{
    if (!Valid()) {
        LOG_ERROR(sLog, "Can't get write buffer for invalid file");
        return nullptr;
    }
    if (!mWritable) {
        LOG_ERROR(sLog, "Can't get write buffer for non-writable file");
        return nullptr;
    }
    return mFileSystem->GetIOBuffer(mPath, false, false, "tmp", 0, true);
}

} // namespace Persistency
} // namespace Oskavi
