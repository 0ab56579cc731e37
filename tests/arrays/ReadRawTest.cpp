#include "arrays/ReadRaw.h"

#include "arrays/WriteRaw.h"

#include "support/BufferSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

namespace {

using namespace Oskavi::Core::Array;
using LumivexTest::LogCapture;
using LumivexTest::MemoryBufferWith;

const char* kReadRaw = "Oskavi.Core.Array.ReadRaw";
const char* kReadRawList = "Oskavi.Core.Array.ReadRawList";
const char* kHeader = "Oskavi.Core.Array.ReadRawHeader";

std::string Header(const std::string& text)
{
    std::string h = text;
    h.resize(200, '\0');
    return h;
}

template <class T>
std::string Bytes(std::initializer_list<T> values)
{
    std::string s;
    for (T v : values)
        s.append(reinterpret_cast<const char*>(&v), sizeof(T));
    return s;
}

std::string Real64Header(int width, int height, int nr)
{
    return Header("version: 1, binary: 1, type: real64, elemSize: 1, width: " +
                  std::to_string(width) + ", height: " + std::to_string(height) +
                  ", nr: " + std::to_string(nr));
}

TEST(ReadRaw, PlainRecordsFollowOneAnother)
{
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
    EXPECT_EQ(buf->GetPosition(), static_cast<long long>(first.size()));

    Array2dScalarReal64* b = nullptr;
    ReadRaw(b, buf.get());
    std::unique_ptr<Array2dScalarReal64> ownB(b);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Value(0, 1), 8.0);
    EXPECT_EQ(buf->GetPosition(), buf->Size());
}

TEST(ReadRaw, SeveralArraysInOneRecord)
{
    const std::string record = Real64Header(2, 1, 2) + Bytes<double>({1, 2, 3, 4});
    auto buf = MemoryBufferWith(record + "tail");
    Array2dScalarReal64* last = nullptr;
    ReadRaw(last, buf.get());
    std::unique_ptr<Array2dScalarReal64> owner(last);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Value(0, 0), 3.0) << "each array overwrites the one before";
    EXPECT_EQ(last->Value(1, 0), 4.0);
    EXPECT_EQ(buf->GetPosition(), static_cast<long long>(record.size()));

    auto again = MemoryBufferWith(record);
    std::vector<Array2dScalarReal64*> list;
    ReadRawList(list, again.get());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->Value(1, 0), 2.0);
    EXPECT_EQ(list[1]->Value(0, 0), 3.0);
    for (auto* a : list)
        delete a;
}

TEST(ReadRaw, OtherElementTypes)
{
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
    EXPECT_EQ(column->Value(0, 1), 0xFFFFFFFFFFFFFFFFull);
    delete column;
}

TEST(ReadRaw, TextForm)
{
    const std::string text = "version: 1, binary: 0, type: real64, elemSize: 1, width: 2, height: 2, nr: 1\n"
                             "1.5 -2 3 4e2 \nnext";
    auto buf = MemoryBufferWith(text);
    Array2dScalarReal64* a = nullptr;
    ReadRaw(a, buf.get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Value(0, 0), 1.5);
    EXPECT_EQ(a->Value(1, 1), 400.0);
    EXPECT_EQ(buf->GetPosition(), static_cast<long long>(text.size()) - 4) << "rest of the line read";
    delete a;
}

