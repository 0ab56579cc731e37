/*
 * Tests ReadBINDESC1FromBuffer, which reads point and descriptor matrices from a buffer in one of
 * two formats: the text format YORN1 or the binary BINDESC1, with any other opening reported as an
 * unknown format. Each test puts bytes into a memory buffer (or writes a file with
 * WriteYORN1ToBuffer) and hands the reader two matrix pointers. These are preset either to
 * sentinel matrices or to null. The test then checks the returned region type, which matrices were
 * replaced and with what, the buffer position, and the ERROR and DEBUG lines captured under one
 * log category. One table covers whole files of both formats, and separate tests cover damaged
 * YORN1 lines, count parsing, bytes after the declared data, other region types that throw, lines
 * of megabytes, and logging.
 */
#include "features/PointDescriptorReader.h"

#include "features/PointDescriptorWriter.h"
#include "foundation/IOBufferFile.h"

#include "support/BufferSupport.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using Oskavi::Core::Array::Array2dScalarReal64;
using Oskavi::Core::Feature::ReadBINDESC1FromBuffer;
using Oskavi::Util::IOBuffer;

// Every ERROR and DEBUG line the reader writes carries this category. Expected messages are built
// as this string, then ": ", then the message text.
const char* kCategory = "Core.Feature.PointDescriptorIO.ReadBINDESC1FromBuffer";
// Expected values for the words inf, INFINITY and for numbers beyond the range of a double, such
// as 1e400.
const double kInf = std::numeric_limits<double>::infinity();
// Expected value for any NaN spelling. ExpectMatrix compares it with isnan, because NaN never
// equals itself.
const double kNan = std::numeric_limits<double>::quiet_NaN();


// A BINDESC1 file: header fields as given, then the values as doubles.
std::string Bin(const std::string& type, std::uint32_t e, std::uint32_t d, std::uint32_t n,
                std::uint32_t bytesPerValue, const std::vector<double>& values)
{
    // The header is the 8 magic bytes, a type field, and four 32-bit fields, so an 8-byte type
    // makes it 32 bytes. The type is appended as given, so a type of another length would shift
    // every field after it. Example: twoPoints is 32 + 14 x 8 = 144 bytes, which is the byte 144
    // named in the damaged-file messages.
    std::string bytes = "BINDESC1" + type;
    const std::uint32_t fields[4] = {e, d, n, bytesPerValue};
    // The four counts are copied from memory, so they are in the host's byte order.
    bytes.append(reinterpret_cast<const char*>(fields), sizeof(fields));
    // The values are always written as 8-byte doubles, whatever bytesPerValue says. The "floats"
    // case therefore differs only in its header field of 4, which is enough for the reader to
    // refuse it.
    bytes.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(double));
    return bytes;
}

// What one of the two output matrices should look like after a call.
struct Expected
{
    // When made is true, the matrix must be new, with these dimensions and values.
    bool made;              // false: the reference is left as it was
    int rows, columns;
    // Row after row, rows x columns values, compared in the order of Data().
    std::vector<double> values;
};

// The expectation for a part that is not asked for, or for a refused file: the pointer still
// equals its sentinel.
const Expected kUntouched = {false, 0, 0, {}};

// One row of the FileCases table: the input bytes, which parts are asked for, and what each output
// should be.
struct Case
{
    const char* name;
    // The whole content of the memory buffer, which may hold zero bytes, so it is a std::string
    // and not a C string.
    std::string bytes;
    // The two flags passed on to the reader, saying whether it should build the point matrix and
    // the descriptor matrix.
    bool wantPoints, wantDescriptors;
    // The expected return value: the region type for a readable file, "" for a file refused after
    // its format was recognised, and "ERROR" for an unknown format.
    std::string result;
    Expected points, descriptors;
    const char* error; // the one ERROR message, or null for none
};

// Checks one output pointer against its Expected. A part expected untouched must still be the
// sentinel. A part expected made must be a new, non-null matrix with the given height (points) and
// width (values per point), no border, and the listed values.
void ExpectMatrix(const Expected& expected, Array2dScalarReal64* actual,
                  Array2dScalarReal64* sentinel, const char* name, const char* part)
{
    // Names the case and the part in any failure, because one loop runs every row of the table.
    SCOPED_TRACE(std::string(name) + ": " + part);
    if (!expected.made) {
        EXPECT_EQ(actual, sentinel);
        return;
    }
    // These are ASSERTs so that a sentinel or null pointer is never read as the new matrix below.
    ASSERT_NE(actual, sentinel);
    ASSERT_NE(actual, nullptr);
    EXPECT_EQ(actual->Height(), expected.rows);
    EXPECT_EQ(actual->Width(), expected.columns);
    EXPECT_EQ(actual->BorderWidth(), 0);
    // Catches a table row whose value list does not fit its own dimensions, before the element
    // loop would read past one of the two.
    ASSERT_EQ(static_cast<std::size_t>(expected.rows * expected.columns), expected.values.size());
    for (std::size_t i = 0; i < expected.values.size(); ++i) {
        // A NaN expected value only demands a NaN read, whatever its sign or payload, since NaN
        // compares unequal to everything.
        if (std::isnan(expected.values[i])) {
            EXPECT_TRUE(std::isnan(actual->Data()[i])) << i;
        } else {
            EXPECT_EQ(actual->Data()[i], expected.values[i]) << i;
        }
    }
}

