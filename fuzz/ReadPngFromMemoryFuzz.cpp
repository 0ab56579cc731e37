// ReadPngFromMemory over a file's bytes, as ReadImage hands the whole file to
// the decoder once its first bytes say PNG. Images of a legitimately
// expensive declared size are passed over (see ImageDecoding.h).

#include "ImageDecoding.h"

#include "arrays/ReadImageIdentity.h"
#include "arrays/ReadPng.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LumivexFuzz::DecodeAsReadImage(data, size, Oskavi::Core::Array::ImagePng,
                                   LumivexFuzz::DeclaredPngPixels(data, size),
                                   Oskavi::Core::Array::ReadPngFromMemory);
    return 0;
}