TEST(ReadRaw, RefusedHeaders)
{
    struct Case
    {
        std::string header;
        const char* message;
    } cases[] = {
        {Header("garbage"), "Could not determine version"},
        {Header("version: 4, binary: 1"), "Unknown version 4"},
        {Header("version: 1, binary: 1, type: uint8, elemSize: 3, width: 2, height: 1, nr: 1"),
         "Header type 1 is not compatible: res==1 (should be 5), elemSize==0 (should be 1), "
         "buf==[version: 1, binary: 1, type: uint8, elemSize: 3, width: 2, height: 1, nr: 1]"},
        {Header("version: 1, binary: 1, type: real64, elemSize: 3, width: 2, height: 1, nr: 1"),
         "Header type 1 is not compatible: res==5 (should be 5), elemSize==3 (should be 1), "
         "buf==[version: 1, binary: 1, type: real64, elemSize: 3, width: 2, height: 1, nr: 1]"},
        {Header("version: 2, binary: 1, type: real64, elemSize: 1"),
         "Header type 2 is not compatible: res==2 (should be 3), elemSize==1 (should be 1), "
         "buf==[version: 2, binary: 1, type: real64, elemSize: 1]"},
        {Header("version: 3, binary: 1, type: real64, elemSize: 1, width: 2, height: 1, nr: 1, zlib 5"),
         "Header type 3 is not compatible: res==6 (should be 7), elemSize==1 (should be 1), "
         "buf==[version: 3, binary: 1, type: real64, elemSize: 1, width: 2, height: 1, nr: 1, zlib 5]"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        auto buf = MemoryBufferWith(c.header + std::string(64, '\0'));
        Array2dScalarReal64* a = nullptr;
        ReadRaw(a, buf.get());
        EXPECT_EQ(a, nullptr) << c.message;
        EXPECT_TRUE(log.Has("ERROR", kHeader, c.message)) << ::testing::PrintToString(log.Lines());
    }

    // The header of a real64 file read as an 8-bit image.
    LogCapture log;
    auto buf = MemoryBufferWith(Real64Header(2, 1, 1) + Bytes<double>({1, 2}));
    Array2dVec3UInt8* image = nullptr;
    ReadRaw(image, buf.get());
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(log.Of("ERROR").at(0).rfind(std::string(kHeader) +
                                              ": Header type 1 is not compatible: res==1 (should be 5), "
                                              "elemSize==0 (should be 3)",
                                          0),
              0u);
}

TEST(ReadRaw, HeaderFields)
{
    auto buf = MemoryBufferWith(Header("version: 3, binary: 1, type: real64, elemSize: 1, width: 640, "
                               "height: 480, nr: 2, zlib: 3276"));
    long long version = -1, binary = -1, elemSize = -1, width = -1, height = -1, nr = -1, rows = -1;
    std::string compressor;
    EXPECT_TRUE(ReadRawHeader<Array2dScalarReal64>(buf.get(), &version, &binary, &elemSize, &width,
                                                   &height, &nr, compressor, &rows));
    EXPECT_EQ(version, 3);
    EXPECT_EQ(binary, 1);
    EXPECT_EQ(elemSize, 1);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(nr, 2);
    EXPECT_EQ(compressor, "zlib");
    EXPECT_EQ(rows, 3276);

    // The header text is never read beyond its 200 bytes.
    auto longHeader = MemoryBufferWith(std::string(250, 'v'));
    EXPECT_FALSE(ReadRawHeader<Array2dScalarReal64>(longHeader.get(), &version, &binary, &elemSize,
                                                    &width, &height, &nr, compressor, &rows));
    EXPECT_EQ(longHeader->GetPosition(), 200);
}

TEST(ReadRaw, UnknownCompressorsHandBackNoArray)
{
    struct Case
    {
        const char* name;
        const char* category;
        const char* message;
    } cases[] = {{"bzip", "Oskavi.Util.IOBuffer", "ReadBzip not supported"},
                 {"lzma", kReadRaw, "Unknown compressor: lzma"}};
    for (const Case& c : cases) {
        LogCapture log;
        // Three blocks of one row of two doubles, each at least a block header long.
        auto buf = MemoryBufferWith(Header(std::string("version: 3, binary: 1, type: real64, elemSize: 1, width: 2, "
                                               "height: 3, nr: 1, ") +
                                   c.name + ": 1") +
                            std::string(36, '\0'));
        Array2dScalarReal64* a = nullptr;
        ReadRaw(a, buf.get());
        EXPECT_EQ(a, nullptr) << c.name;
        const std::vector<std::string> errors = log.Of("ERROR");
        ASSERT_EQ(errors.size(), 6u) << ::testing::PrintToString(errors);
        for (int block = 0; block < 3; ++block) {
            EXPECT_EQ(errors[2 * block], std::string(c.category) + ": " + c.message);
            EXPECT_EQ(errors[2 * block + 1], std::string(kReadRaw) + ": read 0 bytes instead of 16");
        }

        buf->SetPosition(0);
        std::vector<Array2dScalarReal64*> list;
        ReadRawList(list, buf.get());
        EXPECT_TRUE(list.empty());
    }
}

// A zlib-compressed record of a 2 x 3 array, one block of all three rows.
std::string CompressedRecord()
{
    Array2dScalarReal64 a(2, 3, 0, 0);
    for (int i = 0; i < 6; ++i)
        a.Data()[i] = i + 0.5;
    Oskavi::Util::IOBuffer buf(4096);
    WriteRaw(&a, &buf, 3);
    return LumivexTest::BytesWritten(buf);
}

// Reads the bytes with ReadRaw and (for the real64 instance) with ReadRawList,
// and checks that neither hands back an array and that both log the message.
// Unless the fault shows only while values are decoded (text, a damaged
// stream), no array is even allocated.
template <class ArrayT>
void ExpectNoArray(const std::string& name, const std::string& bytes, const std::string& message,
                   bool seenWhileDecoding = false)
{
    SCOPED_TRACE(name);
    const char* category = kReadRaw;
    {
        LogCapture log;
        auto buf = MemoryBufferWith(bytes);
        ArrayT* a = nullptr;
        ReadRaw(a, buf.get());
        std::unique_ptr<ArrayT> owner(a);
        EXPECT_EQ(a, nullptr);
        EXPECT_TRUE(log.Has("ERROR", category, message)) << ::testing::PrintToString(log.Lines());
        for (const std::string& line : log.Of("DEBUG"))
            EXPECT_TRUE(seenWhileDecoding || line.find("Oskavi.Core.Array.ArraySystem: Alloc") != 0)
                << line;
    }
    if (!std::is_same<ArrayT, Array2dScalarReal64>::value)
        return;
    category = kReadRawList;
    LogCapture log;
    auto buf = MemoryBufferWith(bytes);
    std::vector<Array2dScalarReal64*> list;
    ReadRawList(list, buf.get());
    EXPECT_TRUE(list.empty());
    for (auto* a : list)
        delete a;
    EXPECT_TRUE(log.Has("ERROR", category, message)) << ::testing::PrintToString(log.Lines());
}

TEST(ReadRaw, RecordsWhoseValuesAreNotAllThereGiveNoArray)
{
    const std::string compressed = CompressedRecord();
    std::string damaged = compressed;
    damaged.back() ^= 0x55; // the stream's checksum
    // A huge compressed block whose pieces are far too short to expand to it.
    std::string tooShortPieces =
        Header("version: 3, binary: 1, type: real64, elemSize: 1, width: 3000, height: 3000, nr: "
               "1, zlib: 3000") +
        Bytes<std::uint32_t>({5}) + Bytes<long long>({72000000});
    for (int piece = 0; piece < 5; ++piece)
        tooShortPieces += Bytes<std::int32_t>({10}) + std::string(10, 'x');
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string message;
        bool seenWhileDecoding = false;
    } cases[] = {
        {"plain, one array short", Real64Header(2, 2, 1) + Bytes<double>({1, 2, 3}),
         "read 24 bytes instead of 32"},
        {"plain, second array short", Real64Header(2, 1, 2) + Bytes<double>({1, 2, 3}),
         "read 8 bytes instead of 16"},
        {"plain, no values", Real64Header(2, 1, 1), "read 0 bytes instead of 16"},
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
    for (const Case& c : cases)
        ExpectNoArray<Array2dScalarReal64>(c.name, c.bytes, c.message, c.seenWhileDecoding);

    // A raw image of 64 x 64 holding 10 of its 12,288 value bytes, and one of
    // 3000 x 3000 in a file of 300 bytes.
    ExpectNoArray<Array2dVec3UInt8>(
        "image cut short",
        Header("version: 1, binary: 1, type: uint8, elemSize: 3, width: 64, height: 64, nr: 1") +
            std::string(10, '\x7f'),
        "read 10 bytes instead of 12288");
    ExpectNoArray<Array2dVec3UInt8>(
        "image far larger than its file",
        Header("version: 1, binary: 1, type: uint8, elemSize: 3, width: 3000, height: 3000, nr: 1") +
            std::string(100, '\x7f'),
        "read 100 bytes instead of 27000000");

    // The whole record is there: the array is handed back.
    auto buf = MemoryBufferWith(compressed);
    Array2dScalarReal64* a = nullptr;
    ReadRaw(a, buf.get());
    std::unique_ptr<Array2dScalarReal64> owner(a);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Value(1, 2), 5.5);
    EXPECT_EQ(buf->GetPosition(), buf->Size());
}

