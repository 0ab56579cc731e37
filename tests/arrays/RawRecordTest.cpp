// The checks made on a raw record before its values are read: sizes, values
// that are not all there, bytes after a binary record, given destinations.

#include "arrays/ReadRaw.h"

#include "arrays/WriteRaw.h"

#include "ReadRawTestHelpers.h"

#include "support/BufferSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Oskavi::Core::Array;
using namespace ReadRawTest;
using LumivexTest::LogCapture;
using LumivexTest::MemoryBufferWith;

TEST(ReadRaw, RecordsWhoseValuesAreNotAllThereGiveNoArray)
{
    // The helper's record holds one compressed 2 x 3 array of doubles (48 value bytes), which is
    // read back whole at the end of this test.
    const std::string compressed = CompressedRecord();
    std::string damaged = compressed;
    damaged.back() ^= 0x55; // the stream's checksum
    // A huge compressed block whose pieces are far too short to expand to it.
    std::string tooShortPieces =
        Header("version: 3, binary: 1, type: real64, elemSize: 1, width: 3000, height: 3000, nr: "
               "1, zlib: 3000") +
        Bytes<std::uint32_t>({5}) + Bytes<long long>({72000000});
    // The count of 5 written above matches these five pieces, and 72000000 is 3000 x 3000 x 8, the
    // array's full byte size; 50 bytes of pieces cannot expand to it.
    for (int piece = 0; piece < 5; ++piece)
        tooShortPieces += Bytes<std::int32_t>({10}) + std::string(10, 'x');
    // In the case where the block header says another size, the 8 bytes at offset 204, after the
    // 4-byte piece count at 200, are replaced with 40, while the record really expands to 48.
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string message;
        // Set for the cases whose shortfall only shows once values are decoded: text values and a
        // damaged stream.
        bool seenWhileDecoding = false;
    } cases[] = {
        {"plain, one array short", Real64Header(2, 2, 1) + Bytes<double>({1, 2, 3}),
         "read 24 bytes instead of 32"},
        {"plain, second array short", Real64Header(2, 1, 2) + Bytes<double>({1, 2, 3}),
         "read 8 bytes instead of 16"},
        {"plain, no values", Real64Header(2, 1, 1), "read 0 bytes instead of 16"},
        // Cut short inside the header area, whether the arrays declared
        // hold values or not.
        {"plain, cut inside the header area", Real64Header(2, 1, 1).substr(0, 120),
         "Header area cut short at byte 120 of a memory buffer: the values start at byte 200"},
        {"plain, an empty array cut inside the header area", Real64Header(0, 4, 1).substr(0, 199),
         "Header area cut short at byte 199 of a memory buffer: the values start at byte 200"},
        {"compressed, an empty array cut inside the header area",
         Header("version: 3, binary: 1, type: real64, elemSize: 1, width: 3, height: 0, nr: 1, "
                "zlib: 1").substr(0, 90),
         "Header area cut short at byte 90 of a memory buffer: the values start at byte 200"},
        {"plain, huge and nearly empty", Real64Header(3000, 3000, 1) + std::string(100, '\0'),
         "read 100 bytes instead of 72000000"},
        {"text, last value missing",
         "version: 1, binary: 0, type: real64, elemSize: 1, width: 2, height: 2, nr: 1\n1 2 3 ",
         "read 3 values instead of 4", true},
        {"text, cut at a line end",
         "version: 1, binary: 0, type: real64, elemSize: 1, width: 2, height: 2, nr: 1\n1 2 3 \n  \n",
         "read 3 values instead of 4", true},
        {"compressed, cut short", compressed.substr(0, compressed.size() - 1),
         "Compressed blocks of 1 arrays of 2 x 3 are cut short or damaged"},
        {"compressed, block header says another size",
         compressed.substr(0, 204) + Bytes<long long>({40}) + compressed.substr(212),
         "Compressed blocks of 1 arrays of 2 x 3 are cut short or damaged"},
        {"compressed, damaged stream", damaged, "read 0 bytes instead of 48", true},
        {"compressed, huge and nearly empty", tooShortPieces,
         "Compressed blocks of 1 arrays of 3000 x 3000 are cut short or damaged"},
    };
    // Byte counts come from 8-byte doubles after a 200-byte header: 2 x 2 needs 32 bytes and three
    // doubles give 24. Of two 2 x 1 arrays, the first takes 16 of the 24 bytes, leaving 8 for the
    // second.
    for (const Case& c : cases)
        ExpectNoArray<Array2dScalarReal64>(c.name, c.bytes, c.message, c.seenWhileDecoding);

    // A raw image of 64 x 64 holding 10 of its 12,288 value bytes, and one of
    // 3000 x 3000 in a file of 300 bytes.
    ExpectNoArray<Array2dVec3UInt8>(
        "image cut short",
        Header("version: 1, binary: 1, type: uint8, elemSize: 3, width: 64, height: 64, nr: 1") +
            std::string(10, '\x7f'),
        "read 10 bytes instead of 12288");
    // 3000 x 3000 pixels of 3 bytes need 27000000 bytes, and only 100 follow the header.
    ExpectNoArray<Array2dVec3UInt8>(
        "image far larger than its file",
        Header("version: 1, binary: 1, type: uint8, elemSize: 3, width: 3000, height: 3000, nr: 1") +
            std::string(100, '\x7f'),
        "read 100 bytes instead of 27000000");

    // The whole record is there: the array is handed back.
    auto buf = MemoryBufferWith(compressed);
    Array2dScalarReal64* a = nullptr;
    // Read whole, the same compressed record gives an array, and the buffer stops exactly at its
    // last byte.
    ReadRaw(a, buf.get());
    std::unique_ptr<Array2dScalarReal64> owner(a);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Value(1, 2), 5.5);
    EXPECT_EQ(buf->GetPosition(), buf->Size());
}

