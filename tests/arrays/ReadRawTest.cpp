#include "arrays/ReadRaw.h"

#include "arrays/WriteRaw.h"

#include "foundation/IOBufferFile.h"

#include "support/BufferSupport.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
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
        std::string message;
    } cases[] = {
        {Header("garbage"), "Could not determine version"},
        {Header("version: 4, binary: 1"), "Unknown version 4 at line 1 of a memory buffer"},
        // A version is named as it is written, whatever its size.
        {Header("version: +04, binary: 1"), "Unknown version +04 at line 1 of a memory buffer"},
        {Header("version: 99999999999999999999, binary: 1"),
         "Unknown version 99999999999999999999 at line 1 of a memory buffer"},
        {Header("version:\t-9223372036854775809, binary: 1"),
         "Unknown version -9223372036854775809 at line 1 of a memory buffer"},
        {Header("version: " + std::string(60, '9')),
         "Unknown version " + std::string(40, '9') + "... at line 1 of a memory buffer"},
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

// Every number of a header is read whole. What follows its last field is not
// read when a blank or a comma sets it off (more keys, as of a writer that
// knew more), up to the line feed that ends the text form's header line, or
// up to the zero byte that ends the header text; a text header line longer
// than the 200 bytes of the area holds the first values past them; a last number that runs on into other text is no whole number. The
// blanks of the pattern take any white space, none included, and the numbers
// are decimal whole numbers with an optional sign, as the headers have always
// been read. Version 3 names the compressor: in the binary forms only zlib
// blocks are read, and with 0 rows per block the values are plain, whatever
// the name; text values are read as text, whatever the name and the rows per
// block.
TEST(ReadRaw, HeaderFieldsAreReadWhole)
{
    const std::string fields = "type: real64, elemSize: 1, width: 2, height: 1, nr: 1";
    const std::string v1 = "version: 1, binary: 1, " + fields;
    const std::string text = "version: 1, binary: 0, " + fields;
    const std::string values = Bytes<double>({1.5, -2});
    const std::string words = "1.5 -2\n";
    const std::string v3 = "version: 3, binary: 1, " + fields + ", ";
    struct Accepted
    {
        const char* name;
        std::string bytes;
        long long binary;
        long long rowsPerBlock;
        // Where a text form's values start, when not after the header line
        // or at byte 199 of a longer one.
        long long valuesAt = -1;
    };
    const Accepted accepted[] = {
        {"as the writer writes it", Header(v1) + values, 1, 0},
        {"binary 2", Header("version: 1, binary: 2, " + fields) + values, 2, 0},
        {"binary -1", Header("version: 1, binary: -1, " + fields) + values, -1, 0},
        {"signs and leading zeros",
         Header("version: 1, binary: +01, type: real64, elemSize: 01, width: +002, height: 1, "
                "nr: 0001") + values,
         1, 0},
        {"no blanks",
         Header("version:1,binary:1,type:real64,elemSize:1,width:2,height:1,nr:1") + values, 1, 0},
        {"more white space",
         Header("version:  1,\tbinary: \t1, type:  real64, elemSize:\v1, width:\f 2, height:\r1, "
                "nr:   1 \t ") + values,
         1, 0},
        {"a line feed before the padding", Header(v1 + "\n") + values, 1, 0},
        {"a carriage return and line feed before the padding", Header(v1 + " \r\n  ") + values, 1,
         0},
        {"version 3, plain",
         Header("version: 3, binary: 1, " + fields + ", zlib: 0") + values, 1, 0},
        {"version 3 without blanks",
         Header("version: 3, binary: 1, " + fields + ",zlib:0\n") + values, 1, 0},
        {"version 3, plain, bzip", Header(v3 + "bzip: 0") + values, 1, 0},
        {"version 3, plain, an unknown name", Header(v3 + "gzip: 0") + values, 1, 0},
        {"version 3, plain, a name of three letters and a colon", Header(v3 + "zli:: 0") + values,
         1, 0},
        {"text", text + "\n" + words, 0, 0},
        {"text, carriage returns", text + "\r\n1.5 -2\r\n", 0, 0},
        {"text, white space after the last field", text + " \t\r\v\f\n" + words, 0, 0},
        {"text, a header line of 10,000 bytes", text + std::string(10000 - text.size(), ' ') +
                                                     "\n" + words,
         0, 0},
        {"text, a header line of 200 bytes", text + std::string(200 - text.size(), ' ') + "\n" +
                                                 words,
         0, 0},
        {"a field after nr", Header(v1 + ", width: 5") + values, 1, 0},
        {"a word after blanks", Header(v1 + "  x") + values, 1, 0},
        {"a comma ending the text", Header(v1 + ",") + values, 1, 0},
        {"bytes after the zero byte", Header(v1 + std::string(1, '\0') + "junk") + values, 1, 0},
        {"a value after the line feed", Header(v1 + "\n7") + values, 1, 0},
        {"the last number ending the area",
         Header("version: 1, binary: 1, type: real64, elemSize: 1, width: 2, height: 1, nr:" +
                std::string(199 - 74, ' ') + "1") + values,
         1, 0},
        {"version 3, plain, a field after the rows per block",
         Header(v3 + "zlib: 0, level: 6") + values, 1, 0},
        {"text, a field after nr", text + ", extra: 5\n" + words, 0, 0},
        {"text, a word after nr", text + " x\n" + words, 0, 0},
        {"text, an info text after nr", text + ", info: my codebook\r\n" + words, 0, 0},
        {"text, a zero byte after the last field", text + std::string(1, '\0') + "\n" + words, 0,
         0},
        {"text, the values past byte 200 of the header line",
         text + std::string(210 - text.size(), ' ') + "1.5 -2\n", 0, 0},
        // A header that needs byte 199, the area's last, for its last field
        // takes it there: its values start after the area.
        {"text, the last field at byte 199",
         "version: 1, binary: 0, type: real64, elemSize: 1, width: 2, height: 1, nr:" +
             std::string(199 - 74, ' ') + "1\n" + words,
         0, 0, 200},
        {"text, version 3, rows per block at byte 199",
         "version: 3, binary: 0, type: real64, elemSize: 1, width: 2, height: 1, nr: 1, zlib:" +
             std::string(199 - 83, ' ') + "7 " + words,
         0, 7, 200},
        // A zero byte is no part of a value: nothing runs across the cut.
        {"text, a zero byte at byte 198 and the values from byte 199 on",
         text + std::string(198 - text.size(), ' ') + std::string(1, '\0') + "1.5 -2\n", 0, 0},
        {"text, version 3, bzip", "version: 3, binary: 0, " + fields + ", bzip: 5\n" + words, 0,
         5},
        {"text, version 3, gzip", "version: 3, binary: 0, " + fields + ", gzip: 1\n" + words, 0,
         1},
        {"text, version 3, ZLIB", "version: 3, binary: 0, " + fields + ", ZLIB: 2\n" + words, 0,
         2},
        {"text, version 3, abcd", "version: 3, binary: 0, " + fields + ", abcd: 3\n" + words, 0,
         3},
        {"text, version 3, zlib and a field after it",
         "version: 3, binary: 0, " + fields + ", zlib: 4, level: 6\n" + words, 0, 4},
        {"text, version 3, negative rows per block",
         "version: 3, binary: 0, " + fields + ", zlib: -4\n" + words, 0, -4},
    };
    for (const Accepted& c : accepted) {
        SCOPED_TRACE(c.name);
        auto buf = MemoryBufferWith(c.bytes);
        long long version = 0, binary = 0, elemSize = 0, width = 0, height = 0, nr = 0, rows = -1;
        std::string compressor;
        LogCapture log;
        EXPECT_TRUE(ReadRawHeader<Array2dScalarReal64>(buf.get(), &version, &binary, &elemSize,
                                                       &width, &height, &nr, compressor, &rows));
        EXPECT_EQ(binary, c.binary);
        EXPECT_EQ(elemSize, 1);
        EXPECT_EQ(width, 2);
        EXPECT_EQ(height, 1);
        EXPECT_EQ(nr, 1);
        EXPECT_EQ(rows, c.rowsPerBlock);
        if (c.binary == 0) {
            const long long lineEnd = static_cast<long long>(c.bytes.find('\n')) + 1;
            EXPECT_EQ(buf->GetPosition(),
                      c.valuesAt >= 0 ? c.valuesAt : lineEnd <= 200 ? lineEnd : 199)
                << "the values start after the header line, or at byte 199 of a longer one";
        }

        auto again = MemoryBufferWith(c.bytes);
        Array2dScalarReal64* a = nullptr;
        ReadRawFile(a, again.get());
        std::unique_ptr<Array2dScalarReal64> owner(a);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->Value(0, 0), 1.5);
        EXPECT_EQ(a->Value(1, 0), -2.0);
        EXPECT_EQ(log.Count("ERROR"), 0u) << ::testing::PrintToString(log.Lines());
    }

    const auto notWhole = [](const std::string& number, int version) {
        return "Not a whole number at line 1 of a memory buffer: \"" + number +
               "\" (the last field of header type " + std::to_string(version) + ")";
    };
    struct Refused
    {
        const char* name;
        std::string bytes;
        std::string message;
    };
    const Refused refused[] = {
        {"nr 2.9", Header("version: 1, binary: 1, type: real64, elemSize: 1, width: 2, height: 1, "
                          "nr: 2.9") + values + values,
         notWhole("2.9", 1)},
        {"nr 1abc", Header(v1 + "abc, width: 5") + values, notWhole("1abc", 1)},
        {"nr 1:", Header(v1 + ": 5") + values, notWhole("1:", 1)},
        {"zlib 0.5", Header(v3 + "zlib: 0.5") + values, notWhole("0.5", 3)},
        {"zlib 40abc", Header(v3 + "zlib: 40abc") + values, notWhole("40abc", 3)},
        {"zlib 40.9", Header(v3 + "zlib: 40.9") + values, notWhole("40.9", 3)},
        {"text, nr 1abc", text + "abc\n" + words, notWhole("1abc", 1)},
        {"text, nr 1 and a zero byte within it",
         "version: 1, binary: 0, type: real64, elemSize: 1, width: 2, height: 1, nr: 1-" +
             std::string(1, '\0') + "\n" + words,
         notWhole("1-", 1)},
        // The values start there: the header text has no last field.
        // A last field the header needs takes byte 199, the area's last,
        // and runs on past it.
        {"text, a last number that runs on past byte 199",
         "version: 1, binary: 0, type: real64, elemSize: 1, width: 2, height: 1, nr:" +
             std::string(199 - 74, ' ') + "12\n" + words,
         notWhole("12", 1)},
        {"text, a last number cut at byte 199",
         "version: 1, binary: 0, type: real64, elemSize: 1, width: 2, height: 1, nr:" +
             std::string(198 - 74, ' ') + "12\n" + words,
         "Value cut where the header text ends, at byte 199 of line 1 of a memory buffer: \"1\" "
         "before it, \"2\" after it"},
        {"text, rows per block cut at byte 199",
         "version: 3, binary: 0, type: real64, elemSize: 1, width: 2, height: 1, nr: 1, zlib:" +
             std::string(196 - 83, ' ') + "123456\n" + words,
         "Value cut where the header text ends, at byte 199 of line 1 of a memory buffer: \"123\" "
         "before it, \"456\" after it"},
        {"text, an info text across byte 199",
         text + ", info: " + std::string(300, 'i') + "\n" + words,
         "Value cut where the header text ends, at byte 199 of line 1 of a memory buffer: \"" +
             std::string(40, 'i') + "...\" before it, \"" + std::string(40, 'i') +
             "...\" after it"},
        {"text, version 3, rows per block 2x",
         "version: 3, binary: 0, " + fields + ", gzip: 2x\n" + words, notWhole("2x", 3)},
        {"width beyond 64 bits",
         Header("version: 1, binary: 1, type: real64, elemSize: 1, width: 99999999999999999999, "
                "height: 1, nr: 1") + values,
         "Out of the range of int64 at line 1 of a memory buffer: \"99999999999999999999\" "
         "(header type 1)"},
        {"binary beyond 64 bits",
         Header("version: 1, binary: -9223372036854775809, " + fields) + values,
         "Out of the range of int64 at line 1 of a memory buffer: \"-9223372036854775809\" "
         "(header type 1)"},
        {"gzip", Header(v3 + "gzip: 1") + values,
         "Unknown compressor at line 1 of a memory buffer: \"gzip\" (only zlib is read)"},
        {"bzip", Header(v3 + "bzip: 1") + values,
         "Unknown compressor at line 1 of a memory buffer: \"bzip\" (only zlib is read)"},
        {"lzma", Header(v3 + "lzma: 1") + values,
         "Unknown compressor at line 1 of a memory buffer: \"lzma\" (only zlib is read)"},
        {"ZLIB", Header(v3 + "ZLIB: 1, level: 6") + values,
         "Unknown compressor at line 1 of a memory buffer: \"ZLIB\" (only zlib is read)"},
        {"a name of three letters and a colon", Header(v3 + "zli:: 1") + values,
         "Unknown compressor at line 1 of a memory buffer: \"zli:\" (only zlib is read)"},
    };
    // ReadRawFile makes no array of the bytes, and logs the one ERROR given.
    const auto expectFileRefused = [](const std::string& bytes, const std::string& error) {
        LogCapture log;
        auto buf = MemoryBufferWith(bytes);
        Array2dScalarReal64* a = nullptr;
        ReadRawFile(a, buf.get());
        std::unique_ptr<Array2dScalarReal64> owner(a);
        EXPECT_EQ(a, nullptr);
        EXPECT_EQ(log.Of("ERROR"), std::vector<std::string>{error});
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.name);
        expectFileRefused(c.bytes, std::string(kHeader) + ": " + c.message);
        LogCapture log;
        auto buf = MemoryBufferWith(c.bytes);
        std::vector<Array2dScalarReal64*> list;
        ReadRawList(list, buf.get());
        EXPECT_TRUE(list.empty());
        for (auto* a : list)
            delete a;
        EXPECT_EQ(log.Of("ERROR"), std::vector<std::string>{std::string(kHeader) + ": " + c.message});
    }

    // Within its 199 bytes, a header line holds no values: values after its
    // last field there are left unread. From byte 199 on, whatever the line
    // holds is read as values, and must be the record's values and nothing
    // more.
    const Refused onTheLine[] = {
        {"values within the 199 bytes", text + " 1.5 -2\n",
         "Header declares 1 arrays of 2 x 1 but only 0 bytes follow"},
        {"a value more past the 199 bytes",
         text + std::string(10000 - text.size(), ' ') + "7\n" + words,
         "Text after the last value at line 2 of a memory buffer: \"-2\" (the header declares 2 "
         "values)"},
        {"an info text from byte 199 on",
         text + ", info:" + std::string(199 - text.size() - 7, ' ') + std::string(300, 'i') +
             "\n" + words,
         "Not a number at line 1 of a memory buffer: \"" + std::string(40, 'i') +
             "...\" (value 1 of 2)"},
    };
    for (const Refused& c : onTheLine) {
        SCOPED_TRACE(c.name);
        expectFileRefused(c.bytes, std::string(kReadRaw) + ": " + c.message);
    }

    // A record among others names the line of the buffer its text is on.
    const std::string first = text + "\n" + words;
    auto buf = MemoryBufferWith(first + text + "x\n" + words);
    Array2dScalarReal64* a = nullptr;
    ReadRaw(a, buf.get());
    std::unique_ptr<Array2dScalarReal64> owner(a);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(buf->GetPosition(), static_cast<long long>(first.size()));
    Array2dScalarReal64* b = nullptr;
    LogCapture log;
    ReadRaw(b, buf.get());
    EXPECT_EQ(b, nullptr);
    EXPECT_TRUE(log.Has("ERROR", kHeader,
                        "Not a whole number at line 3 of a memory buffer: \"1x\" (the last field "
                        "of header type 1)"))
        << ::testing::PrintToString(log.Lines());
}

