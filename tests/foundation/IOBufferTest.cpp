/*
 * Tests the in-memory IOBuffer and its file variant: writes and reads stay inside the data area,
 * negative sizes and counts are refused, numbers are read and written as text, a buffer bound to a
 * channel is written back, and ReadZlib reads compressed blocks. The helpers Append, Compressed,
 * Block and Pattern build those blocks with zlib. A block holds a 4-byte piece count and an 8-byte
 * uncompressed total, then a 4-byte length and the compressed bytes of each piece. Each ReadZlib
 * test captures the log and checks the exact error lines, the count returned and where the buffer
 * is left standing.
 */
#include "foundation/IOBuffer.h"

#include "dataserver/Channel.h"
#include "foundation/IOBufferFile.h"
#include "support/BufferSupport.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Oskavi::Util::IOBuffer;
using Oskavi::Util::IOBufferFile;
using LumivexTest::LogCapture;

TEST(IOBuffer, MemoryBufferNeverGrowsBeyondItsDataArea)
{
    IOBuffer buffer(4);
    buffer.SetSize(100); // the size may be set beyond the data area...
    EXPECT_EQ(buffer.Write("0123456789", 10), 4); // ...but only the area is written
    buffer.Rewind();
    char out[10] = {};
    EXPECT_EQ(buffer.Read(out, 10), 4);
    EXPECT_EQ(std::string(out, 4), "0123");
    buffer.Rewind();
    EXPECT_EQ(buffer.ReadLine(), "0123");
    // Position 50 lies past the 4-byte area, so a write has no room: Write returns 0 and Puts
    // reports failure.
    buffer.SetPositionAndSize(50);
    EXPECT_EQ(buffer.Write("x", 1), 0);
    EXPECT_FALSE(buffer.Puts("x"));
    buffer.SetPositionAndSize(-3); // not refused, but nothing is read or written there
    EXPECT_EQ(buffer.Read(out, 1), 0);
    EXPECT_EQ(buffer.Write("x", 1), 0);
}

// A negative count copies nothing and leaves the stored bytes alone; Gets
// still consumes a line feed at the position, as it does for every count.
TEST(IOBuffer, NegativeCountsMoveNothing)
{
    struct Case
    {
        const char* stored;
        long long positionAfterGets;
    };
    // In the first case no line feed is at position 0, so Gets leaves the position at 0. In the
    // second, the leading line feed is consumed and the position moves to 1.
    for (const Case& c : {Case{"ab\ncdefg", 0}, Case{"\nabcdefg", 1}}) {
        IOBuffer buffer(8);
        ASSERT_EQ(buffer.Write(c.stored, 8), 8);
        buffer.Rewind();
        char out[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
        EXPECT_EQ(buffer.Read(out, -5), 0);
        EXPECT_EQ(buffer.Write(out, -5), 0);
        EXPECT_EQ(buffer.GetPosition(), 0);
        EXPECT_EQ(buffer.Gets(out, -5), 0);
        EXPECT_EQ(buffer.GetPosition(), c.positionAfterGets) << c.stored;
        EXPECT_EQ(std::string(out, 8), "xxxxxxxx");
        buffer.Rewind();
        char stored[8] = {};
        EXPECT_EQ(buffer.Read(stored, 8), 8);
        EXPECT_EQ(std::string(stored, 8), std::string(c.stored, 8));
    }
}

TEST(IOBuffer, NegativeSizeGivesABufferThatIsNotValid)
{
    LogCapture log;
    IOBuffer buffer(-1);
    EXPECT_FALSE(buffer.Valid());
    EXPECT_EQ(buffer.Size(), 0);
    EXPECT_EQ(log.Count("ERROR"), 1u);
    // A size of zero is still valid; only a negative size makes the buffer not valid.
    EXPECT_TRUE(IOBuffer(0).Valid());
}

TEST(IOBuffer, NativeTypeWriteIsCutAtTheEnd)
{
    IOBuffer buffer(3);
    // As text, 12345 takes five bytes, but only three fit. The position stops at 3, and reading
    // back gives 123.
    buffer.NativeTypeWrite(12345);
    EXPECT_EQ(buffer.GetPosition(), 3);
    buffer.Rewind();
    int value = 0;
    buffer.NativeTypeRead(&value);
    EXPECT_EQ(value, 123);
}

TEST(IOBuffer, NativeTypeReadOfALongToken)
{
    // Longer than the text work area: the token is consumed up to its blank.
    const std::string text = "7" + std::string(3000, '0') + " 5 ";
    // The token is "7" and 3000 zeros, 3001 bytes, with its blank at index 3001. The read stops
    // one past that blank, at 3002, and the next token is 5.
    std::unique_ptr<IOBuffer> buffer = LumivexTest::MemoryBufferWith(text);
    double big = 0;
    buffer->NativeTypeRead(&big);
    EXPECT_EQ(buffer->GetPosition(), 3002);
    EXPECT_GT(big, 1e300);
    int five = 0;
    buffer->NativeTypeRead(&five);
    EXPECT_EQ(five, 5);
}

TEST(IOBuffer, BoundMemoryBufferWritesBackAndRemovesItsTemporaryFile)
{
    LumivexTest::TempDir dir;
    const std::string tmp = dir.File("tmpFile_x");
    LumivexTest::WriteWholeFile(tmp, "old");
    // A channel that never connected: the write-back fails, and the temporary
    // file is removed all the same.
    Oskavi::Util::Channel channel("", 1);
    LogCapture log;
    // The buffer is made with new so that delete runs the write-back to the bound channel.
    IOBuffer* buffer = new IOBuffer(16);
    buffer->Write("abc", 3);
    buffer->BindToChannel(&channel, "remote.bin", tmp);
    delete buffer;
    EXPECT_FALSE(LumivexTest::PathExists(tmp));
    EXPECT_EQ(log.Of("ERROR"), (std::vector<std::string>{"Oskavi.Util.Channel: SendRequest to :1: not connected",
                                                         "Oskavi.Util.IOBuffer: "
                                                         "WriteIOBufferToChannel: open failed for "
                                                         "[remote.bin]"}));
}

// --- ReadZlib -------------------------------------------------------------

void Append(std::string& bytes, const void* value, size_t n)
{
    bytes.append(static_cast<const char*>(value), n);
}

std::string Compressed(const std::string& piece)
{
    // compressBound gives the largest size the output can have. compress2 sets length to the real
    // size at level 1, and the string is then cut to that size.
    uLongf length = compressBound(piece.size());
    std::string out(length, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(&out[0]), &length,
                        reinterpret_cast<const Bytef*>(piece.data()), piece.size(), 1),
              Z_OK);
    out.resize(length);
    return out;
}

