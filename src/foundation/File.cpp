#include "foundation/File.h"

#include <sys/stat.h>

#include <cerrno>

namespace Oskavi {

File::File(const std::string& name, const char* mode)
    : mStream(OpenFileNotFolder(name, mode)), mBuffer(sLineBufferSize, '\0'), mLineTooLong(false)
{
}

File::~File()
{
    if (mStream)
        std::fclose(mStream);
}

bool File::ReadLine()
{
    if (!mStream || mLineTooLong)
        return false;
    // fgets ends what it stores with a zero byte, in the last place of the
    // buffer only when it filled it; a mark there tells a full buffer apart
    // without counting the bytes, which may hold zero bytes of their own.
    char& last = mBuffer[sLineBufferSize - 1];
    last = 1;
    if (!std::fgets(mBuffer.data(), sLineBufferSize, mStream))
        return false;
    if (last != '\0' || mBuffer[sLineBufferSize - 2] == '\n')
        return true;
    // A full buffer without a line feed holds the whole line only when the
    // line ends right there.
    const int next = std::fgetc(mStream);
    if (next == EOF || next == '\n')
        return true;
    mLineTooLong = true;
    return false;
}

bool FileExists(const std::string& name)
{
    FILE* stream = std::fopen(name.c_str(), "r");
    if (!stream)
        return false;
    std::fclose(stream);
    return true;
}

std::FILE* OpenFileNotFolder(const std::string& name, const char* mode)
{
    std::FILE* stream = std::fopen(name.c_str(), mode);
    struct stat status;
    if (stream && fstat(fileno(stream), &status) == 0 && S_ISDIR(status.st_mode)) {
        std::fclose(stream);
        errno = EISDIR;
        return nullptr;
    }
    return stream;
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace Oskavi
