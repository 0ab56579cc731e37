#pragma once

// ReadPngFromMemory: decodes a PNG image held in memory into an 8-bit RGB
// array. Gray, palette, 16-bit and alpha images all come out as three 8-bit
// channels (16-bit samples keep their high byte, alpha is dropped);
// interlaced images are refused.
//
// A null dst receives a new border-less array of the image's size, owned by
// the caller. When decoding fails, an array created by this call is deleted
// again and dst is left null: no partly decoded image is handed on. A given
// dst must be at least as large as the image.
//
// One image is decoded at a time: the error handler returns through a jump
// buffer shared by all calls.

#include "arrays/Array2dTem.h"

namespace Oskavi {
namespace Core {
namespace Array {

void ReadPngFromMemory(Array2dVec3UInt8*& dst, char* data, int size);

} // namespace Array
} // namespace Core
} // namespace Oskavi