// Runs table-driven cases of both formats through one call each. Cases that should be refused are
// expected to return "", leave both sentinels in place, and log exactly one ERROR.
TEST(ReadBINDESC1FromBuffer, FileCases)
{
    // Two points of 5 values, each with 2 descriptor values, in 8-byte doubles: 32 + 2 x 7 x 8 =
    // 144 bytes. The truncated cases cut this: 27 bytes is a short header, dropping 1 byte leaves
    // 111 after the header, and dropping 8 leaves 104.
    const std::string twoPoints = Bin("CIRCLE  ", 5, 2, 2, 8,
                                      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0.5, 1.5, 2.5, 3.5});
    // YORN1 is a text header (format word, descriptor length, point count) followed by one line
    // per point, "<REGION x y scale orientation cornerness>; descriptor values;". BINDESC1 cases
    // follow the YORN1 ones, then the unknown formats.
    const std::vector<Case> cases = {
        {"yorn1", "YORN1\n3\n2\n<CIRCLE 12.5 40 2.4 0 0.00031>; 0.1 0 0.25;\n"
                  "<CIRCLE 1 2 3 4 5>; 7 8 9;\n",
         true, true, "CIRCLE", {true, 2, 5, {12.5, 40, 2.4, 0, 0.00031, 1, 2, 3, 4, 5}},
         {true, 2, 3, {0.1, 0, 0.25, 7, 8, 9}}, nullptr},
        {"yorn1 without points", "YORN1\n0\n0\n", true, true, "CIRCLE", {true, 0, 5, {}},
         {true, 0, 0, {}}, nullptr},
        {"yorn1 carriage returns and blanks",
         "YORN1\r\n2\r\n1\r\n   <CIRCLE  1e-07   1.23457e+06 3 4 5>;  6   7 ;\r\n", true, true,
         "CIRCLE", {true, 1, 5, {1e-07, 1.23457e+06, 3, 4, 5}}, {true, 1, 2, {6, 7}}, nullptr},
        // A line's region part begins after its leading blanks and one ";",
        // where the value reader begins it.
        {"yorn1 lines opening with a semicolon",
         "YORN1\n3\n2\n;<CIRCLE 12.5 40 2.4 0 0.00031>; 0.1 0 0.25;\n"
         "  ;<CIRCLE 1 2 3 4 5>; 7 8 9;\n",
         true, true, "CIRCLE", {true, 2, 5, {12.5, 40, 2.4, 0, 0.00031, 1, 2, 3, 4, 5}},
         {true, 2, 3, {0.1, 0, 0.25, 7, 8, 9}}, nullptr},
        {"yorn1 lines opening with a semicolon, descriptors only",
         "YORN1\n3\n2\n;<CIRCLE 12.5 40 2.4 0 0.00031>; 0.1 0 0.25;\n"
         "  ;<CIRCLE 1 2 3 4 5>; 7 8 9;\n",
         false, true, "CIRCLE", kUntouched, {true, 2, 3, {0.1, 0, 0.25, 7, 8, 9}}, nullptr},
        // The words the writer gives non-finite values read back as those
        // values, in any case; numbers beyond the range of a double are
        // infinite.
        {"yorn1 non-finite values",
         "YORN1\n3\n1\n<CIRCLE nan inf -INF 0 1e400>; -1e999 NaN 1e-400;\n", true, true,
         "CIRCLE", {true, 1, 5, {kNan, kInf, -kInf, 0, kInf}}, {true, 1, 3, {-kInf, kNan, 0}},
         nullptr},
        // Every form in which a writer prints a number: signs, points without
        // digits on one side, exponents, and the words of non-finite values
        // as C libraries print them.
        {"yorn1 numbers as writers print them",
         "YORN1\n6\n1\n<CIRCLE +5 .5 5. 1E5 -2.5e-3>; -nan INFINITY -Inf nan(ind) -nan(IND) 7;\n",
         true, true, "CIRCLE", {true, 1, 5, {5, 0.5, 5, 100000, -0.0025}},
         {true, 1, 6, {kNan, kInf, -kInf, kNan, kNan, 7}}, nullptr},
        // Values after the fifth of a point are read over, as ever; a file
        // written from a matrix with more columns still reads.
        {"yorn1 more than five point values",
         "YORN1\n1\n1\n<CIRCLE 1 2 3 4 5 6 7>; 8;\n", true, true, "CIRCLE",
         {true, 1, 5, {1, 2, 3, 4, 5}}, {true, 1, 1, {8}}, nullptr},
        {"yorn1 point part without its closing bracket",
         "YORN1\n1\n1\n<CIRCLE 1 2 3 4 5; 8;\n", true, true, "CIRCLE",
         {true, 1, 5, {1, 2, 3, 4, 5}}, {true, 1, 1, {8}}, nullptr},
        {"yorn1 descriptor part without its closing semicolon",
         "YORN1\n2\n2\n<CIRCLE 1 2 3 4 5>; 8 9\n<CIRCLE 1 2 3 4 5>; 6 7;\n", false, true,
         "CIRCLE", kUntouched, {true, 2, 2, {8, 9, 6, 7}}, nullptr},
        {"yorn1 last line without line feed", "YORN1\n1\n1\n<CIRCLE 1 2 3 4 5>; 6;", true, true,
         "CIRCLE", {true, 1, 5, {1, 2, 3, 4, 5}}, {true, 1, 1, {6}}, nullptr},
        {"yorn1 other regions when descriptors only", "YORN1\n1\n1\n<ELLIPSE 1 2 3 4 5>; 6;\n",
         false, true, "CIRCLE", kUntouched, {true, 1, 1, {6}}, nullptr},
        {"yorn1 first line with more", "YORN1x\n0\n0\n", true, true, "", kUntouched, kUntouched,
         "Unsupported region format: YORN1x"},
        // A refused text is shown with its control bytes as "?", so that it
        // cannot clear or rewrite the terminal, and in part.
        {"yorn1 first line with control bytes",
         "YORN1\x1b[2J\r" + std::string(100, 'x') + "\n0\n0\n", true, true, "", kUntouched,
         kUntouched,
         "Unsupported region format: YORN1?[2J?xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx..."},
        {"yorn1 counts missing", "YORN1\n", true, true, "", kUntouched, kUntouched,
         "Truncated YORN1 file: the descriptor and point counts of a memory buffer are missing"},
        {"yorn1 negative count", "YORN1\n2\n-1\n", true, true, "", kUntouched, kUntouched,
         "Negative count in YORN1 file: dimensionCount = 2; pointCount = -1 (lines 2 and 3 of a "
         "memory buffer)"},
        {"yorn1 more points than lines could hold", "YORN1\n0\n1000\n<CIRCLE 1 2 3 4 5>;;\n",
         true, true, "", kUntouched, kUntouched,
         "Truncated YORN1 file: 1000 points of 0 values cannot fit in the 21 bytes that follow "
         "the header of a memory buffer"},
        {"yorn1 hostile dimension", "YORN1\n1000000000\n2\n<CIRCLE 1 2 3 4 5>; 1;\n", false, true,
         "", kUntouched, kUntouched,
         "Truncated YORN1 file: 2 points of 1000000000 values cannot fit in the 23 bytes that "
         "follow the header of a memory buffer"},
        {"yorn1 missing point lines", "YORN1\n1\n3\n<CIRCLE 1 2 3 4 5>; 6;\n<CIRCLE 1 2 3 4 5>; 6;\n",
         true, true, "", kUntouched, kUntouched, "Truncated YORN1 file: 2 of 3 point lines in a memory buffer"},
        {"yorn1 cut inside the last line", "YORN1\n2\n1\n<CIRCLE 1 2 3 4 5>; 0.25 0.", true, true,
         "", kUntouched, kUntouched,
         "Truncated YORN1 file: line 4 of a memory buffer, the last point line, is cut short"},
        // Cut before the region word is whole, it is a cut file all the
        // same, not one of another region type.
        {"yorn1 cut inside the region word of the last line", "YORN1\n2\n1\n<CIRC", true, true,
         "", kUntouched, kUntouched,
         "Truncated YORN1 file: line 4 of a memory buffer, the last point line, is cut short"},
        {"yorn1 cut inside the region word, descriptors only", "YORN1\n2\n1\n<CIRC", false, true,
         "", kUntouched, kUntouched,
         "Truncated YORN1 file: line 4 of a memory buffer, the last point line, is cut short"},
        {"bindesc1", twoPoints, true, true, "CIRCLE  ",
         {true, 2, 5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, {true, 2, 2, {0.5, 1.5, 2.5, 3.5}},
         nullptr},
        {"bindesc1 descriptors only", twoPoints, false, true, "CIRCLE  ", kUntouched,
         {true, 2, 2, {0.5, 1.5, 2.5, 3.5}}, nullptr},
        {"bindesc1 points only", twoPoints, true, false, "CIRCLE  ",
         {true, 2, 5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, kUntouched, nullptr},
        {"bindesc1 header only", twoPoints, false, false, "CIRCLE  ", kUntouched, kUntouched,
         nullptr},
        {"bindesc1 without descriptors", Bin("CIRCLE  ", 5, 0, 1, 8, {1, 2, 3, 4, 5}), true, true,
         "CIRCLE  ", {true, 1, 5, {1, 2, 3, 4, 5}}, {true, 1, 0, {}}, nullptr},
        {"bindesc1 six values per point", Bin("UNKNOWN ", 6, 0, 1, 8, {1, 2, 3, 4, 5, 6}), true,
         false, "UNKNOWN ", {true, 1, 6, {1, 2, 3, 4, 5, 6}}, kUntouched, nullptr},
        {"bindesc1 type ended by zero bytes", Bin(std::string("CIR\0\0\0\0\0", 8), 5, 0, 0, 8, {}),
         true, true, std::string("CIR\0\0\0\0\0", 8), {true, 0, 5, {}}, {true, 0, 0, {}}, nullptr},
        {"bindesc1 type with a zero byte inside", Bin(std::string("CI\0CLE \x01", 8), 5, 0, 0, 8, {}),
         true, true, std::string("CI\0CLE \x01", 8), {true, 0, 5, {}}, {true, 0, 0, {}}, nullptr},
        {"bindesc1 type of zero bytes", Bin(std::string(8, '\0'), 5, 0, 0, 8, {}), true, true,
         std::string(8, '\0'), {true, 0, 5, {}}, {true, 0, 0, {}}, nullptr},
        {"bindesc1 three values per point, descriptors only", Bin("CIRCLE  ", 3, 1, 1, 8, {1, 2, 3, 4}),
         false, true, "CIRCLE  ", kUntouched, {true, 1, 1, {4}}, nullptr},
        {"bindesc1 three values per point", Bin("CIRCLE  ", 3, 1, 1, 8, {1, 2, 3, 4}), true, true,
         "", kUntouched, kUntouched,
         "BINDESC1 file a memory buffer holds 3 values per point, fewer than the 5 of x, y, "
         "scale, orientation and cornerness"},
        {"bindesc1 floats", Bin("CIRCLE  ", 5, 0, 1, 4, {1, 2, 3}), true, true, "", kUntouched,
         kUntouched,
         "Can only read BINDESC1 with 8 bytes per element (double), not the 4 of a memory "
         "buffer"},
        {"bindesc1 truncated header", twoPoints.substr(0, 27), true, true, "", kUntouched,
         kUntouched, "Truncated BINDESC1 header: 27 of 32 bytes in a memory buffer"},
        {"bindesc1 truncated values", twoPoints.substr(0, twoPoints.size() - 1), true, true, "",
         kUntouched, kUntouched,
         "Truncated BINDESC1 file: the header promises 2 points of 5 values and 2 descriptor "
         "values, but only 111 bytes follow it in a memory buffer"},
        {"bindesc1 truncated descriptors when asked for them only",
         twoPoints.substr(0, twoPoints.size() - 8), false, true, "", kUntouched, kUntouched,
         "Truncated BINDESC1 file: the header promises 2 points of 5 values and 2 descriptor "
         "values, but only 104 bytes follow it in a memory buffer"},
        // The file is held to its declared size whichever parts are asked
        // for.
        {"bindesc1 truncated descriptors when asked for points only",
         twoPoints.substr(0, twoPoints.size() - 8), true, false, "", kUntouched, kUntouched,
         "Truncated BINDESC1 file: the header promises 2 points of 5 values and 2 descriptor "
         "values, but only 104 bytes follow it in a memory buffer"},
        {"bindesc1 bytes after the descriptors", twoPoints + "junk", true, true, "", kUntouched,
         kUntouched,
         "Damaged BINDESC1 file: the header promises 2 points of 5 values and 2 descriptor "
         "values, but 4 bytes more follow them from byte 144 of a memory buffer"},
        {"bindesc1 bytes after the descriptors when asked for them only", twoPoints + "junk",
         false, true, "", kUntouched, kUntouched,
         "Damaged BINDESC1 file: the header promises 2 points of 5 values and 2 descriptor "
         "values, but 4 bytes more follow them from byte 144 of a memory buffer"},
        {"bindesc1 bytes after the descriptors when asked for points only", twoPoints + "junk",
         true, false, "", kUntouched, kUntouched,
         "Damaged BINDESC1 file: the header promises 2 points of 5 values and 2 descriptor "
         "values, but 4 bytes more follow them from byte 144 of a memory buffer"},
        {"bindesc1 one byte after the descriptors, header only", twoPoints + std::string(1, '\0'),
         false, false, "", kUntouched, kUntouched,
         "Damaged BINDESC1 file: the header promises 2 points of 5 values and 2 descriptor "
         "values, but 1 bytes more follow them from byte 144 of a memory buffer"},
        // Two points under a header that counts one: 32 + 8 x 1 x (5 + 2)
        // bytes declared.
        {"bindesc1 a point more than its count",
         Bin("CIRCLE  ", 5, 2, 1, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0.5, 1.5, 2.5, 3.5}), true,
         true, "", kUntouched, kUntouched,
         "Damaged BINDESC1 file: the header promises 1 points of 5 values and 2 descriptor "
         "values, but 56 bytes more follow them from byte 88 of a memory buffer"},
        {"bindesc1 without points, bytes after the header", Bin("CIRCLE  ", 5, 0, 0, 8, {0}),
         true, true, "", kUntouched, kUntouched,
         "Damaged BINDESC1 file: the header promises 0 points of 5 values and 0 descriptor "
         "values, but 8 bytes more follow them from byte 32 of a memory buffer"},
        {"bindesc1 hostile point count", Bin("CIRCLE  ", 5, 128, 0x7FFFFFFF, 8, {1, 2, 3, 4, 5}),
         true, true, "", kUntouched, kUntouched,
         "Truncated BINDESC1 file: the header promises 2147483647 points of 5 values and 128 "
         "descriptor values, but only 40 bytes follow it in a memory buffer"},
        {"bindesc1 hostile product", Bin("CIRCLE  ", 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 8, {}),
         false, true, "", kUntouched, kUntouched,
         "Truncated BINDESC1 file: the header promises 2147483647 points of 2147483647 values "
         "and 2147483647 descriptor values, but only 0 bytes follow it in a memory buffer"},
        {"bindesc1 count beyond int", Bin("CIRCLE  ", 5, 0, 0xFFFFFFFF, 8, {}), true, true, "",
         kUntouched, kUntouched,
         "BINDESC1 header counts out of range: 4294967295 points of 5 values and 0 descriptor "
         "values in a memory buffer"},
        {"unknown format", "HELLO, WORLD", true, true, "ERROR", kUntouched, kUntouched,
         "Unknown format to read point descriptors from: HELLO, W"},
        {"empty", "", true, true, "ERROR", kUntouched, kUntouched,
         "Unknown format to read point descriptors from: "},
        {"unknown format with control bytes", "\x1b[31mRED and more", true, true, "ERROR",
         kUntouched, kUntouched, "Unknown format to read point descriptors from: ?[31mRED"},
        {"unknown format with other bytes", "\xc3\xa9t\x7f\x01", true, true, "ERROR", kUntouched,
         kUntouched, "Unknown format to read point descriptors from: ??t??"},
    };
    // Each case gets a fresh buffer, fresh sentinels and a fresh log, so no state carries over
    // from one row to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Wraps the case bytes in an IOBuffer that reads from memory. This is why messages say "a
        // memory buffer" where a file name would stand.
        auto buffer = LumivexTest::MemoryBufferWith(c.bytes);
        // The reader takes the pointers by reference. Presetting them to these 1 x 1 sentinels
        // lets a test tell "left as it was" from "replaced", including replaced by null.
        std::unique_ptr<Array2dScalarReal64> pointSentinel(new Array2dScalarReal64(1, 1, 0, 0));
        std::unique_ptr<Array2dScalarReal64> descriptorSentinel(new Array2dScalarReal64(1, 1, 0, 0));
        Array2dScalarReal64* points = pointSentinel.get();
        Array2dScalarReal64* descriptors = descriptorSentinel.get();
        // Collects what the reader logs during this iteration, so that ERROR lines can be counted
        // and compared.
        LumivexTest::LogCapture log;
        // The result is checked before the matrices, so a wrong region type is reported even when
        // the matrix checks would stop the case.
        const std::string result =
            ReadBINDESC1FromBuffer(points, descriptors, buffer.get(), c.wantPoints, c.wantDescriptors);
        EXPECT_EQ(result, c.result);
        // Only a pointer the reader replaced is owned here. The sentinel already has its own
        // unique_ptr, and wrapping it again would delete it twice.
        std::unique_ptr<Array2dScalarReal64> madePoints(points == pointSentinel.get() ? nullptr : points);
        std::unique_ptr<Array2dScalarReal64> madeDescriptors(
            descriptors == descriptorSentinel.get() ? nullptr : descriptors);
        // Both parts are checked for every case, so a part that was not asked for is checked to be
        // left alone too.
        ExpectMatrix(c.points, points, pointSentinel.get(), c.name, "points");
        ExpectMatrix(c.descriptors, descriptors, descriptorSentinel.get(), c.name, "descriptors");
        // An error case must log exactly one ERROR line, the category followed by the message, and
        // no other.
        if (c.error) {
            EXPECT_EQ(log.Of("ERROR"), std::vector<std::string>{std::string(kCategory) + ": " + c.error});
        } else {
            EXPECT_EQ(log.Count("ERROR"), 0u);
        }
    }
}

