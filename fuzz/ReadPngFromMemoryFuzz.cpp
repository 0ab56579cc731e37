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
    // ReadImage names the file, for the warning about an image cut short.
    LumivexFuzz::DecodeAsReadImage(
        data, size, Oskavi::Core::Array::ImagePng, LumivexFuzz::DeclaredPngPixels(data, size),
        [](Oskavi::Core::Array::Array2dVec3UInt8*& dst, char* bytes, int length) {
            Oskavi::Core::Array::ReadPngFromMemory(dst, bytes, length, "image.png");
        });
    return 0;
}
