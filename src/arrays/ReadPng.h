#pragma once

// ReadPngFromMemory: decodes a PNG image held in memory into an 8-bit RGB
// array. Gray, palette, 16-bit and alpha images all come out as three 8-bit
// channels (16-bit samples keep their high byte, alpha is dropped);
// interlaced images are refused.
//
// No chunk costs more memory than the file holds: the bytes end, for libpng,
// before the first chunk other than image data that declares more bytes
// than follow its header (reading it fails as on a file cut there); an ICC
// profile may inflate to no more than the file's size; and the text and
// palette-suggestion chunks, which the image does not need, are passed over.
//
// An image of more than 2^28 pixels is refused before it is decoded. A null
// dst receives a new border-less array of the image's size, owned by the
// caller. A given dst must be at least as large as the image. When the
// data ends or breaks after some rows are decoded, the image is handed on with
// those rows (the rest zero in an array created here, unchanged in a given
// dst) and a WARN naming the file (name, the file the bytes came from) and
// the rows decoded; a file cut short inside its image data gives every row
// whose compressed data it holds. When decoding fails before the first row is
// complete, an array created by this call is deleted again and dst is left
// null; when it fails after the last row (a file cut in its last bytes), the
// image is whole and no WARN is given.
//
// One image is decoded at a time: the error handler returns through a jump
// buffer shared by all calls.

#include "arrays/Array2dTem.h"

#include <string>

namespace Oskavi {
namespace Core {
namespace Array {

void ReadPngFromMemory(Array2dVec3UInt8*& dst, char* data, int size,
                       const std::string& name = std::string());

} // namespace Array
} // namespace Core
} // namespace Oskavi
