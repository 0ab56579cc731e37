/*
 * Fills memory buffers from strings and reads back what was written, each leaving the position
 * where the caller expects it.
 */
#include "support/BufferSupport.h"

namespace LumivexTest {

std::unique_ptr<Oskavi::Util::IOBuffer> MemoryBufferWith(const std::string& bytes)
{
    auto buffer = std::make_unique<Oskavi::Util::IOBuffer>(static_cast<long long>(bytes.size()));
    buffer->Write(bytes.data(), static_cast<long long>(bytes.size()));
    buffer->Rewind();
    return buffer;
}

std::string BytesWritten(Oskavi::Util::IOBuffer& buffer)
{
    const long long end = buffer.GetPosition();
    std::string bytes(static_cast<std::size_t>(end), '\0');
    // Reading starts at 0, and the old position is set again afterwards, so later writes go after
    // these bytes.
    buffer.SetPosition(0);
    buffer.Read(&bytes[0], end);
    buffer.SetPosition(end);
    return bytes;
}

} // namespace LumivexTest