// A point line with values missing, too many descriptor values, or a value
// that is not a number makes the file one that cannot be read, as a file cut
// short is: no matrix is handed out, whichever parts are asked for, and the
// one ERROR names the line.
TEST(ReadBINDESC1FromBuffer, DamagedYorn1LinesRefuseTheFile)
{
    const std::string header = "YORN1\n4\n3\n";
    // A well-formed point line: five point values and exactly the 4 descriptor values of the
    // header.
    const std::string good = "<CIRCLE 10 20 2.5 0 0.001>; 1 2 3 4;\n";
    // The damaged line is the second of three point lines, line 5 of the
    // buffer.
    const struct
    {
        // Shown in the trace together with the parts that were asked for.
        const char* name;
        // The damaged point line, without its line feed, which the buffer adds.
        std::string line;
        const char* error;
    } cases[] = {
        {"short point part", "<CIRCLE 30 40>; 5 6 7 8;",
         "2 point values, fewer than the 5 of x, y, scale, orientation and cornerness"},
        {"short point and descriptor parts", "<CIRCLE 30 40>; 5 6;",
         "2 point values, fewer than the 5 of x, y, scale, orientation and cornerness"},
        {"no point values", "<CIRCLE >; 5 6 7 8;",
         "0 point values, fewer than the 5 of x, y, scale, orientation and cornerness"},
        {"short descriptor part", "<CIRCLE 1 2 3 4 5>; 5 6;",
         "2 descriptor values, not the 4 of the header"},
        {"no descriptor part", "<CIRCLE 1 2 3 4 5>;;",
         "0 descriptor values, not the 4 of the header"},
        {"long descriptor part", "<CIRCLE 1 2 3 4 5>; 5 6 7 8 9;",
         "5 descriptor values, not the 4 of the header"},
        {"word in the descriptor part", "<CIRCLE 1 2 3 4 5>; 5 abc 7 8;",
         "\"abc\" is not a number"},
        {"number with letters after it", "<CIRCLE 1 2 3 4 5>; 5 6 7 8x;",
         "\"8x\" is not a number"},
        {"hexadecimal", "<CIRCLE 1 2 3 4 5>; 5 0x10 7 8;", "\"0x10\" is not a number"},
        {"exponent without digits", "<CIRCLE 1 2 3 4 5>; 5 6 1e 8;",
         "\"1e\" is not a number"},
        {"point without digits", "<CIRCLE 1 2 3 4 5>; 5 6 . 8;", "\".\" is not a number"},
        {"sign alone", "<CIRCLE 1 2 3 4 5>; 5 6 - 8;", "\"-\" is not a number"},
        {"word beginning as a non-finite one", "<CIRCLE 1 2 3 4 5>; 5 6 info 8;",
         "\"info\" is not a number"},
        {"tab between values", "<CIRCLE 1 2 3 4 5>; 5\t6 7 8;",
         "\"5?6\" is not a number"},
        {"word in the point part", "<CIRCLE 1 2 3 O 5>; 5 6 7 8;", "\"O\" is not a number"},
        {"text after the point values", "<CIRCLE 1 2 3 4 5>x; 5 6 7 8;",
         "\"x\" after the point values"},
        {"text after the descriptor values", "<CIRCLE 1 2 3 4 5>; 5 6 7 8; 9",
         "\"9\" after the descriptor values"},
        {"long garbage shown in part",
         "<CIRCLE 1 2 3 4 5>; " + std::string(100, 'z') + " 6 7 8;",
         "\"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz...\" is not a number"},
        // A line that ends before a blank follows its first word names no
        // region type: it is damaged, whichever parts are asked for.
        {"blank line", "",
         "0 point values, fewer than the 5 of x, y, scale, orientation and cornerness"},
        {"line of blanks", "   ",
         "0 point values, fewer than the 5 of x, y, scale, orientation and cornerness"},
        {"cut inside the region word", "<CIRC",
         "0 point values, fewer than the 5 of x, y, scale, orientation and cornerness"},
        {"region word alone", "  <CIRCLE",
         "0 point values, fewer than the 5 of x, y, scale, orientation and cornerness"},
    };
    // Every combination that asks for at least one part. Damage is refused even when only the
    // points or only the descriptors would be built.
    const struct
    {
        bool wantPoints, wantDescriptors;
    } asked[] = {{true, true}, {false, true}, {true, false}};
    for (const auto& c : cases) {
        for (const auto& a : asked) {
            SCOPED_TRACE(std::string(c.name) + (a.wantPoints ? ", points" : "") +
                         (a.wantDescriptors ? ", descriptors" : ""));
            // The damaged line sits between two good ones, so the reader must find it in the
            // middle of the file and not only at the end.
            auto buffer = LumivexTest::MemoryBufferWith(header + good + c.line + "\n" + good);
            std::unique_ptr<Array2dScalarReal64> pointSentinel(new Array2dScalarReal64(1, 1, 0, 0));
            std::unique_ptr<Array2dScalarReal64> descriptorSentinel(
                new Array2dScalarReal64(1, 1, 0, 0));
            Array2dScalarReal64* points = pointSentinel.get();
            Array2dScalarReal64* descriptors = descriptorSentinel.get();
            LumivexTest::LogCapture log;
            // A thrown const char* is caught and recorded so that a throw fails the EXPECT below.
            // Damage must be reported through the return value and the log, unlike another region
            // type, which throws.
            const char* thrown = nullptr;
            std::string result = "(thrown)";
            try {
                result = ReadBINDESC1FromBuffer(points, descriptors, buffer.get(), a.wantPoints,
                                                a.wantDescriptors);
            } catch (const char* text) {
                thrown = text;
            }
            EXPECT_EQ(thrown, nullptr);
            EXPECT_EQ(result, "");
            // Neither pointer may change, even when the good line before the damage was already
            // read into a matrix.
            EXPECT_EQ(points, pointSentinel.get());
            EXPECT_EQ(descriptors, descriptorSentinel.get());
            EXPECT_EQ(log.Of("ERROR"),
                      std::vector<std::string>{std::string(kCategory) +
                                               ": Damaged YORN1 file: line 5 of a memory "
                                               "buffer: " +
                                               c.error});
        }
    }
}

