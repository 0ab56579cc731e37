/*
 * Tests ReadRaw and ReadRawList, which decode array records from a buffer. A record is either a
 * 200-byte NUL-padded header followed by raw element bytes, or a text header line followed by
 * whitespace-separated values. ReadRaw sets a caller-owned pointer to one new array, and
 * ReadRawList appends arrays to a vector. The tests check values, borders, element types, where
 * the buffer position ends after each read, and what a list keeps when a record declares no arrays
 * or fails partway.
 */
#include "arrays/ReadRaw.h"

#include "ReadRawTestHelpers.h"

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

TEST(ReadRaw, PlainRecordsFollowOneAnother)
{
    // The header is 200 bytes and the two doubles are 16 more, so this record is 216 bytes long.
    const std::string first = Real64Header(2, 1, 1) + Bytes<double>({1.5, -2});
    const std::string second = Real64Header(1, 2, 1) + Bytes<double>({7, 8});
    auto buf = MemoryBufferWith(first + second);

    Array2dScalarReal64* a = nullptr;
    ReadRaw(a, buf.get());
    std::unique_ptr<Array2dScalarReal64> ownA(a);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Width(), 2);
    EXPECT_EQ(a->Height(), 1);
    EXPECT_EQ(a->BorderWidth(), 0);
    EXPECT_EQ(a->Value(0, 0), 1.5);
    EXPECT_EQ(a->Value(1, 0), -2.0);
    // The position is exactly 216 after the first read, so ReadRaw consumes one record and leaves
    // the next one for the following call.
    EXPECT_EQ(buf->GetPosition(), static_cast<long long>(first.size()));

    Array2dScalarReal64* b = nullptr;
    ReadRaw(b, buf.get());
    std::unique_ptr<Array2dScalarReal64> ownB(b);
    ASSERT_NE(b, nullptr);
    // The second record is 1 wide and 2 tall, so (0, 1) is its second value, 8.
    EXPECT_EQ(b->Value(0, 1), 8.0);
    EXPECT_EQ(buf->GetPosition(), buf->Size());
}

TEST(ReadRaw, SeveralArraysInOneRecord)
{
    // With nr 2 the record holds two 2 x 1 arrays back to back: 1, 2 and then 3, 4.
    const std::string record = Real64Header(2, 1, 2) + Bytes<double>({1, 2, 3, 4});
    auto buf = MemoryBufferWith(record + "tail");
    Array2dScalarReal64* last = nullptr;
    ReadRaw(last, buf.get());
    std::unique_ptr<Array2dScalarReal64> owner(last);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Value(0, 0), 3.0) << "each array overwrites the one before";
    EXPECT_EQ(last->Value(1, 0), 4.0);
    // The position is 200 + 32 = 232, which leaves the appended "tail" unread.
    EXPECT_EQ(buf->GetPosition(), static_cast<long long>(record.size()));

    auto again = MemoryBufferWith(record);
    std::vector<Array2dScalarReal64*> list;
    // The list reader keeps every array in record order, and the caller must delete them.
    ReadRawList(list, again.get());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->Value(1, 0), 2.0);
    EXPECT_EQ(list[1]->Value(0, 0), 3.0);
    for (auto* a : list)
        delete a;
}

TEST(ReadRaw, OtherElementTypes)
{
    // uint8 with elemSize 3 fills a three-channel array, and the channels of a pixel are
    // consecutive bytes. Pixel 0's channel 1 is therefore the second byte, 2.
    auto rgb = MemoryBufferWith(Header("version: 1, binary: 1, type: uint8, elemSize: 3, width: 2, height: 1, nr: 1") +
                        "\x01\x02\x03\xfd\xfe\xff");
    Array2dVec3UInt8* image = nullptr;
    ReadRaw(image, rgb.get());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Value(1, 0, 2), 255);
    EXPECT_EQ(image->Value(0, 0, 1), 2);
    delete image;

    auto ids = MemoryBufferWith(Header("version: 1, binary: 1, type: uint64, elemSize: 1, width: 1, height: 2, nr: 1") +
                        Bytes<std::uint64_t>({1, 0xFFFFFFFFFFFFFFFFull}));
    Array2dScalarUInt64* column = nullptr;
    ReadRaw(column, ids.get());
    ASSERT_NE(column, nullptr);
    // The largest 64-bit value comes back unchanged.
    EXPECT_EQ(column->Value(0, 1), 0xFFFFFFFFFFFFFFFFull);
    delete column;
}