// A text header line holds its header text in its first 199 bytes, and a
// longer line its first values from byte 199 on: a value that starts there
// or later reads whole, one that a line within the 199 bytes holds after the
// last field is left unread, and a line whose byte 198 and byte 199 both
// belong to a value (neither white space nor zero) is refused, never read as
// another value. The values of each line are worked out here from its bytes
// alone, and the reader must take the same ones or give the one refusal.
TEST(ReadRaw, TextHeaderLineHoldsItsValuesFromByte199)
{
    const std::string header =
        "version: 1, binary: 0, type: real64, elemSize: 1, width: 12, height: 1, nr: 1";
    const std::string values = "1.5 -2 0.25 300 7e-1 42 0.125 -3.75 9 1e2 0.5 11";
    const auto isValueByte = [](char c) {
        return c != '\0' && !std::isspace(static_cast<unsigned char>(c));
    };
    const auto tokens = [](const std::string& text) {
        std::vector<double> read;
        std::istringstream stream(text);
        for (std::string token; stream >> token;)
            read.push_back(std::strtod(token.c_str(), nullptr));
        return read;
    };
    const auto cutMessage = [&](const std::string& line) {
        std::size_t begin = 199;
        while (begin > 0 && isValueByte(line[begin - 1]))
            --begin;
        std::size_t end = 199;
        while (end < line.size() && isValueByte(line[end]))
            ++end;
        return std::string(kHeader) +
               ": Value cut where the header text ends, at byte 199 of line 1 of a memory "
               "buffer: \"" + line.substr(begin, 199 - begin) + "\" before it, \"" +
               line.substr(199, end - 199) + "\" after it";
    };
    int cuts = 0, whole = 0, shortOfValues = 0;
    for (std::size_t at = 185; at <= 215; ++at) {
        // The values from byte at on, each then set off by tabs in place of
        // one blank in turn, so that a value's end meets the cut in more ways.
        for (const char* blank : {" ", "\t"}) {
            SCOPED_TRACE("values from byte " + std::to_string(at) +
                         (*blank == '\t' ? ", tabs" : ""));
            std::string spaced = values;
            std::replace(spaced.begin(), spaced.end(), ' ', *blank);
            const std::string line = header + std::string(at - header.size(), ' ') + spaced + "\n";
            LogCapture log;
            auto buf = MemoryBufferWith(line);
            Array2dScalarReal64* a = nullptr;
            ReadRawFile(a, buf.get());
            std::unique_ptr<Array2dScalarReal64> owner(a);
            if (isValueByte(line[198]) && isValueByte(line[199])) {
                ++cuts;
                EXPECT_EQ(a, nullptr);
                EXPECT_EQ(log.Of("ERROR"), std::vector<std::string>{cutMessage(line)});
                continue;
            }
            const std::vector<double> expected = tokens(line.substr(199));
            if (expected.size() < 12) {
                ++shortOfValues;
                EXPECT_EQ(a, nullptr);
                EXPECT_EQ(log.Of("ERROR"),
                          std::vector<std::string>{std::string(kReadRaw) + ": read " +
                                                   std::to_string(expected.size()) +
                                                   " values instead of 12"});
                continue;
            }
            ++whole;
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(log.Count("ERROR"), 0u) << ::testing::PrintToString(log.Lines());
            for (int i = 0; i < 12; ++i)
                EXPECT_EQ(a->Value(i, 0), expected[i]) << i;
        }
    }
    // Each way a line can go is taken.
    EXPECT_GT(cuts, 5);
    EXPECT_GT(whole, 30);
    EXPECT_GT(shortOfValues, 5);

    // Past the line feed of a shorter header line, bytes 198 and 199 are
    // values of their own: the value across them reads whole.
    const std::string below =
        header + "\n" + std::string(197 - header.size() - 1, ' ') + values + "\n";
    ASSERT_TRUE(isValueByte(below[198]) && isValueByte(below[199]));
    auto buf = MemoryBufferWith(below);
    Array2dScalarReal64* a = nullptr;
    ReadRawFile(a, buf.get());
    std::unique_ptr<Array2dScalarReal64> owner(a);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Value(0, 0), 1.5);
    EXPECT_EQ(a->Value(1, 0), -2.0);

    // A record among others: the next one starts on the line after the long
    // header line, whose values past byte 199 are the first record's.
    const std::string ids =
        "version: 1, binary: 0, type: uint64, elemSize: 1, width: 3, height: 1, nr: 1";
    const std::string first =
        ids + std::string(210 - ids.size(), ' ') + "7 8 18446744073709551615\n";
    auto records = MemoryBufferWith(first + ids + "\n4 5 6\n");
    Array2dScalarUInt64* column = nullptr;
    ReadRaw(column, records.get());
    std::unique_ptr<Array2dScalarUInt64> ownColumn(column);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->Value(2, 0), 18446744073709551615ull);
    EXPECT_EQ(records->GetPosition(), static_cast<long long>(first.size()));
    Array2dScalarUInt64* next = nullptr;
    ReadRaw(next, records.get());
    std::unique_ptr<Array2dScalarUInt64> ownNext(next);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Value(0, 0), 4u);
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