// The descriptor length and the point count are each one whole number on
// their line, and nothing but white space follows the N-th point line: a
// count read from the digits its line begins with, or point lines beyond the
// count, would pass a damaged file, or one whose header is wrong, for good.
TEST(ReadBINDESC1FromBuffer, Yorn1CountsAreWholeNumbersAndNoPointLineFollowsTheLast)
{
    // A line whose five point values and single descriptor value match a header of descriptor
    // length 1.
    const std::string point = "<CIRCLE 1 2 3 4 5>; 6;";
    // Three point lines, used where the header counts fewer points than follow, or where a bad
    // count is followed by lines.
    const std::string lines3 = point + "\n" + point + "\n" + point + "\n";
    const struct
    {
        const char* name;
        std::string bytes;
        std::string error; // empty: the file reads, as 1 point of 1 value
    } cases[] = {
        {"count with letters", "YORN1\n1\n2abc\n" + lines3,
         "line 3 of a memory buffer: the point count \"2abc\" is not one whole number"},
        {"count with a word after it", "YORN1\n1\n0 junk\n",
         "line 3 of a memory buffer: the point count \"0 junk\" is not one whole number"},
        {"fraction as count", "YORN1\n1\n0.9\n" + point + "\n",
         "line 3 of a memory buffer: the point count \"0.9\" is not one whole number"},
        {"empty descriptor length", "YORN1\n\n1\n" + point + "\n",
         "line 2 of a memory buffer: the descriptor length \"\" is not one whole number"},
        {"sign alone", "YORN1\n+\n1\n" + point + "\n",
         "line 2 of a memory buffer: the descriptor length \"+\" is not one whole number"},
        {"hexadecimal length", "YORN1\n0x1\n1\n" + point + "\n",
         "line 2 of a memory buffer: the descriptor length \"0x1\" is not one whole number"},
        {"count beyond an int", "YORN1\n1\n4294967297\n" + point + "\n",
         "line 3 of a memory buffer: the point count \"4294967297\" is out of the range of a "
         "count"},
        {"three point lines for one", "YORN1\n1\n1\n" + lines3,
         "line 5 of a memory buffer: \"<CIRCLE 1 2 3 4 5>; 6;\" after the 1 point lines of the "
         "header"},
        {"a word after blank lines", "YORN1\n1\n1\n" + point + "\n\n  \r\n\t x\n",
         "line 7 of a memory buffer: \"x\" after the 1 point lines of the header"},
        {"a point line after no points", "YORN1\n1\n0\n" + point + "\n",
         "line 4 of a memory buffer: \"<CIRCLE 1 2 3 4 5>; 6;\" after the 0 point lines of the "
         "header"},
        {"a zero byte after the last line", "YORN1\n1\n1\n" + point + "\n" + std::string(1, '\0'),
         "line 5 of a memory buffer: \"?\" after the 1 point lines of the header"},
        {"blanks around the counts", "YORN1\n 1 \n\t+1\t\n" + point + "\n", ""},
        {"counts with carriage returns", "YORN1\r\n1\r\n1\r\n" + point + "\r\n", ""},
        {"white space after the last line", "YORN1\n1\n1\n" + point + "\n\n \t\r\n\v\f\n  ", ""},
    };
    // Points with descriptors, and descriptors alone. Both must refuse the same header and
    // trailing-line faults.
    const struct
    {
        bool wantPoints, wantDescriptors;
    } asked[] = {{true, true}, {false, true}};
    for (const auto& c : cases) {
        for (const auto& a : asked) {
            // Trace text for each pass, naming the case and which parts were asked for.
            SCOPED_TRACE(std::string(c.name) + (a.wantPoints ? ", points" : ", descriptors only"));
            auto buffer = LumivexTest::MemoryBufferWith(c.bytes);
            // The pointers start null here, so a refused file must leave them null rather than
            // hand back a partial matrix.
            Array2dScalarReal64* points = nullptr;
            Array2dScalarReal64* descriptors = nullptr;
            LumivexTest::LogCapture log;
            const std::string result =
                ReadBINDESC1FromBuffer(points, descriptors, buffer.get(), a.wantPoints, a.wantDescriptors);
            // Ownership is taken at once, because the readable cases return new matrices and a
            // null unique_ptr is harmless on the refused ones.
            std::unique_ptr<Array2dScalarReal64> ownPoints(points);
            std::unique_ptr<Array2dScalarReal64> ownDescriptors(descriptors);
            // A non-empty error means the file must be refused: empty result, no matrices, and one
            // ERROR with the line and reason.
            if (!c.error.empty()) {
                EXPECT_EQ(result, "");
                EXPECT_EQ(points, nullptr);
                EXPECT_EQ(descriptors, nullptr);
                EXPECT_EQ(log.Of("ERROR"),
                          std::vector<std::string>{std::string(kCategory) +
                                                   ": Damaged YORN1 file: " + c.error});
                continue;
            }
            // A readable YORN1 file reports its region type without the "<".
            EXPECT_EQ(result, "CIRCLE");
            EXPECT_EQ(log.Count("ERROR"), 0u) << ::testing::PrintToString(log.Lines());
            ASSERT_NE(descriptors, nullptr);
            ASSERT_EQ(descriptors->Height(), 1);
            ASSERT_EQ(descriptors->Width(), 1);
            // The one descriptor value of the single point line, 6, from "; 6;".
            EXPECT_EQ(descriptors->Value(0, 0), 6.0);
            if (a.wantPoints) {
                ASSERT_NE(points, nullptr);
                // Value(4, 0) is the fifth point value of the first row, the 5 of "1 2 3 4 5".
                EXPECT_EQ(points->Value(4, 0), 5.0);
            }
        }
    }
}