// The bytes of a binary record as WriteRaw writes it (binary 1 plain, 3
// compressed) for a numbered array with the border given.
std::string WrittenRecord(int width, int height, int border, int binary)
{
    // Each inner pixel holds y x 100.5 + x, a distinct value; border pixels are not set here.
    Array2dScalarReal64 a(width, height, border, border);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            a.Value(x, y) = y * 100.5 + x;
    // The capacity is 400 bytes plus twice the raw value bytes, which leaves room for the header
    // and for compressed output larger than the values.
    Oskavi::Util::IOBuffer buf(400 + 2LL * width * height * 8);
    WriteRaw(&a, &buf, binary);
    return LumivexTest::BytesWritten(buf);
}

// A raw array file is one record, and a binary or compressed one ends where
// its header says: ReadRawFile and ReadRawListFile refuse any byte after it,
// naming the byte at which the extra bytes begin (an image of 2 x 2 pixels
// under a header of 2 x 1 would be read as its top row). ReadRaw reads the
// same bytes as a record among others and leaves the buffer after it. Every
// file the writer makes reads back whole.
TEST(ReadRaw, BytesAfterTheBinaryRecordOfAWholeFileAreRefused)
{
    // Record ends counted by hand: the 200-byte header plus 2 doubles is 216. The two 1 x 1 arrays
    // below also hold 2 values and end at 216, the 2 x 1 image adds 6 bytes for 206, and an empty
    // array ends with its header at 200.
    const std::string plain = Real64Header(2, 1, 1) + Bytes<double>({1.5, -2});
    const std::string two = Real64Header(1, 1, 2) + Bytes<double>({7, -2});
    const std::string image =
        Header("version: 1, binary: 1, type: uint8, elemSize: 3, width: 2, height: 1, nr: 1") +
        "\x01\x02\x03\xfd\xfe\x01";
    const std::string compressed = CompressedRecord();
    const std::string storedPlain =
        Header("version: 3, binary: 1, type: real64, elemSize: 1, width: 2, height: 1, nr: 1, "
               "zlib: 0") +
        Bytes<double>({1.5, -2});
    const std::string empty =
        Header("version: 1, binary: 1, type: real64, elemSize: 1, width: 0, height: 3, nr: 1");
    const struct Case
    {
        const char* name;
        std::string bytes;
        long long recordEnd; // where the record ends, counted independently
        std::string error;   // after "Bytes after the last value at byte "; empty: it reads
    } cases[] = {
        {"plain", plain, 216, ""},
        {"plain, text after it", plain + "junk more values", 216,
         "216 of a memory buffer: 16 bytes (the header declares 2 values)"},
        {"plain, one zero byte after it", plain + std::string(1, '\0'), 216,
         "216 of a memory buffer: 1 bytes (the header declares 2 values)"},
        {"plain, a value more", plain + Bytes<double>({-2}), 216,
         "216 of a memory buffer: 8 bytes (the header declares 2 values)"},
        {"two arrays", two, 216, ""},
        {"two arrays, a third after them", two + Bytes<double>({9}), 216,
         "216 of a memory buffer: 8 bytes (the header declares 2 values)"},
        {"image", image, 206, ""},
        {"image of twice the rows declared", image + image.substr(200), 206,
         "206 of a memory buffer: 6 bytes (the header declares 6 values)"},
        {"compressed", compressed, static_cast<long long>(compressed.size()), ""},
        {"compressed, text after it", compressed + "junk",
         static_cast<long long>(compressed.size()),
         std::to_string(compressed.size()) +
             " of a memory buffer: 4 bytes (the header declares 6 values)"},
        {"compressed, its block twice", compressed + compressed.substr(200),
         static_cast<long long>(compressed.size()),
         std::to_string(compressed.size()) + " of a memory buffer: " +
             std::to_string(compressed.size() - 200) + " bytes (the header declares 6 values)"},
        {"version 3 of plain values, a byte after them", storedPlain + "x", 216,
         "216 of a memory buffer: 1 bytes (the header declares 2 values)"},
        {"an empty array, a byte after its header", empty + "x", 200,
         "200 of a memory buffer: 1 bytes (the header declares 0 values)"},
        {"an empty array", empty, 200, ""},
        {"written plain", WrittenRecord(3, 2, 0, 1), 248, ""},
        {"written plain with a border", WrittenRecord(3, 2, 2, 1), 248, ""},
        {"written compressed", WrittenRecord(30, 20, 0, 3), -1, ""},
        {"written compressed with a border, a block per row", WrittenRecord(30, 20, 1, 3), -1, ""},
    };
    const std::string after = "Bytes after the last value at byte ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A recordEnd of -1 marks the written compressed records, which end at their last byte.
        // Written plain records end at 200 + 3 x 2 x 8 = 248 with or without a border, so border
        // pixels are not written.
        const long long recordEnd =
            c.recordEnd >= 0 ? c.recordEnd : static_cast<long long>(c.bytes.size());
        // Only records whose header names uint8 are read as 3-channel images; all others are read
        // as doubles.
        const bool isImage = c.bytes.find("type: uint8") != std::string::npos;
        // Each record is read both as a whole file, which must refuse trailing bytes, and as one
        // record among others, which must accept them.
        for (const bool wholeFile : {true, false}) {
            LogCapture log;
            auto buf = MemoryBufferWith(c.bytes);
            bool read = false;
            if (isImage) {
                Array2dVec3UInt8* a = nullptr;
                wholeFile ? ReadRawFile(a, buf.get()) : ReadRaw(a, buf.get());
                std::unique_ptr<Array2dVec3UInt8> owner(a);
                read = a != nullptr;
                if (a) {
                    // The image's sixth value byte, 0x01, is pixel 1, channel 2.
                    EXPECT_EQ(a->Value(1, 0, 2), 1);
                }
            } else {
                Array2dScalarReal64* a = nullptr;
                wholeFile ? ReadRawFile(a, buf.get()) : ReadRaw(a, buf.get());
                std::unique_ptr<Array2dScalarReal64> owner(a);
                read = a != nullptr;
            }
            // Read by ReadRaw, or when nothing follows, the record gives an array with no error,
            // and the buffer stops at the record's end, leaving any further bytes for the next
            // read.
            if (!wholeFile || c.error.empty()) {
                EXPECT_TRUE(read);
                EXPECT_EQ(log.Count("ERROR"), 0u) << ::testing::PrintToString(log.Lines());
                EXPECT_EQ(buf->GetPosition(), recordEnd);
                continue;
            }
            EXPECT_FALSE(read);
            // Exactly one error, under the whole-file category, naming the byte where the extra
            // bytes begin; for example, "junk more values" is 16 bytes after byte 216.
            EXPECT_EQ(log.Of("ERROR"),
                      std::vector<std::string>{std::string(kReadRaw) + ": " + after + c.error});
            // Refused before any array is made.
            for (const std::string& line : log.Of("DEBUG"))
                EXPECT_NE(line.find("Oskavi.Core.Array.ArraySystem: Alloc"), 0u) << line;
        }
        // ReadRawListFile is run only for the double-valued records, so image records skip the
        // list check.
        if (isImage)
            continue;
        LogCapture log;
        auto buf = MemoryBufferWith(c.bytes);
        std::vector<Array2dScalarReal64*> list;
        ReadRawListFile(list, buf.get());
        // The list stays empty exactly when the record has bytes after it.
        EXPECT_EQ(list.empty(), !c.error.empty());
        for (auto* a : list)
            delete a;
        if (!c.error.empty()) {
            EXPECT_EQ(log.Of("ERROR"), std::vector<std::string>{std::string(kReadRawList) + ": " +
                                                                after + c.error});
        } else {
            EXPECT_EQ(log.Count("ERROR"), 0u) << ::testing::PrintToString(log.Lines());
        }
    }
}

