/*
 * Checks the raw record that WriteRaw makes for a real64 array: a 200-byte text header padded with
 * zero bytes, then the inner values. Numbered fills an array and puts -1 in the border, so any
 * border byte that got written would show. Header pads an expected header, and ExpectSameInner
 * compares inner rows bit for bit. ReadRaw reads the compressed records back, and the log is
 * checked for the modes that write nothing or only the header.
 */
#include "arrays/WriteRaw.h"

#include "arrays/ReadRaw.h"
#include "support/BufferSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

using namespace Oskavi::Core::Array;
using LumivexTest::BytesWritten;
using LumivexTest::LogCapture;
using Oskavi::Util::IOBuffer;

// Inner cell (x, y) holds y * 1000.5 + x, so for a 3 x 2 array row 1 holds 1000.5, 1001.5 and
// 1002.5.
std::unique_ptr<Array2dScalarReal64> Numbered(int w, int h, int border)
{
    std::unique_ptr<Array2dScalarReal64> a(new Array2dScalarReal64(w, h, border, border));
    for (int y = -border; y < h + border; ++y)
        for (int x = -border; x < w + border; ++x)
            a->Value(x, y) = (x < 0 || y < 0 || x >= w || y >= h) ? -1.0 : y * 1000.5 + x;
    return a;
}

std::string Header(const std::string& text)
{
    std::string h = text;
    h.resize(200, '\0');
    return h;
}

void ExpectSameInner(const Array2dScalarReal64& a, const Array2dScalarReal64& b)
{
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    for (int y = 0; y < a.Height(); ++y)
        ASSERT_EQ(std::memcmp(a.RowPtr(y), b.RowPtr(y), a.Width() * sizeof(double)), 0) << y;
}

TEST(WriteRaw, PlainRecord)
{
    auto a = Numbered(3, 2, 0);
    std::string first;
    // Modes 1, 2 and -5 must all give the same bytes: the header, then 6 doubles of 8 bytes, 248
    // bytes in all.
    for (int binary : {1, 2, -5}) {
        IOBuffer buf(1000);
        WriteRaw(a.get(), &buf, binary);
        const std::string bytes = BytesWritten(buf);
        ASSERT_EQ(bytes.size(), 200u + 6 * 8);
        EXPECT_EQ(bytes.substr(0, 200),
                  Header("version: 1, binary: 1, type: real64, elemSize: 1, width: 3, height: 2, nr: 1"));
        EXPECT_EQ(std::memcmp(bytes.data() + 200, a->Data(), 48), 0);
        if (first.empty())
            first = bytes;
        EXPECT_EQ(bytes, first) << "binary " << binary << " writes what 1 writes";
    }

    // With a border the inner values are written row by row, the border not.
    auto bordered = Numbered(3, 2, 2);
    // A border of 2 makes the storage 7 x 6, yet the record must equal the borderless one byte for
    // byte.
    IOBuffer buf(1000);
    WriteRaw(bordered.get(), &buf, 1);
    EXPECT_EQ(BytesWritten(buf), first);
}

