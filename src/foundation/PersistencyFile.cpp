/*
 * Persistency::File pairs a path with the FileSystem that serves it, a writable flag and the name
 * used in messages, and hands out read and write buffers through that FileSystem.
 * GetStagedWriteBuffer writes a local file under a per-process staging name beside the target and
 * passes the target path to the buffer through StageFor. When staging is not possible, it falls
 * back to the plain write buffer.
 */
#include "foundation/PersistencyFile.h"

#include "foundation/FileSystem.h"
#include "foundation/IOBufferFile.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <utility>

namespace Oskavi {
namespace Persistency {

namespace {

// Beside the file, so that the final move stays inside one file system; the
// process number keeps runs writing into one folder apart.
std::string StagingName(const std::string& path)
{
    // For example, "out.dat" in process 4242 gives "out.dat.4242.part".
    return path + "." + std::to_string(::getpid()) + ".part";
}

// A regular file or none yet, in a folder that takes new files, with room for
// the staging name's suffix.
bool CanStage(const std::string& path)
{
    struct stat status;
    // A path that does not exist yet passes. lstat does not follow links, so a symlink, folder or
    // device is refused.
    if (::lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        return false;
    const size_t separator = path.rfind('/');
    // "a/b" gives "a", "/b" gives "/" and "b" gives ".".
    const std::string folder = separator == std::string::npos
                                   ? std::string(".")
                                   : path.substr(0, separator == 0 ? 1 : separator);
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return false;
    const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    // Only the last path component is checked against the length limit of a single name.
    return StagingName(name).size() <= NAME_MAX;
}

} // namespace

log4cpp::Category& File::sLog = Oskavi::GetLogCategory("Oskavi.Persistency.File");

File::File() : mFileSystem(nullptr), mWritable(false)
{
}

File::File(std::string path, FileSystem* fileSystem, bool writable)
    : File(std::move(path), fileSystem, writable, std::string())
{
    // The delegating constructor leaves mNameShown empty, so it is derived from mPath once that
    // member is set.
    mNameShown = NameShownInMessage(mPath);
}

File::File(std::string path, FileSystem* fileSystem, bool writable, std::string nameShown)
    : mPath(std::move(path)), mNameShown(std::move(nameShown)), mFileSystem(fileSystem),
      mWritable(writable)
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

Util::IOBuffer* File::GetStagedWriteBuffer() const
{
    // Staging applies only to a FileSystem with no data server and no channel.
    const bool local =
        mFileSystem && mFileSystem->GetDataServer().empty() && !mFileSystem->GetChannel();
    // An invalid or read-only file also falls back, and GetWriteBuffer logs the error and returns
    // null for it.
    if (!Valid() || !mWritable || !local || !CanStage(mPath))
        return GetWriteBuffer();
    Util::IOBufferFile* buffer = new Util::IOBufferFile(StagingName(mPath), false, false, false);
    // A staging file that cannot be opened gives null, without falling back to the plain buffer.
    if (!buffer->Valid()) {
        delete buffer;
        return nullptr;
    }
    buffer->StageFor(mPath);
    return buffer;
}

} // namespace Persistency
} // namespace Oskavi
