#pragma once

// Builds small PNG files in memory, so that tests can state exactly which
// bytes a reader sees: any header, palette, transparency or damage.

#include <cstddef>
#include <cstdint>
#include <string>

namespace LumivexTest {

struct PngFixture
{
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    int bitDepth = 8;
    int colorType = 0; // 0 gray, 2 RGB, 3 palette, 4 gray + alpha, 6 RGBA
    int interlace = 0;
    std::string palette;      // PLTE contents, 3 bytes per entry
    std::string transparency; // tRNS contents
    // The packed bytes of every row, rows one after the other, without the
    // filter byte (written as 0, "none").
    std::string pixels;
    // The most bytes of compressed data in one IDAT chunk, as encoders that
    // write the data in pieces do; 0: all of it in one chunk.
    std::size_t idatChunkSize = 0;
};

// One chunk: length, type, data and CRC.
std::string PngChunk(const std::string& type, const std::string& data);

// The whole file: signature, IHDR, optional PLTE and tRNS, the IDAT chunks, IEND.
std::string MakePng(const PngFixture& png);

// The number of whole rows (a filter byte and rowBytes bytes each) that the
// image data a PNG file holds inflates to: every IDAT chunk's data, the last
// one as far as the file goes. A reader of a file cut short can decode no
// more rows than this.
long long WholeRowsInImageData(const std::string& file, std::size_t rowBytes);

} // namespace LumivexTest
