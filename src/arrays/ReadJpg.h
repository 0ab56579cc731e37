#pragma once

// ReadJpgFromMemory: decodes a JPEG image held in memory into an 8-bit RGB
// array. Gray images come out with three equal channels, CMYK images (Adobe's
// inverted storage or plain) are turned into RGB. A file cut short is decoded
// as if it ended there: libjpeg warns "Premature end of JPEG file" and the
// rest of the image is filled in by the decoder. libjpeg shows its first
// warning on standard error; the reader also logs it, once the decode is
// over, as a WARN naming the file (name, the file the bytes came from) and
// how many warnings there were when there were more.
//
// An image of more than 2^28 pixels is refused before it is decoded. A null
// dst receives a new border-less array of the image's size, owned by the
// caller. When decoding fails, an array created by this call is deleted
// again and dst is left null: no partly decoded image is handed on. A given
// dst must be at least as large as the image.
//
// One image is decoded at a time: the error exit returns through a jump
// buffer and a message area shared by all calls.

#include "arrays/Array2dTem.h"

#include <cstdio>
#include <jpeglib.h>
#include <string>

namespace Oskavi {
namespace Core {
namespace Array {

void ReadJpgFromMemory(Array2dVec3UInt8*& dst, char* data, int size,
                       const std::string& name = std::string());

// "JCS_UNKNOWN", "JCS_GRAYSCALE", "JCS_RGB", "JCS_YCbCr", "JCS_CMYK",
// "JCS_YCCK", and "NO_JCS_VALUE" for anything else.
std::string JpgColorSpace2String(J_COLOR_SPACE space);

} // namespace Array
} // namespace Core
} // namespace Oskavi