// A file of descriptor length 0 holds no descriptor values on its lines.
TEST(ReadBINDESC1FromBuffer, Yorn1WithoutDescriptorsRefusesDescriptorValues)
{
    // The header sets the descriptor length to 0, yet the point line carries the one value 6 after
    // its point part.
    auto buffer = LumivexTest::MemoryBufferWith("YORN1\n0\n1\n<CIRCLE 1 2 3 4 5>; 6;\n");
    Array2dScalarReal64* points = nullptr;
    Array2dScalarReal64* descriptors = nullptr;
    LumivexTest::LogCapture log;
    // The extra value refuses the whole file: an empty result, and neither matrix handed out.
    EXPECT_EQ(ReadBINDESC1FromBuffer(points, descriptors, buffer.get(), true, true), "");
    EXPECT_EQ(points, nullptr);
    EXPECT_EQ(descriptors, nullptr);
    EXPECT_EQ(log.Of("ERROR"),
              std::vector<std::string>{std::string(kCategory) +
                                       ": Damaged YORN1 file: line 4 of a memory buffer: 1 "
                                       "descriptor values, not the 0 of the header"});
}

// A BINDESC1 file is read at the buffer's position and ends the buffer: the
// reader leaves the buffer after the last block it read (the point block when
// only the header is asked for), and a second file after the first makes the
// first one longer than its header declares.
TEST(ReadBINDESC1FromBuffer, BinaryReaderLeavesBufferAfterWhatItRead)
{
    // 5 values and 1 descriptor value for 1 point: 32 + 6 x 8 = 80 bytes. Read from byte 16, the
    // header ends at 48, the point block at 48 + 40 = 88, and the descriptors at 96.
    const std::string file = Bin("CIRCLE  ", 5, 1, 1, 8, {1, 2, 3, 4, 5, 6});
    // Sixteen filler bytes before the file show that reading starts at the buffer's position and
    // that the positions checked below count from the buffer's start.
    const std::string prefix(16, 'x');
    const struct
    {
        bool wantPoints, wantDescriptors;
        // The file ends at byte 96. A position of 88 is expected whenever descriptors are not
        // asked for, so the point block is passed over even when it is not built.
        long long position; // after reading the file that starts at byte 16
    } asked[] = {{false, false, 88}, {false, true, 96}, {true, false, 88}, {true, true, 96}};
    for (const auto& a : asked) {
        SCOPED_TRACE(std::to_string(a.wantPoints) + std::to_string(a.wantDescriptors));
        auto buffer = LumivexTest::MemoryBufferWith(prefix + file);
        // The reader must start at byte 16, not at the start of the buffer.
        buffer->SetPosition(16);
        LumivexTest::LogCapture log;
        Array2dScalarReal64* points = nullptr;
        Array2dScalarReal64* descriptors = nullptr;
        EXPECT_EQ(ReadBINDESC1FromBuffer(points, descriptors, buffer.get(), a.wantPoints,
                                         a.wantDescriptors),
                  "CIRCLE  ");
        std::unique_ptr<Array2dScalarReal64> ownPoints(points);
        std::unique_ptr<Array2dScalarReal64> ownDescriptors(descriptors);
        // Each matrix is made exactly when its part is asked for.
        EXPECT_EQ(points != nullptr, a.wantPoints);
        EXPECT_EQ(descriptors != nullptr, a.wantDescriptors);
        EXPECT_EQ(buffer->GetPosition(), a.position);
        // Both DEBUG lines appear in every pass, even when neither part is asked for.
        EXPECT_TRUE(log.Has("DEBUG", kCategory, "Reading header..."));
        EXPECT_TRUE(log.Has("DEBUG", kCategory, "Read full header"));
        EXPECT_EQ(log.Count("ERROR"), 0u);
    }

    // Two copies of the file in a row: the second 80 bytes follow the first file's declared end at
    // byte 96.
    auto twice = LumivexTest::MemoryBufferWith(prefix + file + file);
    twice->SetPosition(16);
    LumivexTest::LogCapture log;
    Array2dScalarReal64* points = nullptr;
    Array2dScalarReal64* descriptors = nullptr;
    // The trailing copy counts as damage, so nothing is handed out and the ERROR gives the extra
    // 80 bytes and the byte where they begin.
    EXPECT_EQ(ReadBINDESC1FromBuffer(points, descriptors, twice.get(), true, true), "");
    EXPECT_EQ(points, nullptr);
    EXPECT_EQ(descriptors, nullptr);
    EXPECT_EQ(log.Of("ERROR"),
              std::vector<std::string>{std::string(kCategory) +
                                       ": Damaged BINDESC1 file: the header promises 1 points of "
                                       "5 values and 1 descriptor values, but 80 bytes more "
                                       "follow them from byte 96 of a memory buffer"});
}

