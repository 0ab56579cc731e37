// The header of a raw array record: its area, the text form's 199 bytes of
// header text, and the rule its fields are read by.

#include "arrays/ReadRaw.h"

#include "ReadRawTestHelpers.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Oskavi::Core::Array;
using namespace ReadRawTest;
using LumivexTest::LogCapture;
using LumivexTest::MemoryBufferWith;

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
// than 199 bytes holds the first values from byte 199 on; a last number that
// runs on into other text is no whole number. The blanks of the pattern take
// any white space, none included, and the numbers are decimal whole numbers
// with an optional sign. Version 3 names the compressor: in the binary forms
// only zlib blocks are read, and with 0 rows per block the values are plain,
// whatever the name; text values are read as text, whatever the name and the
// rows per block.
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
        // A message shows the header text the header was read from: the
        // line's first 199 bytes, without the first value at byte 199, and a
        // number beyond 64 bits as far as those bytes hold it.
        {"text, an elemSize of 3, the values from byte 199",
         "version: 1, binary: 0, type: real64, elemSize: 3, width: 2, height: 1, nr: 1" +
             std::string(199 - 76, ' ') + "1.5 -2\n",
         "Header type 1 is not compatible: res==5 (should be 5), elemSize==3 (should be 1), "
         "buf==[version: 1, binary: 0, type: real64, elemSize: 3, width: 2, height: 1, nr: 1" +
             std::string(199 - 76, ' ') + "]"},
        {"text, a last number beyond 64 bits across byte 199",
         "version: 1, binary: 0, type: real64, elemSize: 1, width: 2, height: 1, nr:" +
             std::string(179 - 74, ' ') + std::string(23, '9') + "\n" + words,
         "Out of the range of int64 at line 1 of a memory buffer: \"" + std::string(20, '9') +
             "\" (header type 1)"},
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

} // namespace