TEST(ReadRaw, TextTokensThatAreNotNumbersRefuseTheRecord)
{
    const std::string real = "version: 1, binary: 0, type: real64, elemSize: 1, width: 2, height: 2, nr: 1\n";
    const std::string twoArrays =
        "version: 1, binary: 0, type: real64, elemSize: 1, width: 2, height: 2, nr: 2\n";
    const std::string where = "Not a number at line ";
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"a word", real + "1 2 abc 4 \n", where + "2 of a memory buffer: \"abc\" (value 3 of 4)"},
        {"a number with a tail", real + "1 2 \n3.5x 4 \n",
         where + "3 of a memory buffer: \"3.5x\" (value 3 of 4)"},
        {"the last value with a tail", real + "1 2 3 4x\n",
         where + "2 of a memory buffer: \"4x\" (value 4 of 4)"},
        {"a decimal comma", real + "1 2,5 3 4 \n",
         where + "2 of a memory buffer: \"2,5\" (value 2 of 4)"},
        {"two signs", real + "1 --2 3 4 \n", where + "2 of a memory buffer: \"--2\" (value 2 of 4)"},
        {"two numbers run together", real + "1 2 3.5.5 4 \n",
         where + "2 of a memory buffer: \"3.5.5\" (value 3 of 4)"},
        {"a zero byte in a token", real + "1 2" + std::string(1, '\0') + "7 3 4 \n",
         where + "2 of a memory buffer: \"2?7\" (value 2 of 4)"},
        {"a token longer than any number", real + "1 " + std::string(2000, '1') + " 3 4 \n",
         where + "2 of a memory buffer: \"" + std::string(40, '1') + "...\" (value 2 of 4)"},
        {"in the second array", twoArrays + "1 2 3 4 \n5 6 \n\n x 8 \n",
         where + "5 of a memory buffer: \"x\" (value 3 of 4)"},
    };
    for (const Case& c : cases)
        ExpectNoArray<Array2dScalarReal64>(c.name, c.bytes, c.message, true);

    // Integer types take whole numbers only.
    ExpectNoArray<Array2dVec3UInt8>(
        "nan in an image",
        "version: 1, binary: 0, type: uint8, elemSize: 3, width: 1, height: 1, nr: 1\n1 nan 3 \n",
        where + "2 of a memory buffer: \"nan\" (value 2 of 3)", true);
    ExpectNoArray<Array2dScalarUInt64>(
        "a fraction among identifiers",
        "version: 1, binary: 0, type: uint64, elemSize: 1, width: 2, height: 1, nr: 1\n7 1.5 \n",
        where + "2 of a memory buffer: \"1.5\" (value 2 of 2)", true);

    // A text codebook of 4 words of 32 values, one line each, whose third
    // word is a run of "abc", read from its file as the program reads it.
    LumivexTest::TempDir dir;
    std::string codebook =
        "version: 1, binary: 0, type: real64, elemSize: 1, width: 32, height: 4, nr: 1\n";
    for (int row = 0; row < 4; ++row) {
        for (int i = 0; i < 32; ++i)
            codebook += row == 2 ? "abc " : "0.250000 ";
        codebook += "\n";
    }
    LumivexTest::WriteWholeFile(dir.File("words.raw"), codebook);
    LogCapture log;
    Oskavi::Util::IOBufferFile file(dir.File("words.raw"), true, false, false);
    Array2dScalarReal64* words = nullptr;
    ReadRaw(words, &file);
    std::unique_ptr<Array2dScalarReal64> owner(words);
    EXPECT_EQ(words, nullptr);
    EXPECT_TRUE(log.Has("ERROR", kReadRaw,
                        where + "4 of " + dir.File("words.raw") + ": \"abc\" (value 65 of 128)"))
        << ::testing::PrintToString(log.Lines());
}