TEST(ReadRaw, RecordsOfManyEmptyArraysAreRefused)
{
    // The largest signed 64-bit value as text, used as a count of arrays.
    const std::string huge = "9223372036854775807";
    // A complete 1 x 1 record, placed before each bad one, shows the check also holds partway into
    // a buffer.
    const std::string good = Real64Header(1, 1, 1) + Bytes<double>({4});
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"text", "version: 1, binary: 0, type: real64, elemSize: 1, width: 0, height: 4, nr: " + huge + "\n",
         "Header declares " + huge + " empty arrays of 0 x 4; a record holds at most one"},
        {"compressed",
         Header("version: 3, binary: 1, type: real64, elemSize: 1, width: 2, height: 0, nr: " + huge +
                ", zlib: 1"),
         "Header declares " + huge + " empty arrays of 2 x 0; a record holds at most one"},
        {"plain", Real64Header(0, 5, 3) + Bytes<double>({1, 2}),
         "Header declares 3 empty arrays of 0 x 5; a record holds at most one"},
    };
    // The plain case has two doubles after its header, yet three empty arrays are still refused,
    // since a record holds at most one.
    for (const Case& c : cases) {
        ExpectNoArray<Array2dScalarReal64>(c.name, c.bytes, c.message);

        // The same record after a good one.
        LogCapture log;
        auto buf = MemoryBufferWith(good + c.bytes);
        Array2dScalarReal64* first = nullptr;
        ReadRaw(first, buf.get());
        std::unique_ptr<Array2dScalarReal64> owner(first);
        ASSERT_NE(first, nullptr) << c.name;
        Array2dScalarReal64* second = nullptr;
        // The second read meets the bad record and must give no array, logging the same message it
        // logs when the record stands alone.
        ReadRaw(second, buf.get());
        EXPECT_EQ(second, nullptr) << c.name;
        EXPECT_TRUE(log.Has("ERROR", kReadRaw, c.message)) << c.name;
    }

    // The 94-byte image file of such arrays.
    ExpectNoArray<Array2dVec3UInt8>(
        "image", "version: 1, binary: 0, type: uint8, elemSize: 3, width: 0, height: 4, nr: " + huge,
        "Header declares " + huge + " empty arrays of 0 x 4; a record holds at most one");

    // One empty array is a record like any other.
    auto buf = MemoryBufferWith(Real64Header(0, 4, 1));
    // A single empty array reads back with a width of 0 and a height of 4.
    Array2dScalarReal64* one = nullptr;
    ReadRaw(one, buf.get());
    std::unique_ptr<Array2dScalarReal64> owner(one);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->Width(), 0);
    EXPECT_EQ(one->Height(), 4);
    // Rewinds so ReadRawList reads the same record and yields a list of exactly one.
    buf->SetPosition(0);
    std::vector<Array2dScalarReal64*> list;
    ReadRawList(list, buf.get());
    ASSERT_EQ(list.size(), 1u);
    delete list[0];
}

