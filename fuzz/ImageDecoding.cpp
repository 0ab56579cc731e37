/*
 * Reads the pixel count an image declares in its header. JPEG headers go through libjpeg with an
 * error handler that jumps back instead of exiting. PNG headers are read straight from the IHDR
 * bytes. DecodeAsReadImage uses that count and the file's identity to decide whether to decode a
 * private copy, then reads every pixel of the result.
 */
#include "ImageDecoding.h"

#include "FuzzSupport.h"

#include "arrays/ReadImageIdentity.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <memory>

namespace LumivexFuzz {

namespace {

// mManager must stay the first member: info->err points at it, and ReturnOnError casts that
// pointer back to the whole struct.
struct HeaderErrorManager
{
    jpeg_error_mgr mManager;
    std::jmp_buf mReturn;
};

void ReturnOnError(j_common_ptr info)
{
    // Returns to the setjmp in DeclaredJpegPixels, so a bad header ends the header read rather
    // than the process.
    std::longjmp(reinterpret_cast<HeaderErrorManager*>(info->err)->mReturn, 1);
}

void IgnoreMessage(j_common_ptr, int) {}

std::uint32_t BigEndian32(const std::uint8_t* bytes)
{
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
           (std::uint32_t(bytes[2]) << 8) | std::uint32_t(bytes[3]);
}

} // namespace

std::uint64_t DeclaredJpegPixels(const std::uint8_t* data, std::size_t size)
{
    jpeg_decompress_struct info;
    HeaderErrorManager errors;
    info.err = jpeg_std_error(&errors.mManager);
    errors.mManager.error_exit = ReturnOnError;
    errors.mManager.emit_message = IgnoreMessage;
    jpeg_create_decompress(&info);
    std::uint64_t pixels = 0;
    // On a libjpeg error, setjmp returns 1 and pixels stays 0.
    if (setjmp(errors.mReturn) == 0) {
        jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
        if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK)
            pixels = std::uint64_t(info.image_width) * info.image_height;
    }
    // Runs after both a normal return and a jump, so the decompressor is always released.
    jpeg_destroy_decompress(&info);
    return pixels;
}

std::uint64_t DeclaredPngPixels(const std::uint8_t* data, std::size_t size)
{
    // Signature (8), chunk length (4), "IHDR" (4), width (4), height (4).
    if (size < 24)
        return 0;
    // A header of 4096 by 4096 gives 16777216 pixels. That is above 2^20 and not above 2^28, so
    // the image is skipped.
    return std::uint64_t(BigEndian32(data + 16)) * BigEndian32(data + 20);
}

void DecodeAsReadImage(const std::uint8_t* data, std::size_t size, int identity,
                       std::uint64_t declaredPixels, ImageDecoder decoder)
{
    using Oskavi::Core::Array::Array2dVec3UInt8;
    // The decoders take a 32-bit size; ReadImage refuses larger files.
    if (size > static_cast<std::size_t>(INT32_MAX) || TooLargeToFuzz(declaredPixels))
        return;
    // The copy is exactly size bytes long and writable, because the decoders take a plain char
    // pointer.
    const std::unique_ptr<char[]> bytes(new char[size]);
    if (size > 0)
        std::memcpy(bytes.get(), data, size);
    const int length = static_cast<int>(size);
    if (Oskavi::Core::Array::ReadImageIdentity(bytes.get(), length) != identity)
        return;
    Array2dVec3UInt8* read = nullptr;
    decoder(read, bytes.get(), length);
    // Takes ownership of whatever the decoder produced; when the decoder refuses the bytes, read
    // stays null.
    const std::unique_ptr<Array2dVec3UInt8> image(read);
    TouchArray(image.get());
}

} // namespace LumivexFuzz
