#pragma once

// Byte-stream buffers for tests.

#include "foundation/IOBuffer.h"

#include <memory>
#include <string>

namespace LumivexTest {

// A memory buffer of exactly these bytes, at position 0.
std::unique_ptr<Oskavi::Util::IOBuffer> MemoryBufferWith(const std::string& bytes);

} // namespace LumivexTest