// The text record "1 <token> 3" of three values of the type: an 8-bit image
// of one pixel, or one row of three 64-bit integers or doubles.
std::string ThreeTextValues(const std::string& type, const std::string& token)
{
    const std::string sizes = type == "uint8" ? "elemSize: 3, width: 1" : "elemSize: 1, width: 3";
    return "version: 1, binary: 0, type: " + type + ", " + sizes + ", height: 1, nr: 1\n1 " +
           token + " 3\n";
}

// The middle value of ThreeTextValues as ReadRaw reads it; false when no
// array came.
template <class ArrayT>
bool ReadMiddleValue(const std::string& bytes, typename ArrayT::StorType* value)
{
    auto buf = MemoryBufferWith(bytes);
    ArrayT* a = nullptr;
    ReadRaw(a, buf.get());
    std::unique_ptr<ArrayT> owner(a);
    if (!a)
        return false;
    *value = a->Data()[1];
    return true;
}

// A text value is one the array's type holds, or the file is refused as for
// a token that is not a number, with the type in the message; never another
// value than the text says (300 as 44, -1 as 255).
TEST(ReadRaw, TextValuesBeyondTheirTypeAreRefused)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct Case
    {
        const char* type;
        const char* token;
        bool held;
        unsigned long long integer; // the value of an integer type
        double real;                // the value of real64
    } cases[] = {
        {"uint8", "0", true, 0, 0},
        {"uint8", "255", true, 255, 0},
        {"uint8", "+7", true, 7, 0},
        {"uint8", "-0", true, 0, 0},
        {"uint8", "007", true, 7, 0},
        {"uint8", "256", false, 0, 0},
        {"uint8", "300", false, 0, 0},
        {"uint8", "-1", false, 0, 0},
        {"uint8", "-255", false, 0, 0},
        {"uint8", "4294967340", false, 0, 0},
        {"uint8", "99999999999", false, 0, 0},
        {"uint8", "18446744073709551616", false, 0, 0},
        {"uint64", "0", true, 0, 0},
        {"uint64", "-0", true, 0, 0},
        {"uint64", "18446744073709551615", true, 18446744073709551615ull, 0},
        {"uint64", "18446744073709551616", false, 0, 0},
        {"uint64", "99999999999999999999999", false, 0, 0},
        {"uint64", "-1", false, 0, 0},
        {"uint64", "-18446744073709551615", false, 0, 0},
        {"uint64", "-18446744073709551616", false, 0, 0},
        {"real64", "1.7976931348623157e308", true, 0, DBL_MAX},
        {"real64", "-1.7976931348623157e+308", true, 0, -DBL_MAX},
        {"real64", "0x1.8p1", true, 0, 3.0},
        {"real64", "inf", true, 0, inf},
        {"real64", "-INFINITY", true, 0, -inf},
        // Denormals read as themselves, and a number below the smallest as
        // the nearest double, zero of its sign.
        {"real64", "4.9406564584124654e-324", true, 0, std::numeric_limits<double>::denorm_min()},
        {"real64", "2.2250738585072009e-308", true, 0, DBL_MIN - std::numeric_limits<double>::denorm_min()},
        {"real64", "-1e-310", true, 0, -1e-310},
        {"real64", "1e-400", true, 0, 0.0},
        {"real64", "-1e-400", true, 0, -0.0},
        {"real64", "1e400", false, 0, 0},
        {"real64", "-1e400", false, 0, 0},
        {"real64", "1.8e308", false, 0, 0},
        {"real64", "0x1p1024", false, 0, 0},
        {"real64", "-0x1p99999", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.token);
        const std::string bytes = ThreeTextValues(c.type, c.token);
        const std::string type = c.type;
        if (!c.held) {
            const std::string message = "Out of the range of " + type +
                                        " at line 2 of a memory buffer: \"" + c.token +
                                        "\" (value 2 of 3)";
            if (type == "uint8")
                ExpectNoArray<Array2dVec3UInt8>(c.token, bytes, message, true);
            else if (type == "uint64")
                ExpectNoArray<Array2dScalarUInt64>(c.token, bytes, message, true);
            else
                ExpectNoArray<Array2dScalarReal64>(c.token, bytes, message, true);
            continue;
        }
        LogCapture log;
        if (type == "uint8") {
            unsigned char value = 0;
            ASSERT_TRUE(ReadMiddleValue<Array2dVec3UInt8>(bytes, &value));
            EXPECT_EQ(value, c.integer);
        } else if (type == "uint64") {
            unsigned long long value = 0;
            ASSERT_TRUE(ReadMiddleValue<Array2dScalarUInt64>(bytes, &value));
            EXPECT_EQ(value, c.integer);
        } else {
            double value = 0;
            ASSERT_TRUE(ReadMiddleValue<Array2dScalarReal64>(bytes, &value));
            EXPECT_EQ(value, c.real);
            EXPECT_EQ(std::signbit(value), std::signbit(c.real));
        }
        EXPECT_EQ(log.Count("ERROR"), 0u) << ::testing::PrintToString(log.Lines());
    }
}