TEST(WriteRaw, CompressedBlocksReadBack)
{
    struct Case
    {
        int width, height, border;
        long long rowsPerBlock, blocks;
    } cases[] = {
        {640, 480, 0, 3276, 1}, // 16 MiB / 5120 rows: one block of 2,457,600 bytes
        {64, 12, 1, 1, 12},     // a border makes every row its own block
        {5, 7, 0, 419430, 1},
    };
    for (const Case& c : cases) {
        auto a = Numbered(c.width, c.height, c.border);
        IOBuffer buf(200 + 2LL * c.width * c.height * 8 + 100000);
        WriteRaw(a.get(), &buf, 3);
        const std::string bytes = BytesWritten(buf);
        EXPECT_EQ(bytes.substr(0, 200),
                  Header("version: 3, binary: 1, type: real64, elemSize: 1, width: " +
                         std::to_string(c.width) + ", height: " + std::to_string(c.height) +
                         ", nr: 1, zlib: " + std::to_string(c.rowsPerBlock)));
        // Walk the blocks: piece count, plain size, then each piece's length
        // and bytes; every block here is one piece of whole rows.
        long long blocks = 0;
        // Each block opens with 16 bytes: a 4-byte piece count, an 8-byte plain size and a 4-byte
        // piece length. The next block therefore starts 16 + length bytes further on.
        for (std::size_t at = 200; at < bytes.size(); ++blocks) {
            std::int32_t pieces = 0;
            std::int64_t blockBytes = 0;
            std::int32_t length = 0;
            std::memcpy(&pieces, bytes.data() + at, 4);
            std::memcpy(&blockBytes, bytes.data() + at + 4, 8);
            std::memcpy(&length, bytes.data() + at + 12, 4);
            EXPECT_EQ(pieces, 1);
            // For 64 x 12 with one row per block, each block holds 64 * 8 = 512 plain bytes; in
            // the single-block cases the one block holds every row.
            EXPECT_EQ(blockBytes, std::min<long long>(c.rowsPerBlock, c.height) * c.width * 8);
            at += 16 + length;
        }
        EXPECT_EQ(blocks, c.blocks);

        LogCapture log;
        buf.SetPosition(0);
        Array2dScalarReal64* back = nullptr;
        ReadRaw(back, &buf);
        std::unique_ptr<Array2dScalarReal64> owner(back);
        ASSERT_NE(back, nullptr);
        ExpectSameInner(*back, *a);
        EXPECT_EQ(buf.GetPosition(), static_cast<long long>(bytes.size()));
        EXPECT_EQ(log.Count("ERROR"), 0u);
    }
}

TEST(WriteRaw, RowLongerThanAPieceIsStoredPlain)
{
    // 2097153 * 8 = 16777224 bytes, which is 8 more than 16 MiB. The header therefore says zlib: 0
    // and the values follow uncompressed, and the buffer is sized for exactly that.
    const int width = 2097153; // one row of doubles is just over 16 MiB
    auto a = Numbered(width, 1, 0);
    IOBuffer buf(200 + width * 8LL);
    WriteRaw(a.get(), &buf, 3);
    const std::string bytes = BytesWritten(buf);
    EXPECT_EQ(bytes.substr(0, 200),
              Header("version: 3, binary: 1, type: real64, elemSize: 1, width: 2097153, "
                     "height: 1, nr: 1, zlib: 0"));
    buf.SetPosition(0);
    Array2dScalarReal64* back = nullptr;
    ReadRaw(back, &buf);
    ASSERT_NE(back, nullptr);
    ExpectSameInner(*back, *a);
    delete back;
}

TEST(WriteRaw, TextAndBzipAreNotWritten)
{
    auto a = Numbered(2, 3, 0);
    LogCapture log;
    IOBuffer text(1000);
    // Mode 0 writes nothing, not even the header.
    WriteRaw(a.get(), &text, 0);
    EXPECT_EQ(text.GetPosition(), 0);
    EXPECT_TRUE(log.Has("ERROR", "Oskavi.Core.Array.WriteRaw", "Non-binary write has been eliminated"));

    IOBuffer bzip(1000);
    // Mode 4 writes the header but no block, and the buffer's bzip writer reports that it is
    // unsupported.
    WriteRaw(a.get(), &bzip, 4);
    EXPECT_EQ(BytesWritten(bzip),
              Header("version: 1, binary: 1, type: real64, elemSize: 1, width: 2, height: 3, nr: 1"));
    EXPECT_EQ(log.Of("ERROR").size(), 2u) << "one per block: all three rows form one block";
    EXPECT_TRUE(log.Has("ERROR", "Oskavi.Util.IOBuffer", "WriteBzip not supported"));
}

} // namespace