TEST(ReadRaw, RecordOfNoArraysGivesNoArray)
{
    LogCapture log;
    auto buf = MemoryBufferWith(Real64Header(2, 1, 0) + Bytes<double>({1, 2}));
    Array2dScalarReal64* a = nullptr;
    ReadRaw(a, buf.get());
    EXPECT_EQ(a, nullptr);
    EXPECT_TRUE(log.Has("ERROR", kReadRaw, "Header declares no arrays"));

    buf->SetPosition(0);
    std::vector<Array2dScalarReal64*> list;
    ReadRawList(list, buf.get());
    EXPECT_TRUE(list.empty());
}

TEST(ReadRaw, RecordsOfManyEmptyArraysAreRefused)
{
    const std::string huge = "9223372036854775807";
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
    Array2dScalarReal64* one = nullptr;
    ReadRaw(one, buf.get());
    std::unique_ptr<Array2dScalarReal64> owner(one);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->Width(), 0);
    EXPECT_EQ(one->Height(), 4);
    buf->SetPosition(0);
    std::vector<Array2dScalarReal64*> list;
    ReadRawList(list, buf.get());
    ASSERT_EQ(list.size(), 1u);
    delete list[0];
}

TEST(ReadRaw, HostileSizesAreRefusedBeforeTheySizeAnything)
{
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
        for (const char* category : {kReadRaw, kReadRawList}) {
            LogCapture log;
            auto buf = MemoryBufferWith(c.header + Bytes<double>({1, 2}));
            std::vector<Array2dScalarReal64*> list;
            Array2dScalarReal64* a = nullptr;
            if (category == kReadRaw)
                ReadRaw(a, buf.get());
            else
                ReadRawList(list, buf.get());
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
    Array2dScalarReal64 same(2, 1, 0, 0);
    Array2dScalarReal64* dst = &same;
    ReadRaw(dst, buf.get());
    EXPECT_EQ(same.Value(1, 0), 6.0);

    LogCapture log;
    buf->SetPosition(0);
    Array2dScalarReal64 bordered(2, 1, 1, 1);
    Array2dScalarReal64* other = &bordered;
    ReadRaw(other, buf.get());
    EXPECT_EQ(bordered.Value(0, 0), 0.0);
    EXPECT_TRUE(log.Has("ERROR", kReadRaw,
                        "Destination of 2 x 1 with border 1 does not match the file's 2 x 1"));

    // A list entry that is there is reused as the destination.
    buf->SetPosition(0);
    std::vector<Array2dScalarReal64*> list = {&same};
    same.Value(0, 0) = 0;
    ReadRawList(list, buf.get());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(same.Value(0, 0), 5.0);
}

} // namespace
