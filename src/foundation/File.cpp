#include "foundation/File.h"

#include <sys/stat.h>

#include <cerrno>

namespace Oskavi {

File::File(const std::string& name, const char* mode)
    : mStream(OpenFileNotFolder(name, mode)), mBuffer(sLineBufferSize, '\0'), mLineLength(0),
      mLineTooLong(false)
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
    // Byte by byte rather than with fgets, whose stored text ends at the
    // first zero byte whatever the line holds after it: the count tells how
    // long the line really is.
    const std::size_t longest = sLineBufferSize - 1;
    std::size_t length = 0;
    int c = 0;
    while (length < longest && (c = std::getc(mStream)) != EOF) {
        mBuffer[length++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    mBuffer[length] = '\0';
    mLineLength = length;
    if (length == 0)
        return false;
    if (length < longest || mBuffer[length - 1] == '\n')
        return true;
    // A full buffer without a line feed holds the whole line only when the
    // line ends right there. Carriage returns just before the line feed (a
    // CR LF line end) or the end of the file are dropped from the line's text
    // as its line feed is, so they do not count toward its length either.
    int next = std::getc(mStream);
    while (next == '\r')
        next = std::getc(mStream);
    if (next == EOF || next == '\n')
        return true;
    mLineTooLong = true;
    return false;
}

std::string File::GetLineText() const
{
    std::size_t length = mLineLength;
    while (length > 0 && (mBuffer[length - 1] == '\n' || mBuffer[length - 1] == '\r'))
        --length;
    return std::string(mBuffer.data(), length);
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
