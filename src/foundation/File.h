#pragma once

// A text file read line by line through stdio, and the line reader built on it.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace Oskavi {

// Owns one open stdio stream and the line buffer it is read into; the stream
// is closed when the object goes.
class File
{
public:
    static const int sLineBufferSize = 100000;

    File(const std::string& name, const char* mode);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool IsOpen() const { return mStream != nullptr; }
    FILE* GetStream() const { return mStream; }

    // Reads the next line, or the next sLineBufferSize - 1 bytes of a longer
    // one, into the buffer, line feed included; false at the end of the file.
    bool ReadLine();
    // The text read by the last successful ReadLine.
    const char* GetLine() const { return mBuffer.data(); }

private:
    FILE* mStream;
    std::vector<char> mBuffer;
};

// True when the file can be opened for reading.
bool FileExists(const std::string& name);

// Appends the lines of a text file to `out`, line-feed and carriage-return
// characters at their ends removed. With `skip`, lines that begin with "#" or
// with a carriage return and lines that are empty after the cut are left out.
// A file that cannot be opened gives no lines; with `verbose` that is said on
// standard output.
template <class OutputIterator>
void FileReadString(OutputIterator out, const std::string& fileName, bool skip, bool verbose)
{
    File file(fileName, "r");
    if (!file.IsOpen()) {
        if (verbose)
            std::cout << "Error opening (mode = " << "r" << ") file " << fileName << std::endl;
        return;
    }
    while (file.ReadLine()) {
        const char* line = file.GetLine();
        if (skip && (line[0] == '#' || line[0] == '\r'))
            continue;
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        if (skip && text.empty())
            continue;
        *out++ = text;
    }
}

} // namespace Oskavi
