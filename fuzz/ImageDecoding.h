#pragma once

// What the JPEG and PNG harnesses share: the decoder run as ReadImage runs
// it, after a look at the pixel count that the file declares in its header.
//
// The decoders decode every image they accept at its declared size (a JPEG
// cut short is completed as if whole), and a few hundred bytes can declare an
// image of hundreds of millions of pixels whose decoding takes seconds: that
// is the reader working as meant, not a fault, and it would only slow the
// search down. The harnesses skip images above kLargestFuzzedPixels but keep
// those above kLargestDecodedPixels, which the decoders refuse before they
// decode, so that the refusal itself is searched too.

#include "arrays/Array2dTem.h"

#include <cstddef>
#include <cstdint>

namespace LumivexFuzz {

const std::uint64_t kLargestFuzzedPixels = std::uint64_t(1) << 20;
const std::uint64_t kLargestDecodedPixels = std::uint64_t(1) << 28;

// Width times height from the JPEG frame header as libjpeg reads it; 0 when
// libjpeg finds no header it accepts.
std::uint64_t DeclaredJpegPixels(const std::uint8_t* data, std::size_t size);

// Width times height from the PNG header chunk (which must come first); 0
// when the bytes are too few to hold it.
std::uint64_t DeclaredPngPixels(const std::uint8_t* data, std::size_t size);

// True for a declared size that is decoded in full but costs more than a
// fuzzed input should.
inline bool TooLargeToFuzz(std::uint64_t pixels)
{
    return pixels > kLargestFuzzedPixels && pixels <= kLargestDecodedPixels;
}

typedef void (*ImageDecoder)(Oskavi::Core::Array::Array2dVec3UInt8*& dst, char* data, int size);

// Hands the bytes, in a block of exactly their size, to the decoder when
// ReadImageIdentity names them `identity` (as ReadImage does) and the
// declared size is not TooLargeToFuzz; reads every pixel of the image it
// makes.
void DecodeAsReadImage(const std::uint8_t* data, std::size_t size, int identity,
                       std::uint64_t declaredPixels, ImageDecoder decoder);

} // namespace LumivexFuzz