// A text record holding every kind of value as the buffers' text writing
// writes it reads back to the same values, through a memory buffer and
// through a file.
TEST(ReadRaw, TextValuesAsTheBuffersWriteThemReadBack)
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> reals = {1.5,     -0.25,    0.0,  -0.0,          1e6,
                                       DBL_MAX, -DBL_MAX, inf,  -inf,          std::nan(""),
                                       -std::nan(""), 123456.5, 4096, -7.125, 0.000001};
    const std::vector<unsigned long long> ids = {0, 1, 1099511627775ull, 18446744073709551615ull};
    const std::vector<unsigned char> bytes = {0, 1, 127, 128, 254, 255};

    LumivexTest::TempDir dir;
    auto text = [](const std::string& header, auto values) {
        Oskavi::Util::IOBuffer buf(1 << 16);
        buf.Puts(header);
        for (auto v : values)
            buf.NativeTypeWrite(v);
        buf.Puts("");
        return LumivexTest::BytesWritten(buf);
    };
    const std::string realText =
        text("version: 1, binary: 0, type: real64, elemSize: 1, width: 5, height: 3, nr: 1", reals);
    const std::string idText =
        text("version: 1, binary: 0, type: uint64, elemSize: 1, width: 2, height: 2, nr: 1", ids);
    const std::string byteText =
        text("version: 1, binary: 0, type: uint8, elemSize: 3, width: 1, height: 2, nr: 1", bytes);
    ASSERT_NE(realText.find(" -nan "), std::string::npos) << realText;
    ASSERT_NE(realText.find(" -inf "), std::string::npos) << realText;

    for (bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "file" : "memory");
        auto open = [&](const std::string& name, const std::string& bytesOfFile) {
            std::unique_ptr<Oskavi::Util::IOBuffer> buf;
            if (!fromFile)
                return MemoryBufferWith(bytesOfFile);
            LumivexTest::WriteWholeFile(dir.File(name), bytesOfFile);
            buf.reset(new Oskavi::Util::IOBufferFile(dir.File(name), true, false, false));
            return buf;
        };
        LogCapture log;
        auto realBuf = open("reals.raw", realText);
        Array2dScalarReal64* r = nullptr;
        ReadRaw(r, realBuf.get());
        std::unique_ptr<Array2dScalarReal64> ownR(r);
        ASSERT_NE(r, nullptr) << ::testing::PrintToString(log.Lines());
        EXPECT_EQ(realBuf->GetPosition(), realBuf->Size());
        for (std::size_t i = 0; i < reals.size(); ++i) {
            const double got = r->Data()[i];
            if (std::isnan(reals[i]))
                EXPECT_TRUE(std::isnan(got)) << i;
            else
                EXPECT_EQ(got, reals[i]) << i;
            EXPECT_EQ(std::signbit(got), std::signbit(reals[i])) << i;
        }

        auto idBuf = open("ids.raw", idText);
        Array2dScalarUInt64* d = nullptr;
        ReadRaw(d, idBuf.get());
        std::unique_ptr<Array2dScalarUInt64> ownD(d);
        ASSERT_NE(d, nullptr);
        for (std::size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(d->Data()[i], ids[i]) << i;

        auto byteBuf = open("image.raw", byteText);
        Array2dVec3UInt8* b = nullptr;
        ReadRaw(b, byteBuf.get());
        std::unique_ptr<Array2dVec3UInt8> ownB(b);
        ASSERT_NE(b, nullptr);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            EXPECT_EQ(b->Data()[i], bytes[i]) << i;
        EXPECT_EQ(log.Count("ERROR"), 0u) << ::testing::PrintToString(log.Lines());
    }

    // Infinities and not-a-numbers in any case, with values on several lines.
    auto buf = MemoryBufferWith("version: 1, binary: 0, type: real64, elemSize: 1, width: 3, height: 2, nr: 1\n"
                                "NaN -NAN INF\n-Inf\tinfinity -nan \n");
    Array2dScalarReal64* a = nullptr;
    ReadRaw(a, buf.get());
    std::unique_ptr<Array2dScalarReal64> owner(a);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(std::isnan(a->Value(0, 0)) && !std::signbit(a->Value(0, 0)));
    EXPECT_TRUE(std::isnan(a->Value(1, 0)) && std::signbit(a->Value(1, 0)));
    EXPECT_EQ(a->Value(2, 0), inf);
    EXPECT_EQ(a->Value(0, 1), -inf);
    EXPECT_EQ(a->Value(1, 1), inf);
    EXPECT_TRUE(std::isnan(a->Value(2, 1)) && std::signbit(a->Value(2, 1)));
}