// A block: piece count, uncompressed total, then per piece its length and bytes.
std::string Block(const std::vector<std::string>& compressedPieces, long long total)
{
    std::string bytes;
    const uint32_t count = static_cast<uint32_t>(compressedPieces.size());
    // The count takes 4 bytes and the total 8, in host byte order, as the header ReadZlib expects.
    Append(bytes, &count, 4);
    Append(bytes, &total, 8);
    for (const std::string& piece : compressedPieces) {
        const int32_t length = static_cast<int32_t>(piece.size());
        Append(bytes, &length, 4);
        bytes += piece;
    }
    return bytes;
}

std::string Pattern(size_t n, int seed)
{
    std::string text(n, '\0');
    for (size_t i = 0; i < n; ++i)
        text[i] = static_cast<char>((i * 7 + seed) % 251);
    return text;
}

TEST(IOBufferReadZlib, ReadsEveryPieceIntoPlace)
{
    const std::string a = Pattern(1000, 1), b = Pattern(10, 2), c = Pattern(5000, 3);
    // 1000 + 10 + 5000 gives the total of 6010. The trailing "tail" shows that ReadZlib stops at
    // the end of the block, 4 bytes short of the data's end.
    const std::string block = Block({Compressed(a), Compressed(b), Compressed(c)}, 6010) + "tail";
    std::unique_ptr<IOBuffer> buffer = LumivexTest::MemoryBufferWith(block);
    std::vector<char> out(6010);
    LogCapture log;
    EXPECT_EQ(buffer->ReadZlib(out.data(), 6010), 6010);
    EXPECT_EQ(std::string(out.data(), out.size()), a + b + c);
    EXPECT_EQ(buffer->GetPosition(), static_cast<long long>(block.size()) - 4);
    EXPECT_EQ(log.Count("ERROR"), 0u);

    // A block of zero pieces and total 0 gives 0 and logs no error.
    std::unique_ptr<IOBuffer> empty = LumivexTest::MemoryBufferWith(Block({}, 0));
    EXPECT_EQ(empty->ReadZlib(out.data(), 10), 0);
    EXPECT_EQ(log.Count("ERROR"), 0u);
}

