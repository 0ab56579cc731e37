#include "foundation/File.h"

namespace Oskavi {

File::File(const std::string& name, const char* mode)
    : mStream(std::fopen(name.c_str(), mode)), mBuffer(sLineBufferSize, '\0')
{
}

File::~File()
{
    if (mStream)
        std::fclose(mStream);
}

bool File::ReadLine()
{
    if (!mStream)
        return false;
    return std::fgets(mBuffer.data(), sLineBufferSize, mStream) != nullptr;
}

bool FileExists(const std::string& name)
{
    FILE* stream = std::fopen(name.c_str(), "r");
    if (!stream)
        return false;
    std::fclose(stream);
    return true;
}

} // namespace Oskavi