// A whole region word other than "<CIRCLE" (a blank follows it) names
// another region type, also when the rest of its line is cut off or the word
// only begins as "<CIRCLE" does. The word begins where the region part does,
// after the line's leading blanks and one ";": a blank or a second ";" there
// makes another word. The ERROR shows the region part in part, with its
// control bytes as "?".
TEST(ReadBINDESC1FromBuffer, OtherRegionInYorn1ThrowsWhenPointsAreAskedFor)
{
    // A region word other than "<CIRCLE" followed by a 100-digit value makes the region part
    // longer than 40 bytes. The ERROR then shows its first 40 bytes and "...".
    const std::string ones = "<ELLIPSE " + std::string(100, '1') + " 2 3 4 5>; 6;\n";
    const struct
    {
        std::string line;
        std::string region; // as the ERROR shows it
    } cases[] = {
        {"<SQUARE 1 2 3 4 5>; 6;\n", "<SQUARE 1 2 3 4 5>"},
        {"<CIRCLEX 1 2 3 4 5>; 6;\n", "<CIRCLEX 1 2 3 4 5>"},
        {"<CIRC 1 2 3 4 5>; 6;\n", "<CIRC 1 2 3 4 5>"},
        {"<ELLIPSE 1 2", "<ELLIPSE 1 2"},
        {"; <CIRCLE 1 2 3 4 5>; 6;\n", " <CIRCLE 1 2 3 4 5>"},
        {";;<CIRCLE 1 2 3 4 5>; 6;\n", ""},
        {"\t<CIRCLE 1 2 3 4 5>; 6;\n", "?<CIRCLE 1 2 3 4 5>"},
        {"<ELLIPSE 1 2 3 4 5>\r<CIRCLE 1 2 3 4 5>; 6;\n", "<ELLIPSE 1 2 3 4 5>?<CIRCLE 1 2 3 4 5>"},
        {ones, ones.substr(0, 40) + "..."},
    };
    // In every case, the second of two point lines is the one with another region type. The first
    // line is a valid CIRCLE line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 60));
        // The header counts 2 points of 1 descriptor value, so the case line is read as the second
        // point line.
        auto buffer = LumivexTest::MemoryBufferWith(
            std::string("YORN1\n1\n2\n<CIRCLE 1 2 3 4 5>; 6;\n") + c.line);
        Array2dScalarReal64* points = nullptr;
        Array2dScalarReal64* descriptors = nullptr;
        LumivexTest::LogCapture log;
        const char* thrown = nullptr;
        // This fault is reported by throwing a const char*, not by an empty result like the damage
        // cases.
        try {
            ReadBINDESC1FromBuffer(points, descriptors, buffer.get(), true, true);
        } catch (const char* text) {
            thrown = text;
        }
        // ASSERT, so that the string comparison below never reads a null pointer.
        ASSERT_NE(thrown, nullptr);
        EXPECT_STREQ(thrown, "Unsupported serialization type!");
        // The ERROR shows the region part only: from after the leading blanks and one ";", up to
        // the next ";". For ";;<CIRCLE..." that part is empty, and a tab or carriage return in it
        // shows as "?".
        EXPECT_EQ(log.Of("ERROR"), std::vector<std::string>{std::string(kCategory) +
                                                            ": Unsupported region: " + c.region});
        // The matrices made for the file went with the exception.
        EXPECT_EQ(points, nullptr);
        EXPECT_EQ(descriptors, nullptr);
    }
}

