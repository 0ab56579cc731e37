/*
 * Tests for the two free functions that write a five-column point matrix and an optional
 * descriptor matrix into an IOBuffer, as YORN1 text or as BINDESC1 binary. MakeMatrix builds
 * row-major test matrices, and ParseHeader with ValueAt read the binary output back by fixed byte
 * offsets. The tests pin the exact bytes of each layout and the default-stream formatting of text
 * values. They also cover descriptor row counts that differ from the point count, the logged
 * errors, and the result when the buffer is too small or an argument is null.
 */
#include "features/PointDescriptorWriter.h"

#include "support/BufferSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <vector>

namespace {

using namespace Oskavi::Core;
using Feature::WriteBINDESC1ToBuffer;
using Feature::WriteYORN1ToBuffer;
using Oskavi::Util::IOBuffer;
typedef Array::Array2dScalarReal64 Matrix;

const char* kWriteYorn = "Core.Feature.PointDescriptorIO.WriteYORN1ToBuffer";
const char* kWriteBin = "Core.Feature.PointDescriptorIO.WriteBINDESC1ToBuffer";

std::unique_ptr<Matrix> MakeMatrix(int rows, int columns, const std::vector<double>& values)
{
    // Matrix takes width before height, and Data() is filled row by row, so row i holds values[i *
    // columns] to values[(i + 1) * columns - 1].
    std::unique_ptr<Matrix> m(new Matrix(columns, rows, 0, 0));
    for (std::size_t i = 0; i < values.size(); ++i)
        m->Data()[i] = values[i];
    return m;
}

// Gives the text a default-formatted stream writes for v, the form each YORN1 value is expected to
// take.
std::string StreamText(double v)
{
    std::ostringstream os;
    os << v;
    return os.str();
}

TEST(WriteYORN1ToBuffer, WritesHeaderAndOneLinePerPoint)
{
    auto points = MakeMatrix(2, 5, {12.5, 40, 2.4, 0, 0.00031, 1, 2, 3, 4, 5});
    auto descriptors = MakeMatrix(2, 3, {0.1, 0, 0.25, 7, 8, 9});
    IOBuffer buffer(4096);
    ASSERT_TRUE(WriteYORN1ToBuffer(&buffer, points.get(), descriptors.get(), "CIRCLE"));
    // The header holds the descriptor length, then the point count. Each point line is the type
    // and five values in angle brackets, a semicolon, the descriptor values each after a space,
    // and a closing semicolon.
    EXPECT_EQ(LumivexTest::BytesWritten(buffer), "YORN1\n3\n2\n"
                               "<CIRCLE 12.5 40 2.4 0 0.00031>; 0.1 0 0.25;\n"
                               "<CIRCLE 1 2 3 4 5>; 7 8 9;\n");

    IOBuffer bare(4096);
    ASSERT_TRUE(WriteYORN1ToBuffer(&bare, points.get(), nullptr, "CIRCLE"));
    // Null descriptors give length 0 and an empty field between the two semicolons.
    EXPECT_EQ(LumivexTest::BytesWritten(bare), "YORN1\n0\n2\n"
                             "<CIRCLE 12.5 40 2.4 0 0.00031>;;\n"
                             "<CIRCLE 1 2 3 4 5>;;\n");

    auto none = MakeMatrix(0, 5, {});
    auto wide = MakeMatrix(0, 128, {});
    IOBuffer empty(4096);
    ASSERT_TRUE(WriteYORN1ToBuffer(&empty, none.get(), wide.get(), "CIRCLE"));
    // With no points the header says length 0, although the descriptor matrix is 128 wide.
    EXPECT_EQ(LumivexTest::BytesWritten(empty), "YORN1\n0\n0\n");
}

TEST(WriteYORN1ToBuffer, WritesEveryValueAsTheDefaultStreamDoes)
{
    const double values[] = {100,
                             0.5,
                             12.345678,
                             1234567.0,
                             0.00001,
                             0.0000001,
                             0.0001,
                             999999.0,
                             999999.5,
                             1e6,
                             -999999.0,
                             -0.0,
                             0.0,
                             std::numeric_limits<double>::quiet_NaN(),
                             -std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::max(),
                             2147483648.0,
                             -123.456e-300,
                             255.0,
                             1.0 / 3.0};
    const int n = sizeof(values) / sizeof(values[0]);
    auto points = MakeMatrix(1, 5, {1, 2, 3, 4, 5});
    auto descriptors = MakeMatrix(1, n, std::vector<double>(values, values + n));
    IOBuffer buffer(4096);
    ASSERT_TRUE(WriteYORN1ToBuffer(&buffer, points.get(), descriptors.get(), "CIRCLE"));
    // Every value, NaN, infinities, signed zero and denormals included, must read exactly as a
    // default stream prints it.
    std::string expected = "YORN1\n" + std::to_string(n) + "\n1\n<CIRCLE 1 2 3 4 5>;";
    for (double v : values)
        expected += " " + StreamText(v);
    expected += ";\n";
    EXPECT_EQ(LumivexTest::BytesWritten(buffer), expected);
    // A few spelled out, so that the comparison above is not blind.
    EXPECT_NE(expected.find(" 1.23457e+06 1e-05 1e-07 0.0001 999999 1e+06 1e+06 -999999 -0 0 "),
              std::string::npos);
}

TEST(WriteYORN1ToBuffer, DescriptorRowsOtherThanPointsAreLoggedAndPadded)
{
    auto points = MakeMatrix(3, 5, {1, 1, 1, 0, 0, 2, 2, 1, 0, 0, 3, 3, 1, 0, 0});
    auto two = MakeMatrix(2, 2, {0.5, 1.5, 2.5, 3.5});
    LumivexTest::LogCapture log;
    IOBuffer buffer(4096);
    ASSERT_TRUE(WriteYORN1ToBuffer(&buffer, points.get(), two.get(), "CIRCLE"));
    // Two descriptor rows for three points: the third line gets zeros of the descriptor width, and
    // one error is logged.
    EXPECT_EQ(LumivexTest::BytesWritten(buffer), "YORN1\n2\n3\n"
                               "<CIRCLE 1 1 1 0 0>; 0.5 1.5;\n"
                               "<CIRCLE 2 2 1 0 0>; 2.5 3.5;\n"
                               "<CIRCLE 3 3 1 0 0>; 0 0;\n");
    EXPECT_TRUE(log.Has("ERROR", kWriteYorn, "Dimension mismatch in points/descriptors: 3 2"));

    auto four = MakeMatrix(4, 1, {9, 8, 7, 6});
    IOBuffer more(4096);
    ASSERT_TRUE(WriteYORN1ToBuffer(&more, points.get(), four.get(), "CIRCLE"));
    // Four rows for three points: the fourth row (6) is left out, the three point lines are still
    // written, and an error is logged.
    EXPECT_EQ(LumivexTest::BytesWritten(more), "YORN1\n1\n3\n"
                             "<CIRCLE 1 1 1 0 0>; 9;\n"
                             "<CIRCLE 2 2 1 0 0>; 8;\n"
                             "<CIRCLE 3 3 1 0 0>; 7;\n");
    EXPECT_TRUE(log.Has("ERROR", kWriteYorn, "Dimension mismatch in points/descriptors: 3 4"));
}

TEST(WriteYORN1ToBuffer, ShortWriteIsAFailure)
{
    auto points = MakeMatrix(2, 5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // The full output is 10 header bytes plus two 21-byte lines, 52 in all, so each of these
    // buffers ends the write early, with a single logged error.
    for (long long size : {0LL, 5LL, 12LL, 30LL}) {
        LumivexTest::LogCapture log;
        IOBuffer small(size);
        EXPECT_FALSE(WriteYORN1ToBuffer(&small, points.get(), nullptr, "CIRCLE")) << size;
        EXPECT_EQ(log.Count("ERROR"), 1u) << size;
    }
    LumivexTest::LogCapture log;
    // A null buffer and a null point matrix each fail with one logged error.
    EXPECT_FALSE(WriteYORN1ToBuffer(nullptr, points.get(), nullptr, "CIRCLE"));
    IOBuffer buffer(100);
    EXPECT_FALSE(WriteYORN1ToBuffer(&buffer, nullptr, nullptr, "CIRCLE"));
    EXPECT_EQ(log.Count("ERROR"), 2u);
}

struct Header
{
    // Bytes 0 to 7 hold the format magic and bytes 8 to 15 the space-padded region type.
    std::string magic;
    std::string type;
    // Values per point, descriptor length, point count and bytes per value, read in native byte
    // order from offsets 16, 20, 24 and 28.
    std::uint32_t e, d, n, bytesPerValue;
};

Header ParseHeader(const std::string& bytes)
{
    Header h;
    h.magic = bytes.substr(0, 8);
    h.type = bytes.substr(8, 8);
    std::memcpy(&h.e, bytes.data() + 16, 4);
    std::memcpy(&h.d, bytes.data() + 20, 4);
    std::memcpy(&h.n, bytes.data() + 24, 4);
    std::memcpy(&h.bytesPerValue, bytes.data() + 28, 4);
    return h;
}

double ValueAt(const std::string& bytes, std::size_t index)
{
    double v;
    // Values start right after the 32-byte header, eight bytes each.
    std::memcpy(&v, bytes.data() + 32 + 8 * index, 8);
    return v;
}

TEST(WriteBINDESC1ToBuffer, LaysOutHeaderPointsAndDescriptors)
{
    std::vector<double> pointValues, descriptorValues;
    for (int i = 0; i < 3 * 5; ++i)
        pointValues.push_back(i + 0.5);
    for (int i = 0; i < 3 * 128; ++i)
        descriptorValues.push_back(-i);
    auto points = MakeMatrix(3, 5, pointValues);
    auto descriptors = MakeMatrix(3, 128, descriptorValues);
    IOBuffer buffer(8192);
    LumivexTest::LogCapture log;
    ASSERT_TRUE(WriteBINDESC1ToBuffer(&buffer, points.get(), descriptors.get(), "CIRCLE  "));
    const std::string bytes = LumivexTest::BytesWritten(buffer);
    // 32 + 8 * 3 * (5 + 128) = 3224 bytes.
    ASSERT_EQ(bytes.size(), 3224u);
    const Header h = ParseHeader(bytes);
    EXPECT_EQ(h.magic, "BINDESC1");
    EXPECT_EQ(h.type, "CIRCLE  ");
    EXPECT_EQ(h.e, 5u);
    EXPECT_EQ(h.d, 128u);
    EXPECT_EQ(h.n, 3u);
    EXPECT_EQ(h.bytesPerValue, 8u);
    for (std::size_t i = 0; i < 15; ++i)
        EXPECT_EQ(ValueAt(bytes, i), pointValues[i]);
    // All point rows come first, then all descriptor rows, so the first descriptor value sits at
    // index 15 (3 points times 5), not after the first point.
    for (std::size_t i = 0; i < 384; ++i)
        EXPECT_EQ(ValueAt(bytes, 15 + i), descriptorValues[i]);
    EXPECT_TRUE(log.Has("DEBUG", kWriteBin, "Writing header..."));
    EXPECT_TRUE(log.Has("DEBUG", kWriteBin, "Wrote full header"));
    EXPECT_EQ(log.Count("ERROR"), 0u);
}

TEST(WriteBINDESC1ToBuffer, EmptyPointsWriteHeaderOnly)
{
    auto points = MakeMatrix(0, 5, {});
    auto descriptors = MakeMatrix(0, 128, {});
    IOBuffer buffer(100);
    ASSERT_TRUE(WriteBINDESC1ToBuffer(&buffer, points.get(), descriptors.get(), "CIRCLE  "));
    const std::string bytes = LumivexTest::BytesWritten(buffer);
    ASSERT_EQ(bytes.size(), 32u);
    const Header h = ParseHeader(bytes);
    EXPECT_EQ(h.e, 5u);
    EXPECT_EQ(h.d, 0u);
    EXPECT_EQ(h.n, 0u);
    EXPECT_EQ(h.bytesPerValue, 8u);
}

TEST(WriteBINDESC1ToBuffer, WrongTypeLengthAndShortDescriptorsStayWellFormed)
{
    auto points = MakeMatrix(2, 5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    auto one = MakeMatrix(1, 2, {0.25, 0.75});
    LumivexTest::LogCapture log;
    IOBuffer buffer(1000);
    // A six-character type is logged as an error and written as "UNKNOWN "; the write still
    // succeeds.
    ASSERT_TRUE(WriteBINDESC1ToBuffer(&buffer, points.get(), one.get(), "CIRCLE"));
    const std::string bytes = LumivexTest::BytesWritten(buffer);
    ASSERT_EQ(bytes.size(), 32u + 8 * 2 * (5 + 2));
    EXPECT_EQ(ParseHeader(bytes).type, "UNKNOWN ");
    EXPECT_EQ(ParseHeader(bytes).d, 2u);
    // Descriptors follow the 10 point values; the second point's missing row is written as two
    // zeros, keeping the file 32 + 8 * 2 * 7 = 144 bytes.
    EXPECT_EQ(ValueAt(bytes, 10), 0.25);
    EXPECT_EQ(ValueAt(bytes, 11), 0.75);
    EXPECT_EQ(ValueAt(bytes, 12), 0.0);
    EXPECT_EQ(ValueAt(bytes, 13), 0.0);
    EXPECT_TRUE(log.Has("ERROR", kWriteBin,
                        "Coding error: your datatype specification should be 8 bytes long"));
    EXPECT_TRUE(log.Has("ERROR", kWriteBin, "Dimension mismatch in points/descriptors: 2 1"));

    // Each of these buffers is smaller than the 144 bytes needed, so the write fails, whether it
    // ends inside the header or after it.
    for (long long size : {10LL, 32LL, 100LL}) {
        IOBuffer small(size);
        EXPECT_FALSE(WriteBINDESC1ToBuffer(&small, points.get(), one.get(), "CIRCLE  ")) << size;
    }
}

} // namespace
