#include "foundation/FileSystem.h"

#include "dataserver/Channel.h"
#include "dataserver/ChannelPool.h"
#include "dataserver/IOBufferChannel.h"
#include "foundation/CmdOptions.h"
#include "foundation/File.h"
#include "foundation/FileName.h"
#include "foundation/FileNameTmp.h"
#include "foundation/IOBufferFile.h"
#include "foundation/Log.h"
#include "foundation/Mpi.h"
#include "foundation/StringList.h"
#include "foundation/StringUtil.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Oskavi {
namespace Persistency {

namespace {

// A variable whose value refers back to itself would expand forever; the
// expansion stops after this many replacements or at this length.
const int kMaxExpansions = 64;
const size_t kMaxExpandedLength = 65536;

// An empty candidate is reported as the file buffer reports an empty name.
void ReportEmptyCandidate()
{
    static log4cpp::Category& sFileLog = Oskavi::GetLogCategory("Oskavi.Util.IOBufferFile");
    LOG_ERROR(sFileLog, "Cannot open file; path is empty");
}

// A candidate exists when it can be opened for reading; an empty one is
// reported and does not exist.
bool CandidateExists(const std::string& candidate)
{
    if (candidate.empty()) {
        ReportEmptyCandidate();
        return false;
    }
    return FileExists(candidate);
}

// Why a candidate to read cannot be read: 0 when it can, ENOENT or ENOTDIR
// when nothing of that name is there (an empty candidate is reported and counts
// as missing), otherwise the system's error number; EISDIR for a folder.
int ReadError(const std::string& candidate)
{
    if (candidate.empty()) {
        ReportEmptyCandidate();
        return ENOENT;
    }
    errno = 0;
    FILE* stream = OpenFileNotFolder(candidate, "r");
    if (!stream)
        return errno != 0 ? errno : EIO;
    std::fclose(stream);
    return 0;
}

} // namespace

log4cpp::Category& FileSystem::sLog = Oskavi::GetLogCategory("Oskavi.Persistency.FileSystem");

FileSystem::FileSystem(const std::string& dataPath, const std::string& dataServer)
    : mOverride(false), mDataPath(dataPath), mDataServer(dataServer), mChannel(nullptr)
{
    const StringList folders(dataPath, ';');
    mSearchPath.assign(folders.begin(), folders.end());

    CmdOptions* options = CmdOptions::GetInstance();
    if (!dataServer.empty()) {
        if (Link::Mpi::gMyId == 0)
            LOG_DEBUG(sLog, "Retrieving channel to server " << NameShownInMessage(dataServer));
        const std::string passwordFile = options->GetString("passwordFile", "");
        const size_t colon = dataServer.find(':');
        const std::string host = colon == std::string::npos ? "" : dataServer.substr(0, colon);
        const int port =
            colon == std::string::npos ? 0 : Oskavi::atoi(dataServer.substr(colon + 1));
        mChannel = Util::ChannelPool::Instance()->Get(host, port, dataServer, passwordFile, true);
        // The file system keeps its channel for its whole life: the pool must
        // not free it when it drops it from its cache.
        Util::Channel::AddUser(mChannel);
    }
    mOverride = options->GetBool("override");
}

FileSystem::~FileSystem()
{
    Util::Channel::RemoveUser(mChannel);
}

std::string FileSystem::ExpandFolder(const std::string& folder)
{
    std::string text = folder;
    for (int round = 0; round < kMaxExpansions; ++round) {
        const size_t start = text.find("${");
        if (start == std::string::npos)
            return text;
        const size_t close = text.find('}', start + 2);
        const size_t end = close == std::string::npos ? text.size() : close + 1;
        const std::string name =
            text.substr(start + 2, (close == std::string::npos ? text.size() : close) - start - 2);
        const char* value = std::getenv(name.c_str());
        text.replace(start, end - start, value ? std::string(value) : name);
        if (text.size() > kMaxExpandedLength)
            break;
    }
    if (text.find("${") != std::string::npos)
        LOG_WARN(sLog,
                 "Stopped expanding " << NameShownInMessage(folder) << ": it refers to itself");
    return text;
}

bool FileSystem::SendTextRequest(int length, std::string& reply)
{
    if (length < 0)
        return false;
    const int r = mChannel->SendRequest(length);
    if (r < 0 || mChannel->IsErrorReply(r))
        return false;
    reply = mChannel->ReplyText(r);
    return true;
}

std::string FileSystem::GetFilePath(const std::string& folder, const std::string& name,
                                    bool forWrite, bool silent)
{
    if (!mDataServer.empty() && !mChannel)
        return std::string();
    const std::string candidate = FileNameConcat(folder, name);
    if (!mChannel) {
        return forWrite
                   ? GetWritableFileLocal(mSearchPath.begin(), mSearchPath.end(), candidate, silent)
                   : GetReadableFileLocal(mSearchPath.begin(), mSearchPath.end(), candidate,
                                          silent);
    }
    // Both values travel between double quotes: one that holds a quote, a line
    // break or a zero byte would change the request, and is refused.
    if (!Util::Channel::CheckQuotedValue(candidate, "the file name") ||
        !Util::Channel::CheckQuotedValue(mDataPath, "the search path"))
        return std::string();
    const int length =
        forWrite ? mChannel->FormatRequest("getwritablefile \"%s\" \"%s\" %d %d", candidate.c_str(),
                                           mDataPath.c_str(), silent ? 1 : 0, mOverride ? 1 : 0)
                 : mChannel->FormatRequest("getreadablefile \"%s\" \"%s\" %d", candidate.c_str(),
                                           mDataPath.c_str(), silent ? 1 : 0);
    std::string path;
    if (!SendTextRequest(length, path))
        return std::string();
    LOG_DEBUG(sLog, "Got file [" << NameShownInMessage(path) << "] from "
                                 << NameShownInMessage(mDataServer));
    return path;
}

std::string FileSystem::GetReadableFileLocal(PathIterator begin, PathIterator end,
                                             const std::string& name, bool silent)
{
    // A name that is there but cannot be read (no permission, a folder, a
    // loop of links) does not stop the search; when nothing along the path
    // can be read, the first such candidate is reported with its reason
    // instead of as missing.
    std::string unreadableShown;
    int unreadableError = 0;
    for (PathIterator folder = begin; folder != end; ++folder) {
        const std::string candidate = FileNameConcat(ExpandFolder(*folder), name);
        LOG_DEBUG(sLog, "GetReadableFile: trying " << NameShownInMessage(candidate));
        const int error = ReadError(candidate);
        if (error == 0)
            return candidate;
        if (error != ENOENT && error != ENOTDIR && unreadableError == 0) {
            unreadableShown = NameShownInMessage(candidate);
            unreadableError = error;
        }
    }
    if (silent)
        return std::string();
    if (unreadableError != 0) {
        LOG_ERROR(sLog,
                  "Cannot read " << unreadableShown << ": " << std::strerror(unreadableError));
        return std::string();
    }
    LOG_ERROR(sLog, "Unable to find " << NameShownInMessage(name) << " in path ");
    for (PathIterator folder = begin; folder != end; ++folder)
        LOG_INFO(sLog, "    " << NameShownInMessage(*folder));
    return std::string();
}

std::string FileSystem::GetWritableFileLocal(PathIterator begin, PathIterator end,
                                             const std::string& name, bool silent)
{
    if (begin == end) {
        LOG_ERROR(sLog, "GetWritableFile: no search path");
        return std::string();
    }
    const std::string folder = ExpandFolder(*begin);
    const std::string candidate =
        StringStartsWith(name, folder + "/") ? name : FileNameConcat(folder, name);
    LOG_DEBUG(sLog, "GetWritableFile: trying " << NameShownInMessage(candidate));
    if (CandidateExists(candidate) && !mOverride && !silent) {
        LOG_ERROR(sLog, NameShownInMessage(candidate) << " already exists, will not override!");
        return std::string();
    }
    return candidate;
}

std::string FileSystem::MakeDir(const std::string& dir)
{
    if (mChannel) {
        if (!Util::Channel::CheckQuotedValue(dir, "the folder name") ||
            !Util::Channel::CheckQuotedValue(mDataPath, "the search path"))
            return std::string();
        std::string made;
        if (!SendTextRequest(mChannel->FormatRequest("domkdirpath \"%s\" \"%s\"", dir.c_str(),
                                                     mDataPath.c_str()),
                             made))
            return std::string();
        LOG_DEBUG(sLog, "Got dir [" << NameShownInMessage(made) << "]");
        return made;
    }
    // Folders for a data server that cannot be reached are not made locally.
    if (!mDataServer.empty())
        return std::string();
    return DoMkDirPathLocal(FileNameConcat(mSearchPath.front(), dir));
}

std::string FileSystem::DoMkDirPathLocal(const std::string& path)
{
    const std::string slashed = StringReplaceAll(path, "\\", "/", false, 0);
    LOG_DEBUG(sLog, "DoMkDirPath: " << NameShownInMessage(slashed));
    std::string made = StringStartsWith(slashed, "/") ? "/" : "";
    for (const std::string& piece : StringList(slashed, '/')) {
        LOG_DEBUG(sLog, "  DoMkDirPath: subDir = " << NameShownInMessage(piece));
        if (piece.empty() || piece == ".")
            continue;
        if (!made.empty() && made.back() != '/')
            made += "/";
        made += piece;
        // A folder that exists already is what we want; other failures show up
        // when the file is opened.
        mkdir(made.c_str(), 0755);
    }
    return made;
}

Util::IOBuffer* FileSystem::GetIOBuffer(const std::string& name, bool readMode, bool useMemory,
                                        std::string tmpName, long long memSize, bool direct)
{
    LOG_DEBUG(sLog, "GetIOBuffer [" << NameShownInMessage(name) << "]");
    Util::IOBuffer* buffer = nullptr;
    bool bind = false;
    if (mDataServer.empty() && !mChannel) {
        buffer = new Util::IOBufferFile(name, readMode, useMemory, false);
    } else if (!mChannel) {
        return nullptr;
    } else if (readMode && direct) {
        LOG_DEBUG(sLog, "GetIOBuffer: Read using Channel to " << NameShownInMessage(mDataServer)
                                                              << ": " << NameShownInMessage(name));
        buffer = new Util::IOBufferChannel(name, true, mChannel);
    } else if (readMode) {
        if (tmpName == "tmp")
            tmpName = FileNameTmp();
        LOG_DEBUG(sLog, "GetIOBuffer: Read using File: " << NameShownInMessage(name));
        buffer = Util::ReadIOBufferFromChannel(mChannel, name, tmpName);
    } else if (direct) {
        LOG_DEBUG(sLog, "GetIOBuffer: Write using Channel " << NameShownInMessage(name));
        buffer = new Util::IOBufferChannel(name, false, mChannel);
    } else if (!tmpName.empty()) {
        if (tmpName == "tmp")
            tmpName = FileNameTmp();
        LOG_DEBUG(sLog, "GetIOBuffer: Write using File " << NameShownInMessage(name));
        buffer = new Util::IOBufferFile(tmpName, false, false, false);
        bind = true;
    } else {
        LOG_DEBUG(sLog, "GetIOBuffer: Write using mem " << NameShownInMessage(name));
        buffer = new Util::IOBuffer(memSize);
        bind = true;
    }
    if (!buffer)
        return nullptr;
    if (!buffer->Valid()) {
        delete buffer;
        return nullptr;
    }
    // Bound only once valid: deleting an unusable buffer must not send an empty
    // file to the server in place of the real one.
    if (bind)
        buffer->BindToChannel(mChannel, name, tmpName);
    return buffer;
}

} // namespace Persistency
} // namespace Oskavi