// A file the writer makes reads back whatever the length of its lines: two
// points of 600,000 descriptor values make lines of about 4 MB, read from a
// file through the standard streams, whose own ReadLine holds 1 MiB.
TEST(ReadBINDESC1FromBuffer, Yorn1LinesOfMegabytesReadBackFromAFile)
{
    // 600,000 descriptor values per point make each point line longer than 3 MiB, as checked
    // below.
    const int d = 600000;
    // Five point values in each of two rows, with no border.
    Array2dScalarReal64 points(5, 2, 0, 0);
    // One row of 600,000 descriptor values for each of the 2 points.
    Array2dScalarReal64 descriptors(d, 2, 0, 0);
    // Values of six significant digits at most, which the text keeps exactly.
    auto value = [](int i, int j) { return (j % 7919 + 3 * i) / 8.0; };
    for (int i = 0; i < 2; ++i) {
        for (int k = 0; k < 5; ++k)
            points.RowPtr(i)[k] = 10 * i + k + 0.5;
        for (int j = 0; j < d; ++j)
            descriptors.RowPtr(i)[j] = value(i, j);
    }
    // Gives the file a directory of its own for the test.
    LumivexTest::TempDir dir;
    const std::string path = dir.File("long.txt");
    {
        // The file is written inside this scope, so the writing object is gone and the file is
        // closed before the bytes are read back.
        Oskavi::Util::IOBufferFile out(path, false, false, false);
        // The writer must accept the matrices and write them in the text format under the region
        // type "CIRCLE".
        ASSERT_TRUE(Oskavi::Core::Feature::WriteYORN1ToBuffer(&out, &points, &descriptors, "CIRCLE"));
        // A failed Close would mean the file on disk may not hold everything that was written.
        ASSERT_TRUE(out.Close());
    }
    const std::string bytes = LumivexTest::ReadWholeFile(path);
    // The offset of the line feed that ends the first point line. With only a short header before
    // it, an offset above 3 MiB means that line alone is longer than 3 MiB.
    const std::size_t firstLine = bytes.find('\n', bytes.find("<CIRCLE"));
    ASSERT_GT(firstLine, std::size_t(3) * 1048576) << "a point line longer than 3 MiB";

    // Reading descriptors alone is the codebook use. Both passes open the file afresh, so each
    // starts at its beginning.
    for (const bool wantPoints : {true, false}) {
        SCOPED_TRACE(wantPoints ? "points and descriptors" : "descriptors, as a codebook");
        // Opened for reading, so that long lines pass through the file-based ReadLine rather than
        // the memory buffer.
        Oskavi::Util::IOBufferFile in(path, true, false, false);
        Array2dScalarReal64* readPoints = nullptr;
        Array2dScalarReal64* readDescriptors = nullptr;
        LumivexTest::LogCapture log;
        EXPECT_EQ(ReadBINDESC1FromBuffer(readPoints, readDescriptors, &in, wantPoints, true),
                  "CIRCLE");
        std::unique_ptr<Array2dScalarReal64> ownPoints(readPoints);
        std::unique_ptr<Array2dScalarReal64> ownDescriptors(readDescriptors);
        EXPECT_EQ(log.Count("ERROR"), 0u) << ::testing::PrintToString(log.Of("ERROR"));
        ASSERT_NE(readDescriptors, nullptr);
        ASSERT_EQ(readDescriptors->Height(), 2);
        ASSERT_EQ(readDescriptors->Width(), d);
        // Counts wrong values instead of asserting each one, so a fault gives one failure rather
        // than up to 1.2 million.
        int wrong = 0;
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < d; ++j)
                wrong += readDescriptors->RowPtr(i)[j] != value(i, j);
        EXPECT_EQ(wrong, 0);
        if (wantPoints) {
            ASSERT_NE(readPoints, nullptr);
            // The last point value of the second row, which the line read back whole only if
            // nothing was cut.
            EXPECT_EQ(readPoints->RowPtr(1)[4], 14.5);
        }
    }
}

