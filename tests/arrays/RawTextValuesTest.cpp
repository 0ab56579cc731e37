// The values of a text raw record: the numbers each array type holds, and
// what may follow the last of them.

#include "arrays/ReadRaw.h"

#include "foundation/IOBufferFile.h"

#include "ReadRawTestHelpers.h"

#include "support/BufferSupport.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Oskavi::Core::Array;
using namespace ReadRawTest;
using LumivexTest::LogCapture;
using LumivexTest::MemoryBufferWith;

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

} // namespace