// A raw array file is one record: anything but white space after the values
// of a text record is refused by ReadRawFile and ReadRawListFile, with the
// first word that follows and its line. ReadRaw looks only to the end of the
// last line and leaves the lines after it for the record that follows in a
// table file (see ARecordAmongOthersTakesItsLastLineToItsEnd).
TEST(ReadRaw, TextAfterTheValuesOfAWholeFileIsRefused)
{
    const std::string image = "version: 1, binary: 0, type: uint8, elemSize: 3, width: 1, height: 1, nr: 1\n";
    const std::string matrix = "version: 1, binary: 0, type: real64, elemSize: 1, width: 2, height: 1, nr: 2\n";
    const std::string after = "Text after the last value at line ";
    const struct Case
    {
        const char* name;
        std::string bytes;
        std::string error; // empty: the file reads
    } cases[] = {
        {"image, more values on its line", image + "1 2 3 4 5 6 garbage\n",
         "2 of a memory buffer: \"4\" (the header declares 3 values)"},
        {"image, a word on a later line", image + "1 2 3\n\n  \n\tgarbage\n",
         "5 of a memory buffer: \"garbage\" (the header declares 3 values)"},
        {"image, a zero byte after the values", image + "1 2 3 " + std::string(1, '\0') + "\n",
         "2 of a memory buffer: \"?\" (the header declares 3 values)"},
        {"image, a long word after the values", image + "1 2 3\n" + std::string(3000, 'x'),
         "3 of a memory buffer: \"" + std::string(40, 'x') + "...\" (the header declares 3 values)"},
        {"image, white space and line ends", image + "1 2 3 \n\n\t \r\n\v\f  \n", ""},
        {"image, no line end", image + "1 2 3", ""},
        {"matrix of two arrays, a fifth value", matrix + "1 2\n3 4\n5\n",
         "4 of a memory buffer: \"5\" (the header declares 4 values)"},
        {"matrix of two arrays, white space after", matrix + "1 2\n3 4\r\n\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool isImage = c.bytes.compare(0, image.size(), image) == 0;
        {
            LogCapture log;
            auto buf = MemoryBufferWith(c.bytes);
            bool read = false;
            if (isImage) {
                Array2dVec3UInt8* a = nullptr;
                ReadRawFile(a, buf.get());
                std::unique_ptr<Array2dVec3UInt8> owner(a);
                read = a != nullptr;
                if (a) {
                    EXPECT_EQ(a->Value(0, 0, 0), 1);
                    EXPECT_EQ(a->Value(0, 0, 2), 3);
                }
            } else {
                Array2dScalarReal64* a = nullptr;
                ReadRawFile(a, buf.get());
                std::unique_ptr<Array2dScalarReal64> owner(a);
                read = a != nullptr;
                if (a) {
                    EXPECT_EQ(a->Value(1, 0), 4.0) << "the last array remains";
                }
            }
            EXPECT_EQ(read, c.error.empty());
            if (c.error.empty()) {
                EXPECT_EQ(log.Count("ERROR"), 0u) << ::testing::PrintToString(log.Lines());
            } else {
                EXPECT_EQ(log.Of("ERROR"), std::vector<std::string>{std::string(kReadRaw) + ": " +
                                                                    after + c.error});
            }
        }
        if (isImage)
            continue;
        LogCapture log;
        auto buf = MemoryBufferWith(c.bytes);
        std::vector<Array2dScalarReal64*> list;
        ReadRawListFile(list, buf.get());
        EXPECT_EQ(list.size(), c.error.empty() ? 2u : 0u);
        for (auto* a : list)
            delete a;
        if (!c.error.empty()) {
            EXPECT_EQ(log.Of("ERROR"), std::vector<std::string>{std::string(kReadRawList) + ": " +
                                                                after + c.error});
        }
    }

    // Read record by record, as the columns of a table file are, the same
    // bytes give their array and leave the next line for the next record.
    auto buf = MemoryBufferWith(image + "1 2 3\nversion: 1, binary: 0\n");
    Array2dVec3UInt8* a = nullptr;
    ReadRaw(a, buf.get());
    std::unique_ptr<Array2dVec3UInt8> owner(a);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(buf->ReadLine(), "version: 1, binary: 0");
}

// The bytes of a binary record as WriteRaw writes it (binary 1 plain, 3
// compressed) for a numbered array with the border given.
std::string WrittenRecord(int width, int height, int border, int binary)
{
    Array2dScalarReal64 a(width, height, border, border);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            a.Value(x, y) = y * 100.5 + x;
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
        const long long recordEnd =
            c.recordEnd >= 0 ? c.recordEnd : static_cast<long long>(c.bytes.size());
        const bool isImage = c.bytes.find("type: uint8") != std::string::npos;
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
                    EXPECT_EQ(a->Value(1, 0, 2), 1);
                }
            } else {
                Array2dScalarReal64* a = nullptr;
                wholeFile ? ReadRawFile(a, buf.get()) : ReadRaw(a, buf.get());
                std::unique_ptr<Array2dScalarReal64> owner(a);
                read = a != nullptr;
            }
            if (!wholeFile || c.error.empty()) {
                EXPECT_TRUE(read);
                EXPECT_EQ(log.Count("ERROR"), 0u) << ::testing::PrintToString(log.Lines());
                EXPECT_EQ(buf->GetPosition(), recordEnd);
                continue;
            }
            EXPECT_FALSE(read);
            EXPECT_EQ(log.Of("ERROR"),
                      std::vector<std::string>{std::string(kReadRaw) + ": " + after + c.error});
            // Refused before any array is made.
            for (const std::string& line : log.Of("DEBUG"))
                EXPECT_NE(line.find("Oskavi.Core.Array.ArraySystem: Alloc"), 0u) << line;
        }
        if (isImage)
            continue;
        LogCapture log;
        auto buf = MemoryBufferWith(c.bytes);
        std::vector<Array2dScalarReal64*> list;
        ReadRawListFile(list, buf.get());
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