TEST(ReadRaw, TextForm)
{
    // binary 0 selects the text form: the header ends at the newline and the values are read row
    // by row. The value 4e2 lands at (1, 1) as 400.
    const std::string text = "version: 1, binary: 0, type: real64, elemSize: 1, width: 2, height: 2, nr: 1\n"
                             "1.5 -2 3 4e2 \nnext";
    auto buf = MemoryBufferWith(text);
    Array2dScalarReal64* a = nullptr;
    ReadRaw(a, buf.get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Value(0, 0), 1.5);
    EXPECT_EQ(a->Value(1, 1), 400.0);
    // After the fourth value the reader also consumes the rest of that line, including the
    // newline, so only "next" (4 bytes) remains.
    EXPECT_EQ(buf->GetPosition(), static_cast<long long>(text.size()) - 4) << "rest of the line read";
    delete a;
}

TEST(ReadRaw, RecordOfNoArraysGivesNoArray)
{
    LogCapture log;
    // nr 0 is rejected even though element bytes follow.
    auto buf = MemoryBufferWith(Real64Header(2, 1, 0) + Bytes<double>({1, 2}));
    Array2dScalarReal64* a = nullptr;
    ReadRaw(a, buf.get());
    EXPECT_EQ(a, nullptr);
    EXPECT_TRUE(log.Has("ERROR", kReadRaw, "Header declares no arrays"));

    // Rewinds so that the list reader sees the same record; it must append nothing.
    buf->SetPosition(0);
    std::vector<Array2dScalarReal64*> list;
    ReadRawList(list, buf.get());
    EXPECT_TRUE(list.empty());
}

// A record of two arrays whose second one turns out damaged only while it is
// decoded leaves the entries the list had as they were.
TEST(ReadRaw, ListEntriesKeepTheirValuesWhenTheRecordFailsPartWay)
{
    const std::string compressed = CompressedRecord();
    // The first 200 bytes are the header, and rewriting nr to 2 makes the record expect a second
    // block.
    std::string header = compressed.substr(0, 200);
    header.replace(header.find("nr: 1"), 5, "nr: 2");
    const std::string block = compressed.substr(200);
    std::string damagedBlock = block;
    // Flipping bits in the last byte damages only the second block, so the failure appears only
    // while that block is decoded.
    damagedBlock.back() ^= 0x55;
    struct Case
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"text", "version: 1, binary: 0, type: real64, elemSize: 1, width: 2, height: 3, nr: 2\n"
                 "1 2 3 4 5 6 \n7 8 x 10 11 12 \n"},
        {"compressed", header + block + damagedBlock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Array2dScalarReal64 first(2, 3, 0, 0);
        Array2dScalarReal64 second(2, 3, 0, 0);
        for (int i = 0; i < 6; ++i) {
            first.Data()[i] = -1;
            second.Data()[i] = -2;
        }
        // The list is given either only the first entry or both entries. In both cases a failure
        // leaves the size unchanged and keeps the -1 and -2 fills, even those of the first array,
        // which decoded correctly.
        for (std::size_t given : {1u, 2u}) {
            std::vector<Array2dScalarReal64*> list = {&first, &second};
            list.resize(given);
            auto buf = MemoryBufferWith(c.bytes);
            ReadRawList(list, buf.get());
            ASSERT_EQ(list.size(), given);
            for (int i = 0; i < 6; ++i) {
                EXPECT_EQ(first.Data()[i], -1.0) << i;
                EXPECT_EQ(second.Data()[i], -2.0) << i;
            }
        }
    }

    // The whole record there: the values reach the entries.
    std::vector<Array2dScalarReal64*> list;
    Array2dScalarReal64 first(2, 3, 0, 0);
    list.push_back(&first);
    // Both blocks are intact here, so the given first entry is filled in place and a second, new
    // array is appended.
    auto buf = MemoryBufferWith(header + block + block);
    ReadRawList(list, buf.get());
    ASSERT_EQ(list.size(), 2u);
    // (1, 2) is element 5 of the row-major 2 x 3 array, so it holds 5 + 0.5.
    EXPECT_EQ(first.Value(1, 2), 5.5);
    EXPECT_EQ(list[1]->Value(0, 1), 2.5);
    // Only the appended entry belongs to the test; first lives on the stack.
    delete list[1];
}

} // namespace
