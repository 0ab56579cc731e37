#pragma once

// Builds small PNG files in memory, so that tests can state exactly which
// bytes a reader sees: any header, palette, transparency or damage.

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
};

// One chunk: length, type, data and CRC.
std::string PngChunk(const std::string& type, const std::string& data);

// The whole file: signature, IHDR, optional PLTE and tRNS, one IDAT, IEND.
std::string MakePng(const PngFixture& png);

} // namespace LumivexTest