// Read record by record, as the columns of a table file are, a text record
// takes exactly the values its header declares: the rest of its last line, of
// any length, may hold nothing but white space, and the next record starts on
// the line after it. Read from a file, as the program reads one (the file
// buffers' own line reading takes at most 1 MiB at a time).
TEST(ReadRaw, ARecordAmongOthersTakesItsLastLineToItsEnd)
{
    const std::string image = "version: 1, binary: 0, type: uint8, elemSize: 3, width: 1, height: 1, nr: 1\n";
    const std::string next = "version: 1, binary: 0\n";
    const std::string blanks(2 * 1048576 + 3, ' ');
    const std::string declares = "\" (the header declares 3 values)";
    const struct Case
    {
        const char* name;
        std::string bytes;
        std::string error; // after "Text after the last value at line "; empty: the record reads
    } cases[] = {
        {"white space to the line end", image + "1 2 3 \t\r\v\f\n" + next, ""},
        {"2 MiB of blanks to the line end", image + "1 2 3" + blanks + "\n" + next, ""},
        {"values over three lines", image + "1 2\n\n3\n" + next, ""},
        {"no line end", image + "1 2 3  ", ""},
        {"a value more on the last line", image + "1 2 3 4\n" + next, "2 of F: \"4" + declares},
        {"the next header on the last line", image + "1\n2 3 " + next,
         "3 of F: \"version:" + declares},
        {"a word after 2 MiB of blanks", image + "1 2 3" + blanks + "x\n" + next,
         "2 of F: \"x" + declares},
        {"a zero byte", image + "1 2 3 " + std::string(1, '\0') + "\n" + next, "2 of F: \"?" + declares},
    };
    LumivexTest::TempDir dir;
    const std::string path = dir.File("column.raw");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LumivexTest::WriteWholeFile(path, c.bytes);
        Oskavi::Util::IOBufferFile file(path, true, false, false);
        LogCapture log;
        Array2dVec3UInt8* a = nullptr;
        ReadRaw(a, &file);
        std::unique_ptr<Array2dVec3UInt8> owner(a);
        if (!c.error.empty()) {
            EXPECT_EQ(a, nullptr);
            std::string error = c.error;
            error.replace(error.find(" F: "), 4, " " + path + ": ");
            EXPECT_EQ(log.Of("ERROR"), std::vector<std::string>{std::string(kReadRaw) +
                                                                ": Text after the last value at line " +
                                                                error});
            continue;
        }
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->Value(0, 0, 0), 1);
        EXPECT_EQ(a->Value(0, 0, 2), 3);
        EXPECT_EQ(log.Count("ERROR"), 0u) << ::testing::PrintToString(log.Of("ERROR"));
        const std::size_t nextAt = c.bytes.find(next);
        EXPECT_EQ(file.GetPosition(),
                  static_cast<long long>(nextAt == std::string::npos ? c.bytes.size() : nextAt));
    }
}