TEST(IOBufferReadZlib, DamagedPieceCountsNothingAndTheOthersLandInPlace)
{
    // Each large piece is 16777216 bytes.
    const long long piece = 16777216;
    const std::string a = Pattern(piece, 1), b = Pattern(piece, 2), c = Pattern(1000, 3);
    std::string damaged = Compressed(b);
    // With its first two bytes zeroed, the piece no longer starts with a zlib header, so inflating
    // it fails with Z_DATA_ERROR.
    damaged[0] = 0; // not a zlib header
    damaged[1] = 0;
    const std::string block = Block({Compressed(a), damaged, Compressed(c)}, 2 * piece + 1000);
    std::unique_ptr<IOBuffer> buffer = LumivexTest::MemoryBufferWith(block);
    std::vector<char> out(2 * piece + 1000);
    LogCapture log;
    // Only the pieces that decompress are counted: a plus c, piece + 1000. c still lands after the
    // room kept for the damaged piece, at offset 2 * piece.
    EXPECT_EQ(buffer->ReadZlib(out.data(), static_cast<long long>(out.size())), piece + 1000);
    EXPECT_EQ(std::memcmp(out.data(), a.data(), piece), 0);
    EXPECT_EQ(std::memcmp(out.data() + 2 * piece, c.data(), 1000), 0);
    // The error line holds the damaged piece's compressed length, then piece + 1000 and piece,
    // then the zlib code.
    EXPECT_EQ(log.Of("ERROR"), std::vector<std::string>{
                                   "Oskavi.Util.IOBuffer: ReadZlib: Decompression failed (" +
                                   std::to_string(damaged.size()) + " " +
                                   std::to_string(piece + 1000) + " " + std::to_string(piece) +
                                   " " + std::to_string(Z_DATA_ERROR) + ")"});
}

TEST(IOBufferReadZlib, HostileBlocksAreRefused)
{
    const std::string good = Compressed(Pattern(100, 4));
    // Overwrites the piece count, which sits at offset 0.
    auto withCount = [&](uint32_t count) {
        std::string bytes = Block({good}, 100);
        std::memcpy(&bytes[0], &count, 4);
        return bytes;
    };
    // Overwrites the first piece's length, at offset 12, just after the 4-byte count and the
    // 8-byte total.
    auto withLength = [&](int32_t length) {
        std::string bytes = Block({good}, 100);
        std::memcpy(&bytes[12], &length, 4);
        return bytes;
    };
    struct Case
    {
        const char* name;
        std::string bytes;
        long long capacity;
        std::string message;
        // A negative value means the buffer is left at the end of its data.
        long long position; // where the buffer stands afterwards
    };
    const std::string full = Block({good}, 100);
    // Refusals made while checking the header leave the position at 12. Refusals of a piece length
    // leave it at 16, after that length. Truncations leave it at the end. A capacity of 99 is one
    // byte short of the total of 100.
    const Case cases[] = {
        {"too small", full, 99, "ReadZlib: Buffer to small", 12},
        {"negative total", Block({good}, -1), 100, "ReadZlib: Invalid uncompressed size -1", 12},
        {"huge count", withCount(0xFFFFFFFFu), 100, "ReadZlib: Invalid piece count 4294967295", 12},
        {"count beyond the data", withCount(2), 100, "ReadZlib: Truncated block", -1},
        {"negative length", withLength(-5), 100, "ReadZlib: Invalid piece length -5", 16},
        {"length beyond the scratch area", withLength(2147483647), 100,
         "ReadZlib: Invalid piece length 2147483647", 16},
        {"length beyond the data", withLength(static_cast<int32_t>(good.size()) + 1), 100,
         "ReadZlib: Truncated block", -1},
        {"short header", full.substr(0, 5), 100, "ReadZlib: Truncated block header", -1},
    };
    LumivexTest::TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.File("block.raw");
        LumivexTest::WriteWholeFile(path, c.bytes);
        // Each case runs against both a memory buffer and a file buffer, and both must give the
        // same result, error and position.
        std::unique_ptr<IOBuffer> buffers[] = {LumivexTest::MemoryBufferWith(c.bytes),
                                               std::make_unique<IOBufferFile>(path, true, false, false)};
        for (auto& buffer : buffers) {
            LogCapture log;
            std::vector<char> out(100);
            EXPECT_EQ(buffer->ReadZlib(out.data(), c.capacity), 0) << c.name;
            EXPECT_EQ(log.Of("ERROR"),
                      std::vector<std::string>{"Oskavi.Util.IOBuffer: " + c.message})
                << c.name;
            const long long position = c.position < 0 ? static_cast<long long>(c.bytes.size())
                                                      : c.position;
            EXPECT_EQ(buffer->GetPosition(), position) << c.name;
        }
    }
}

TEST(IOBufferReadZlib, EveryTruncationIsRefusedWithOneError)
{
    const std::string block =
        Block({Compressed(Pattern(300, 5)), Compressed(Pattern(200, 6))}, 500);
    // Every prefix shorter than the whole block, the empty one included, must return 0 and log
    // exactly one error.
    for (size_t cut = 0; cut < block.size(); ++cut) {
        std::unique_ptr<IOBuffer> buffer = LumivexTest::MemoryBufferWith(block.substr(0, cut));
        std::vector<char> out(500);
        LogCapture log;
        EXPECT_EQ(buffer->ReadZlib(out.data(), 500), 0) << cut;
        EXPECT_EQ(log.Count("ERROR"), 1u) << cut;
    }
}

} // namespace
