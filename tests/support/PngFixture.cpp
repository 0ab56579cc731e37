/*
 * Writes PNG bytes with zlib. MakePng packs filtered rows into one zlib stream and spreads it over
 * IDAT chunks made by PngChunk, and WholeRowsInImageData walks a file's chunks back, inflates the
 * joined IDAT data and counts whole rows.
 */
#include "support/PngFixture.h"

#include <zlib.h>

#include <stdexcept>
#include <vector>

namespace LumivexTest {

namespace {

std::string BigEndian32(std::uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    return s;
}

int ChannelsOf(int colorType)
{
    // Samples per pixel by color type; palette (3), gray (0) and any unknown type count one.
    switch (colorType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

} // namespace

std::string PngChunk(const std::string& type, const std::string& data)
{
    const std::string body = type + data;
    // The CRC covers type and data but not the length, starting from crc32 of no bytes.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(body.data()),
                            static_cast<uInt>(body.size()));
    return BigEndian32(static_cast<std::uint32_t>(data.size())) + body +
           BigEndian32(static_cast<std::uint32_t>(crc));
}

std::string MakePng(const PngFixture& png)
{
    std::string header = BigEndian32(png.width) + BigEndian32(png.height);
    header += static_cast<char>(png.bitDepth);
    header += static_cast<char>(png.colorType);
    header += '\0'; // compression
    header += '\0'; // filter
    header += static_cast<char>(png.interlace);

    // Rows with their filter bytes; with fewer pixel bytes than the header
    // promises, the data simply ends early.
    const std::size_t rowBytes =
        (static_cast<std::size_t>(png.width) * ChannelsOf(png.colorType) * png.bitDepth + 7) / 8;
    std::string raw;
    // A rowBytes of 0 writes no rows, and a last partial row is written only as far as the pixels
    // go.
    for (std::size_t start = 0; rowBytes > 0 && start < png.pixels.size(); start += rowBytes) {
        raw += '\0';
        raw += png.pixels.substr(start, rowBytes);
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<Bytef> packed(packedSize);
    if (compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                 static_cast<uLong>(raw.size())) != Z_OK)
        throw std::runtime_error("compress failed");

    std::string file("\x89PNG\r\n\x1a\n", 8);
    file += PngChunk("IHDR", header);
    if (!png.palette.empty())
        file += PngChunk("PLTE", png.palette);
    if (!png.transparency.empty())
        file += PngChunk("tRNS", png.transparency);
    const std::string data(reinterpret_cast<const char*>(packed.data()), packedSize);
    // With idatChunkSize 0 all data goes in one chunk; 10 bytes in pieces of 4 give chunks of 4, 4
    // and 2. The do-while writes one IDAT even for empty data.
    const std::size_t piece = png.idatChunkSize > 0 ? png.idatChunkSize : data.size();
    std::size_t start = 0;
    do {
        file += PngChunk("IDAT", data.substr(start, piece));
        start += piece;
    } while (start < data.size());
    file += PngChunk("IEND", "");
    return file;
}

long long WholeRowsInImageData(const std::string& file, std::size_t rowBytes)
{
    std::string data;
    // Starts past the 8-byte signature; each chunk takes 12 bytes beside its data. A chunk cut
    // short gives what substr can take, and the walk stops once less than a chunk header remains.
    for (std::size_t at = 8; at + 8 <= file.size();) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(file.data()) + at;
        const std::size_t length = (static_cast<std::size_t>(p[0]) << 24) | (p[1] << 16) |
                                   (p[2] << 8) | p[3];
        if (file.compare(at + 4, 4, "IDAT") == 0)
            data += file.substr(at + 8, length);
        at += 12 + length;
    }
    z_stream stream = {};
    if (inflateInit(&stream) != Z_OK)
        throw std::runtime_error("inflateInit failed");
    stream.next_in = reinterpret_cast<Bytef*>(&data[0]);
    stream.avail_in = static_cast<uInt>(data.size());
    std::vector<Bytef> out(1 << 16);
    long long inflated = 0;
    // Until the stream ends, breaks, or the data runs out.
    for (int result = Z_OK; result == Z_OK;) {
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        // The loop ends at Z_STREAM_END, or with an error such as Z_BUF_ERROR once the input runs
        // out, after counting that pass's output.
        result = inflate(&stream, Z_NO_FLUSH);
        inflated += static_cast<long long>(out.size() - stream.avail_out);
    }
    inflateEnd(&stream);
    // Each row is a filter byte plus rowBytes, and the integer division drops a partial last row.
    return inflated / static_cast<long long>(rowBytes + 1);
}

} // namespace LumivexTest
