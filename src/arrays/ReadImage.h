#pragma once

// Reading image files into 8-bit RGB arrays. ReadFile picks the reader by the
// lower-cased extension: "raw" reads a raw array file; "jpg", "jpeg" and "png"
// read the whole file and let its content choose the decoder (a mismatch with
// the extension is only a warning); anything else is refused.
//
// On return dst holds the image (a new border-less array owned by the caller
// when dst was null), or is unchanged when the file could not be read. Files of
// 2 GiB or more are refused: the decoders take 32-bit sizes. JPEG and PNG
// images of more than 2^28 pixels are refused before they are decoded.

#include "arrays/Array2dTem.h"
#include "foundation/PersistencyFile.h"

namespace Oskavi {
namespace Core {
namespace Array {

void ReadFile(Array2dVec3UInt8*& dst, Persistency::File file);

// Reads the whole file and dispatches on its content (JPEG, PNG or raw array
// file).
void ReadImage(Array2dVec3UInt8*& dst, Persistency::File file);

} // namespace Array
} // namespace Core
} // namespace Oskavi