// The first line of a YORN1 file is short by design: of a long one, no more
// is shown than a message shows of any text, its first 40 bytes.
TEST(ReadBINDESC1FromBuffer, LongFirstLineIsShownInPart)
{
    // "YORN1" followed by 3 MiB of "x" on the same line, so the first line is not just "YORN1" and
    // the file must be refused.
    const std::string first = "YORN1" + std::string(3 * 1048576, 'x');
    auto buffer = LumivexTest::MemoryBufferWith(first + "\n0\n0\n");
    Array2dScalarReal64* points = nullptr;
    Array2dScalarReal64* descriptors = nullptr;
    LumivexTest::LogCapture log;
    // The file is refused before any point line is read, so the result is empty.
    EXPECT_EQ(ReadBINDESC1FromBuffer(points, descriptors, buffer.get(), true, true), "");
    EXPECT_EQ(points, nullptr);
    // The message shows the first 40 bytes of the first line, here "YORN1" and 35 "x", followed by
    // "...".
    EXPECT_EQ(log.Of("ERROR"),
              std::vector<std::string>{std::string(kCategory) + ": Unsupported region format: " +
                                       first.substr(0, 40) + "..."});
}

// Checks that the YORN1 reader logs the two header counts at DEBUG level.
TEST(ReadBINDESC1FromBuffer, Yorn1ReaderLogsCounts)
{
    // Descriptor length 3 and no points. The file is whole without any point line.
    auto buffer = LumivexTest::MemoryBufferWith("YORN1\n3\n0\n");
    Array2dScalarReal64* points = nullptr;
    Array2dScalarReal64* descriptors = nullptr;
    LumivexTest::LogCapture log;
    EXPECT_EQ(ReadBINDESC1FromBuffer(points, descriptors, buffer.get(), true, true), "CIRCLE");
    // The header counts are logged as read from the buffer, in this exact form.
    EXPECT_TRUE(log.Has("DEBUG", kCategory, "Reading file; dimensionCount = 3; pointCount = 0"));
    ASSERT_NE(descriptors, nullptr);
    // With no points, the descriptor matrix is still made, 0 rows high, and takes its width of 3
    // from the header.
    EXPECT_EQ(descriptors->Width(), 3);
    EXPECT_EQ(descriptors->Height(), 0);
    // delete is used here instead of unique_ptrs. A null pointer would also be harmless to delete.
    delete points;
    delete descriptors;
}

} // namespace