TEST(ReadRaw, HostileSizesAreRefusedBeforeTheySizeAnything)
{
    // The cases cover a count far beyond the bytes present, a negative width and count, a size too
    // large to hold, a header type with no width and height, and compressed and text records too
    // large for the bytes that follow.
    struct Case
    {
        std::string header;
        const char* message;
    } cases[] = {
        {Real64Header(2, 1, 1000000000), "Header declares 1000000000 arrays of 2 x 1 but only 16 bytes follow"},
        {Header("version: 1, binary: 1, type: real64, elemSize: 1, width: -2, height: 1, nr: 1"),
         "Array of -2 x 1 (nr 1) cannot be held"},
        {Header("version: 1, binary: 1, type: real64, elemSize: 1, width: 1000000000000, height: 1000000, nr: 1"),
         "Array of 1000000000000 x 1000000 (nr 1) cannot be held"},
        {Header("version: 1, binary: 1, type: real64, elemSize: 1, width: 2, height: 1, nr: -1"),
         "Array of 2 x 1 (nr -1) cannot be held"},
        {Header("version: 2, binary: 1, type: real64, elemSize: 1, nr: 1"),
         "Header type 2 holds no width and height: cannot read its arrays"},
        {Header("version: 3, binary: 1, type: real64, elemSize: 1, width: 2, height: 1000000, nr: 1, zlib: 1"),
         "Header declares 1 arrays of 2 x 1000000 but only 16 bytes follow"},
        {"version: 1, binary: 0, type: real64, elemSize: 1, width: 1000, height: 1000, nr: 1\n1 2 ",
         "Header declares 1 arrays of 1000 x 1000 but only 20 bytes follow"},
    };
    for (const Case& c : cases) {
        // ReadRaw and ReadRawList must both refuse, each logging under its own category.
        for (const char* category : {kReadRaw, kReadRawList}) {
            LogCapture log;
            // Every header gets only two doubles after it. 1000000000 arrays of 2 x 1 would need
            // 16000000000 bytes, and the text case counts its 4 characters "1 2 " plus these 16
            // bytes as 20.
            auto buf = MemoryBufferWith(c.header + Bytes<double>({1, 2}));
            std::vector<Array2dScalarReal64*> list;
            Array2dScalarReal64* a = nullptr;
            if (category == kReadRaw)
                ReadRaw(a, buf.get());
            else
                ReadRawList(list, buf.get());
            // Nothing is returned: ReadRaw leaves a null and ReadRawList an empty list.
            EXPECT_EQ(a, nullptr);
            EXPECT_TRUE(list.empty());
            EXPECT_TRUE(log.Has("ERROR", category, c.message)) << ::testing::PrintToString(log.Lines());
        }
    }
}

