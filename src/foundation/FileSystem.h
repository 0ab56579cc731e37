#pragma once

// A search path of local folders, or a connection to the data server, in which
// names are resolved to readable or writable files: a file to read is looked
// for along the whole search path, a file to write goes into the first folder.
// Folders of the search path may hold "${NAME}" parts, replaced by the
// environment variable NAME (or by the bare NAME when it is unset).

#include <log4cpp/Category.hh>

#include <list>
#include <string>

namespace Oskavi {
namespace Util {
class Channel;
class IOBuffer;
} // namespace Util
namespace Persistency {

class FileSystem
{
public:
    using PathIterator = std::list<std::string>::const_iterator;

    // dataPath: folders separated by ";" (empty: names are used unchanged).
    // dataServer: "host:port" of the data server, empty for a local file system.
    FileSystem(const std::string& dataPath, const std::string& dataServer);
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // The path of folder/name: for reading the first candidate found along the
    // search path, for writing the candidate in the first folder; "" on
    // failure. With silent, a missing file to read is not reported, and a file
    // to write that exists is taken without the override check.
    std::string GetFilePath(const std::string& folder, const std::string& name, bool forWrite,
                            bool silent);
    std::string GetReadableFileLocal(PathIterator begin, PathIterator end, const std::string& name,
                                     bool silent);
    std::string GetWritableFileLocal(PathIterator begin, PathIterator end, const std::string& name,
                                     bool silent);

    // Creates dir in the first folder of the search path (or on the data
    // server) and returns the folder made; "" on failure.
    std::string MakeDir(const std::string& dir);
    // Creates the folders of path one level at a time, each with mode 0755;
    // "." pieces are dropped, ".." pieces stay. Returns the path made.
    std::string DoMkDirPathLocal(const std::string& path);

    // A new buffer on the file name, owned by the caller, or null. Locally an
    // IOBufferFile; on the data server a remote buffer, a local copy, or a
    // local file or memory buffer that is sent to the server when deleted.
    Util::IOBuffer* GetIOBuffer(const std::string& name, bool readMode, bool useMemory,
                                std::string tmpName, long long memSize, bool direct);

    bool GetOverride() const { return mOverride; }
    const std::string& GetDataPath() const { return mDataPath; }
    const std::list<std::string>& GetSearchPath() const { return mSearchPath; }
    const std::string& GetDataServer() const { return mDataServer; }
    Util::Channel* GetChannel() const { return mChannel; }

    // folder with every "${NAME}" part replaced by the environment variable
    // NAME, or by NAME when it is unset; replacements are expanded again.
    static std::string ExpandFolder(const std::string& folder);

private:
    // Sends the request text of `length` bytes (its zero byte included) that
    // was formatted into the channel; false when it could not be formatted
    // (length -1), no reply came or the reply is an error reply, otherwise true
    // with the reply text.
    bool SendTextRequest(int length, std::string& reply);

    bool mOverride;
    std::string mDataPath;
    std::list<std::string> mSearchPath;
    std::string mDataServer;
    Util::Channel* mChannel; // not owned: the channel pool keeps it, this is one of its users

    static log4cpp::Category& sLog;
};

} // namespace Persistency
} // namespace Oskavi