// A memory buffer that counts the bytes taken from it through Read.
class CountingBuffer : public Oskavi::Util::IOBuffer
{
public:
    explicit CountingBuffer(const std::string& bytes) : IOBuffer(static_cast<long long>(bytes.size()))
    {
        IOBuffer::Write(bytes.data(), static_cast<long long>(bytes.size()));
        Rewind();
    }
    long long Read(void* dst, long long n) override
    {
        const long long got = IOBuffer::Read(dst, n);
        mBytesRead += got > 0 ? got : 0;
        return got;
    }
    long long BytesRead() const { return mBytesRead; }

private:
    long long mBytesRead = 0;
};

// A text record of many small arrays followed by many blanks: looking for the
// end of the text once per array would read the blanks once per array.
TEST(ReadRaw, TextRecordsAreReadInOnePass)
{
    const int nr = 400;
    std::string values;
    for (int k = 0; k < nr; ++k)
        values += "1 2 3 ";
    const std::string blanks(100000, ' ');
    const std::string image = "version: 1, binary: 0, type: uint8, elemSize: 3, width: 1, height: 1, nr: " +
                              std::to_string(nr) + "\n" + values + blanks;
    const std::string matrix = "version: 1, binary: 0, type: real64, elemSize: 1, width: 3, height: 1, nr: " +
                               std::to_string(nr) + "\n" + values + blanks;
    {
        CountingBuffer buf(image);
        Array2dVec3UInt8* a = nullptr;
        ReadRaw(a, &buf);
        std::unique_ptr<Array2dVec3UInt8> owner(a);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->Value(0, 0, 2), 3);
        EXPECT_LE(buf.BytesRead(), 2 * buf.Size());
    }
    {
        CountingBuffer buf(matrix);
        Array2dScalarReal64* a = nullptr;
        ReadRaw(a, &buf);
        std::unique_ptr<Array2dScalarReal64> owner(a);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->Value(2, 0), 3.0);
        EXPECT_LE(buf.BytesRead(), 2 * buf.Size());
    }
    CountingBuffer buf(matrix);
    std::vector<Array2dScalarReal64*> list;
    ReadRawList(list, &buf);
    ASSERT_EQ(list.size(), static_cast<std::size_t>(nr));
    EXPECT_EQ(list.back()->Value(1, 0), 2.0);
    for (auto* a : list)
        delete a;
    EXPECT_LE(buf.BytesRead(), 2 * buf.Size());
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

// A record of two arrays whose second one turns out damaged only while it is
// decoded leaves the entries the list had as they were.
TEST(ReadRaw, ListEntriesKeepTheirValuesWhenTheRecordFailsPartWay)
{
    const std::string compressed = CompressedRecord();
    std::string header = compressed.substr(0, 200);
    header.replace(header.find("nr: 1"), 5, "nr: 2");
    const std::string block = compressed.substr(200);
    std::string damagedBlock = block;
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
    auto buf = MemoryBufferWith(header + block + block);
    ReadRawList(list, buf.get());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(first.Value(1, 2), 5.5);
    EXPECT_EQ(list[1]->Value(0, 1), 2.5);
    delete list[1];
}

} // namespace
