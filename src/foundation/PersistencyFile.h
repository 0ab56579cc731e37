#pragma once

// A resolved file of the persistency layer: its path, the file system that
// resolved it and whether it was resolved for writing. A file with an empty
// path is invalid; it travels on and is refused when a buffer is asked of it.
// It also keeps the name it was resolved from, as a message shows it, so
// that a file that could not be resolved can still be named: shown, since a
// name that resolves to nothing may hold anything (a damaged list's line).

#include <log4cpp/Category.hh>

#include <string>

namespace Oskavi {
namespace Util {
class IOBuffer;
}
namespace Persistency {

class FileSystem;

class File
{
public:
    File();
    // The name is the path.
    File(std::string path, FileSystem* fileSystem, bool writable);
    // Resolved from a name that a message shows as `nameShown`
    // (NameShownInMessage); the path is empty when that failed.
    File(std::string path, FileSystem* fileSystem, bool writable, std::string nameShown);

    const std::string& GetPath() const { return mPath; }
    // The name it was resolved from, as a message shows it.
    const std::string& GetNameShown() const { return mNameShown; }
    FileSystem* GetFileSystem() const { return mFileSystem; }
    bool IsWritable() const { return mWritable; }
    // A path and a file system: the file can hand out buffers.
    bool Valid() const { return !mPath.empty() && mFileSystem; }

    // A new buffer that reads the file (through the file, not loaded), owned by
    // the caller; null after an ERROR for an invalid file.
    Util::IOBuffer* GetReadBuffer() const;
    // A new buffer that writes the file (created or emptied), owned by the
    // caller, who completes the file by deleting it; null after an ERROR for an
    // invalid or non-writable file.
    Util::IOBuffer* GetWriteBuffer() const;
    // The same, except that a local regular file (or one not there yet) is
    // written under a staging name beside it and takes its own name only when
    // the buffer's Close succeeds: a write that fails or stops half-way leaves
    // the file as it was. Symbolic links, devices, pipes, folders that take
    // no new file and files on the data server are written in place.
    Util::IOBuffer* GetStagedWriteBuffer() const;

private:
    std::string mPath;
    std::string mNameShown;
    FileSystem* mFileSystem; // not owned
    bool mWritable;

    static log4cpp::Category& sLog;
};

} // namespace Persistency
} // namespace Oskavi
