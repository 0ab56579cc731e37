// ReadJpgFromMemory over a file's bytes, as ReadImage hands the whole file to
// the decoder once its first bytes say JPEG. Images of a legitimately
// expensive declared size are passed over (see ImageDecoding.h).

#include "ImageDecoding.h"

#include "arrays/ReadImageIdentity.h"
#include "arrays/ReadJpg.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // ReadImage names the file, for the warning that libjpeg's warnings give.
    LumivexFuzz::DecodeAsReadImage(
        data, size, Oskavi::Core::Array::ImageJpeg, LumivexFuzz::DeclaredJpegPixels(data, size),
        [](Oskavi::Core::Array::Array2dVec3UInt8*& dst, char* bytes, int length) {
            Oskavi::Core::Array::ReadJpgFromMemory(dst, bytes, length, "image.jpg");
        });
    return 0;
}