TEST(ReadRaw, GivenDestinationsMustMatch)
{
    const std::string record = Real64Header(2, 1, 1) + Bytes<double>({5, 6});
    auto buf = MemoryBufferWith(record);
    // A given destination of the same size with no border is filled in place.
    Array2dScalarReal64 same(2, 1, 0, 0);
    Array2dScalarReal64* dst = &same;
    ReadRaw(dst, buf.get());
    EXPECT_EQ(same.Value(1, 0), 6.0);

    LogCapture log;
    buf->SetPosition(0);
    // Same 2 x 1 size but a border of 1, so the destination is refused with an error, and pixel
    // (0, 0) reads 0.0 rather than the file's 5.
    Array2dScalarReal64 bordered(2, 1, 1, 1);
    Array2dScalarReal64* other = &bordered;
    ReadRaw(other, buf.get());
    EXPECT_EQ(bordered.Value(0, 0), 0.0);
    EXPECT_TRUE(log.Has("ERROR", kReadRaw,
                        "Destination of 2 x 1 with border 1 does not match the file's 2 x 1"));

    // A list entry that is there is reused as the destination.
    buf->SetPosition(0);
    // A non-null list entry serves as the destination, so the record's values land in same and the
    // list keeps its one entry.
    std::vector<Array2dScalarReal64*> list = {&same};
    // Clearing pixel (0, 0) first shows that the 5 read back comes from this read.
    same.Value(0, 0) = 0;
    ReadRawList(list, buf.get());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(same.Value(0, 0), 5.0);
}

} // namespace
