#include "support/BufferSupport.h"

namespace LumivexTest {

std::unique_ptr<Oskavi::Util::IOBuffer> MemoryBufferWith(const std::string& bytes)
{
    auto buffer = std::make_unique<Oskavi::Util::IOBuffer>(static_cast<long long>(bytes.size()));
    buffer->Write(bytes.data(), static_cast<long long>(bytes.size()));
    buffer->Rewind();
    return buffer;
}

} // namespace LumivexTest
