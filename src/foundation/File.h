#pragma once

// A text file read line by line through stdio, and the line reader built on it.

#include "foundation/StringUtil.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace Oskavi {

// Owns one open stdio stream and the line buffer it is read into; the stream
// is closed when the object goes.
class File
{
public:
    static const int sLineBufferSize = 100000;

    // A folder is refused as a file that cannot be opened (OpenFileNotFolder).
    File(const std::string& name, const char* mode);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool IsOpen() const { return mStream != nullptr; }
    FILE* GetStream() const { return mStream; }

    // Reads the next line into the buffer, its line end included when the
    // buffer has room for it; false at the end of the file and for a line of
    // more than sLineBufferSize - 1 bytes before its line end (its line feed
    // and the carriage returns just before it), which is never cut into
    // pieces: LineTooLong() then tells, and the rest is not read.
    bool ReadLine();
    // The text read by the last successful ReadLine, followed by a zero byte.
    const char* GetLine() const { return mBuffer.data(); }
    // Its length in bytes, which tells a zero byte inside the line apart
    // from the one after it.
    std::size_t GetLineLength() const { return mLineLength; }
    // That text without the line feeds and carriage returns at its end.
    std::string GetLineText() const;
    bool LineTooLong() const { return mLineTooLong; }

private:
    FILE* mStream;
    std::vector<char> mBuffer;
    std::size_t mLineLength;
    bool mLineTooLong;
};

// True when the file can be opened for reading.
bool FileExists(const std::string& name);

// fopen with that mode, except that a folder, which opens for reading on this
// system but holds no bytes to read, is refused as a file that cannot be
// opened: null, errno EISDIR.
std::FILE* OpenFileNotFolder(const std::string& name, const char* mode);

// True when the path names a folder.
bool IsFolder(const std::string& path);

// Appends the lines of a text file to `out`, line-feed and carriage-return
// characters at their ends removed. With `skip`, lines that begin with "#" or
// with a carriage return and lines that are empty after the cut are left out.
// A file that cannot be opened gives no lines and false; with `verbose` that
// is said on standard output. A line longer than the line buffer holds also
// gives no lines and false, with its number (counted from 1) in
// `tooLongLine` when asked: a piece of a line must never pass for a line. So
// does a line that holds a zero byte, at which its text would end, with its
// number in `zeroByteLine`. Only the first such line met is told.
template <class OutputIterator>
bool FileReadString(OutputIterator out, const std::string& fileName, bool skip, bool verbose,
                    long long* tooLongLine = nullptr, long long* zeroByteLine = nullptr)
{
    File file(fileName, "r");
    if (!file.IsOpen()) {
        if (verbose)
            std::cout << "Error opening (mode = "
                      << "r"
                      << ") file " << NameShownInMessage(fileName) << std::endl;
        return false;
    }
    std::vector<std::string> lines;
    long long number = 0;
    while (file.ReadLine()) {
        ++number;
        const char* line = file.GetLine();
        if (std::memchr(line, '\0', file.GetLineLength())) {
            if (zeroByteLine)
                *zeroByteLine = number;
            return false;
        }
        if (skip && (line[0] == '#' || line[0] == '\r'))
            continue;
        std::string text = file.GetLineText();
        if (skip && text.empty())
            continue;
        lines.push_back(std::move(text));
    }
    if (file.LineTooLong()) {
        if (tooLongLine)
            *tooLongLine = number + 1;
        return false;
    }
    for (std::string& text : lines)
        *out++ = std::move(text);
    return true;
}

} // namespace Oskavi
