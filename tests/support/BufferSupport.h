#pragma once

// Byte-stream buffers for tests.

#include "foundation/IOBuffer.h"

#include <memory>
#include <string>

namespace LumivexTest {

// A memory buffer of exactly these bytes, at position 0.
std::unique_ptr<Oskavi::Util::IOBuffer> MemoryBufferWith(const std::string& bytes);

// The bytes from the start of the buffer up to its position, which stays.
std::string BytesWritten(Oskavi::Util::IOBuffer& buffer);

} // namespace LumivexTest
