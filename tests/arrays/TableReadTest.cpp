/*
 * Tests Table::Read, ReadFile and ReadOldHeader on feature tables built byte by byte. A table is a
 * 1152-byte text header followed by raw array records: an identifier column, then a vector column.
 * There is also an old form of newline-ended lines before the records. Each test wraps the bytes
 * in a memory buffer or a file, reads them into a fresh FeatureTable and checks success, size,
 * contents, buffer position and the exact ERROR messages.
 */
#include "arrays/TableRead.h"

#include "arrays/WriteRaw.h"
#include "foundation/IOBufferFile.h"

#include "support/BufferSupport.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Oskavi::Core;
using Feature::FeatureDefinition;
using Feature::FeatureTable;
using Oskavi::Quid;
using Oskavi::Util::IOBuffer;

const char* kCategory = "Oskavi.Core.Table.Read";
// The raw reader's own messages about a column appear with their category.
const std::string kRawReader = "Oskavi.Core.Array.ReadRaw: ";

// A plain raw array record: the 200-byte header, then the values.
template <class T>
std::string RawRecord(const char* type, long long width, long long height,
                      const std::vector<T>& values)
{
    // A zero-filled 200-byte header; snprintf cuts any text beyond 199 characters.
    char header[200] = {0};
    std::snprintf(header, sizeof(header),
                  "version: 1, binary: 1, type: %s, elemSize: 1, width: %lld, height: %lld, nr: 1",
                  type, width, height);
    // Built with an explicit length, so all 200 bytes are kept, trailing zeros included.
    std::string bytes(header, sizeof(header));
    // Values are appended in their in-memory byte order.
    bytes.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    return bytes;
}

// The 1152 bytes before the columns: the header text, zero-padded.
std::string TableHeader(const std::string& text)
{
    // Pads with zeros, or cuts, to exactly 1152 bytes.
    std::string bytes = text;
    bytes.resize(1152, '\0');
    return bytes;
}

std::string Identifiers(const std::vector<Quid>& ids)
{
    // A record of width n and height 2: the first halves of all identifiers in row 0, the second
    // halves in row 1. kIds gives rows 1 3 5 and 2 4 6, 48 bytes of values.
    std::vector<std::uint64_t> values;
    for (const Quid& id : ids)
        values.push_back(id.GetFirst());
    for (const Quid& id : ids)
        values.push_back(id.GetSecond());
    return RawRecord<std::uint64_t>("uint64", static_cast<long long>(ids.size()), 2, values);
}

std::string Vectors(int rows, int length)
{
    // Row r, element j holds r * 10 + j + 0.5; for example, row 2, element 1 is 21.5.
    std::vector<double> values;
    for (int r = 0; r < rows; ++r)
        for (int j = 0; j < length; ++j)
            values.push_back(r * 10 + j + 0.5);
    return RawRecord<double>("real64", length, rows, values);
}

// The vectors as a zlib-compressed raw array record.
std::string CompressedVectors(int rows, int length)
{
    Array::Array2dScalarReal64 vectors(length, rows, 0, 0);
    for (int r = 0; r < rows; ++r)
        for (int j = 0; j < length; ++j)
            vectors.Value(j, r) = r * 10 + j + 0.5;
    IOBuffer column(4096);
    Array::WriteRaw(&vectors, &column, 3);
    return LumivexTest::BytesWritten(column);
}

const std::vector<Quid> kIds = {Quid(1, 2), Quid(3, 4), Quid(5, 6)};
// Only column1 and column2 name columns. column10 falls beyond the nine names, and the blanks
// before "sift" are not kept. The info line becomes the table's info.
const std::string kHeaderLines = "oskavitableversion: 2, columns: 2, size: 3\n"
                                 "column1: object\n"
                                 "column2:   sift\n"
                                 "column10: ignored\n"
                                 "date: today\n"
                                 "info: codebook of 3 words\n";

// The messages of a read: the raw reader's, then those on the reader's own
// category (without it).
std::vector<std::string> ReaderErrors(const LumivexTest::LogCapture& log)
{
    // The raw reader's lines are kept with their category; lines on the reader's own category lose
    // it.
    std::vector<std::string> errors;
    for (const std::string& line : log.Of("ERROR"))
        if (line.compare(0, kRawReader.size(), kRawReader) == 0)
            errors.push_back(line);
    const std::string own = std::string(kCategory) + ": ";
    for (const std::string& line : log.Of("ERROR"))
        if (line.compare(0, own.size(), own) == 0)
            errors.push_back(line.substr(own.size()));
    return errors;
}

struct Case
{
    const char* name;
    std::string bytes;
    int nrColumns;
    bool ok;
    int size;
    int vectorRows;                 // -1: the vector set as the table was made
    std::vector<std::string> errors; // the raw reader's messages, then those on the reader's category
};

TEST(TableRead, FileCases)
{
    // 1152 header bytes, then two records of 200 + 48 bytes each.
    const std::string good = TableHeader(kHeaderLines) + Identifiers(kIds) + Vectors(3, 2);
    // Fields: name, bytes, nrColumns (-1 for all, 1 or 0 for the identifiers only), the result of
    // Read, the size left, the vector rows and the errors. A refused header leaves size 0. A
    // mismatch after a parsed header keeps what was read: a header size of 5 over three-row
    // columns leaves 3 rows and reports both columns.
    const std::vector<Case> cases = {
        {"table file", good, -1, true, 3, 3, {}},
        {"column 1 only", good, 1, true, 3, -1, {}},
        {"column 1 only with 0", good, 0, true, 3, -1, {}},
        {"version 3", TableHeader("oskavitableversion: 3, columns: 2, size: 3\n") +
                          Identifiers(kIds) + Vectors(3, 2),
         -1, false, 0, -1,
         {"Header is not compatible: res==0 (should be 2), size==0, columns==0, startPos==0"}},
        {"size missing", TableHeader("oskavitableversion: 2, columns: 7\n"), -1, false, 0, -1,
         {"Header is not compatible: res==1 (should be 2), size==0, columns==7, startPos==0"}},
        {"negative size", TableHeader("oskavitableversion: 2, columns: 2, size: -4\n"), -1, false,
         0, -1,
         {"Header of a memory buffer is not compatible: size==-4 (should be 0 to 2147483647), "
          "startPos==0"}},
        // The first line begins with its pattern, with both numbers read
        // whole: size is a whole number of rows that an int holds.
        {"no blanks",
         TableHeader("oskavitableversion:2,columns:2,size:3\ncolumn1: object\n") +
             Identifiers(kIds) + Vectors(3, 2),
         -1, true, 3, 3, {}},
        {"signs, leading zeros and carriage returns",
         TableHeader("oskavitableversion: 2, columns: +02, size: 003 \t\r\ncolumn1: object\r\n") +
             Identifiers(kIds) + Vectors(3, 2),
         -1, true, 3, 3, {}},
        // The column count is not used: any whole number is taken.
        {"columns 9", TableHeader("oskavitableversion: 2, columns: 9, size: 3\n") + Identifiers(kIds) +
                          Vectors(3, 2),
         -1, true, 3, 3, {}},
        {"columns -7", TableHeader("oskavitableversion: 2, columns: -7, size: 3\n") +
                           Identifiers(kIds) + Vectors(3, 2),
         -1, true, 3, 3, {}},
        {"columns 2 + 2^32", TableHeader("oskavitableversion: 2, columns: 4294967298, size: 3\n") +
                                 Identifiers(kIds) + Vectors(3, 2),
         -1, true, 3, 3, {}},
        {"columns beyond 64 bits",
         TableHeader("oskavitableversion: 2, columns: 99999999999999999999, size: 3\n") +
             Identifiers(kIds) + Vectors(3, 2),
         -1, true, 3, 3, {}},
        // What a blank or a comma sets off from the size is not read.
        {"a key after the size",
         TableHeader("oskavitableversion: 2, columns: 2, size: 3, dim: 2\n") + Identifiers(kIds) +
             Vectors(3, 2),
         -1, true, 3, 3, {}},
        {"a word after the size", TableHeader("oskavitableversion: 2, columns: 2, size: 3 rows\n") +
                                      Identifiers(kIds) + Vectors(3, 2),
         1, true, 3, -1, {}},
        {"a comma and a word after the size",
         TableHeader("oskavitableversion: 2, columns: 2, size: 3,x") + Identifiers(kIds) +
             Vectors(3, 2),
         -1, true, 3, 3, {}},
        // The largest size an int holds passes the bound (the columns then
        // say how many rows there are); one more does not.
        {"size 2147483647", TableHeader("oskavitableversion: 2, columns: 2, size: 2147483647\n") +
                                Identifiers(kIds) + Vectors(3, 2),
         -1, false, 3, 3,
         {"col1 has different size than header", "col2 has different size than col1"}},
        {"size 2147483648", TableHeader("oskavitableversion: 2, columns: 2, size: 2147483648\n") +
                                Identifiers(kIds) + Vectors(3, 2),
         -1, false, 0, -1,
         {"Header of a memory buffer is not compatible: size==2147483648 (should be 0 to "
          "2147483647), startPos==0"}},
        {"size 3 + 2^32", TableHeader("oskavitableversion: 2, columns: 2, size: 4294967299\n") +
                              Identifiers(kIds) + Vectors(3, 2),
         -1, false, 0, -1,
         {"Header of a memory buffer is not compatible: size==4294967299 (should be 0 to "
          "2147483647), startPos==0"}},
        {"columns beyond 64 bits and a size 3 + 2^32",
         TableHeader("oskavitableversion: 2, columns: -99999999999999999999, size: 4294967299") +
             Identifiers(kIds) + Vectors(3, 2),
         -1, false, 0, -1,
         {"Header of a memory buffer is not compatible: size==4294967299 (should be 0 to "
          "2147483647), startPos==0"}},
        {"columns 9 and a size beyond 64 bits",
         TableHeader("oskavitableversion: 2, columns: 9, size: 99999999999999999999\n") +
             Identifiers(kIds) + Vectors(3, 2),
         -1, false, 0, -1,
         {"Header of a memory buffer is not compatible: size==99999999999999999999 (should be 0 "
          "to 2147483647), startPos==0"}},
        {"size beyond 64 bits",
         TableHeader("oskavitableversion: 2, columns: 2, size: -99999999999999999999\n") +
             Identifiers(kIds) + Vectors(3, 2),
         -1, false, 0, -1,
         {"Header of a memory buffer is not compatible: size==-99999999999999999999 (should be 0 "
          "to 2147483647), startPos==0"}},
        {"size -3", TableHeader("oskavitableversion: 2, columns: 2, size: -3, dim: 2\n") +
                        Identifiers(kIds) + Vectors(3, 2),
         -1, false, 0, -1,
         {"Header of a memory buffer is not compatible: size==-3 (should be 0 to 2147483647), "
          "startPos==0"}},
        // A size that runs on into other text is no whole number.
        {"size 3abc", TableHeader("oskavitableversion: 2, columns: 2, size: 3abc\n") +
                          Identifiers(kIds) + Vectors(3, 2),
         -1, false, 0, -1,
         {"Header of a memory buffer is not compatible: size==3abc (should be a whole number "
          "from 0 to 2147483647), startPos==0"}},
        {"size 3.9", TableHeader("oskavitableversion: 2, columns: 2, size: 3.9") +
                         Identifiers(kIds) + Vectors(3, 2),
         -1, false, 0, -1,
         {"Header of a memory buffer is not compatible: size==3.9 (should be a whole number from "
          "0 to 2147483647), startPos==0"}},
        {"size 3:, after columns beyond 64 bits",
         TableHeader("oskavitableversion: 2, columns: 99999999999999999999, size: +3:, x") +
             Identifiers(kIds) + Vectors(3, 2),
         -1, false, 0, -1,
         {"Header of a memory buffer is not compatible: size==+3: (should be a whole number from "
          "0 to 2147483647), startPos==0"}},
        // A first line refused after its column count shows the count as
        // written: it is not used, whatever its size, and it was not 0.
        {"no colon after size, after columns beyond 64 bits",
         TableHeader("oskavitableversion: 2, columns: 99999999999999999999, size 3\n") +
             Identifiers(kIds) + Vectors(3, 2),
         -1, false, 0, -1,
         {"Header is not compatible: res==1 (should be 2), size==0, "
          "columns==99999999999999999999, startPos==0"}},
        {"nothing after columns beyond 64 bits",
         TableHeader("oskavitableversion: 2, columns: -99999999999999999999"), -1, false, 0, -1,
         {"Header is not compatible: res==1 (should be 2), size==0, "
          "columns==-99999999999999999999, startPos==0"}},
        {"no colon after size, after columns +07",
         TableHeader("oskavitableversion: 2, columns: +07, size 3\n") + Identifiers(kIds) +
             Vectors(3, 2),
         -1, false, 0, -1,
         {"Header is not compatible: res==1 (should be 2), size==0, columns==7, startPos==0"}},
        {"columns 2x", TableHeader("oskavitableversion: 2, columns: 2x, size: 3") +
                           Identifiers(kIds) + Vectors(3, 2),
         -1, false, 0, -1,
         {"Header is not compatible: res==1 (should be 2), size==0, columns==2, startPos==0"}},
        {"header larger than columns",
         TableHeader("oskavitableversion: 2, columns: 2, size: 5\n") + Identifiers(kIds) +
             Vectors(3, 2),
         -1, false, 3, 3,
         {"col1 has different size than header", "col2 has different size than col1"}},
        {"fewer vectors than identifiers",
         TableHeader(kHeaderLines) + Identifiers(kIds) + Vectors(2, 2), -1, false, 2, 2,
         {"col2 has different size than col1"}},
        {"file ends before the columns", TableHeader(kHeaderLines).substr(0, 1100), -1, false, 0,
         -1,
         {"Table file ends before its columns, startPos==0", "col1 has different size than header",
          "col2 has different size than col1"}},
        {"vectors cut short", good.substr(0, good.size() - 8), -1, false, 0, 0,
         {kRawReader + "read 40 bytes instead of 48", "col2 has different size than col1"}},
        {"identifiers cut short", TableHeader(kHeaderLines) + Identifiers(kIds).substr(0, 230),
         -1, false, 0, 0,
         {kRawReader + "read 30 bytes instead of 48", "col1 has different size than header",
          "col2 has different size than col1"}},
        {"compressed vectors cut short",
         TableHeader(kHeaderLines) + Identifiers(kIds) +
             CompressedVectors(3, 2).substr(0, CompressedVectors(3, 2).size() - 1),
         -1, false, 0, 0,
         {kRawReader + "Compressed blocks of 1 arrays of 2 x 3 are cut short or damaged",
          "col2 has different size than col1"}},
        {"text identifiers of empty arrays without end",
         TableHeader(kHeaderLines) +
             "version: 1, binary: 0, type: uint64, elemSize: 1, width: 3, height: 0, "
             "nr: 9223372036854775807\n",
         -1, false, 0, -1,
         {kRawReader + "Header declares 9223372036854775807 empty arrays of 3 x 0; a record "
                       "holds at most one",
          "col1 has different size than header", "col2 has different size than col1"}},
        {"identifiers of three rows",
         TableHeader(kHeaderLines) +
             RawRecord<std::uint64_t>("uint64", 1, 3, std::vector<std::uint64_t>{1, 2, 3}) +
             Vectors(1, 2),
         -1, false, 0, -1,
         {"Identifier column of 1 x 3 values; expected 1 or 2 rows",
          "col1 has different size than header", "col2 has different size than col1"}},
        {"hostile identifier width",
         TableHeader(kHeaderLines) +
             RawRecord<std::uint64_t>("uint64", 1LL << 40, 2, std::vector<std::uint64_t>{1, 2}),
         -1, false, 0, -1,
         {kRawReader + "Array of 1099511627776 x 2 (nr 1) cannot be held",
          "col1 has different size than header", "col2 has different size than col1"}},
    };
    // Each case reads into a fresh table with its own log capture.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeatureTable table(FeatureDefinition("words"), 0, 0);
        auto buffer = LumivexTest::MemoryBufferWith(c.bytes);
        LumivexTest::LogCapture log;
        EXPECT_EQ(Table::Read(&table, buffer.get(), c.nrColumns), c.ok);
        EXPECT_EQ(table.GetSize(), c.size);
        // The size never exceeds the rows that every column holds.
        EXPECT_LE(table.GetSize(), table.GetRowsInAllColumns());
        EXPECT_EQ(ReaderErrors(log), c.errors);
        // The vector column's capacity must match its size exactly, not just cover it.
        if (c.vectorRows >= 0) {
            EXPECT_EQ(table.Vectors().GetCapacity(), c.vectorRows);
            EXPECT_EQ(table.Vectors().GetSize(), c.vectorRows);
        }
        // Identifier values are checked only where all three rows were read.
        if (c.size == 3) {
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(table.Identifiers()[i], kIds[i]);
        }
    }
}

// The identifiers kIds (of the text given after their last value) and three
// vectors of two values (likewise) as text records; in the new form the last
// identifiers are on line 9 and the last vector on line 13.
std::string TextColumns(const std::string& afterIdentifiers, const std::string& afterVectors)
{
    return "version: 1, binary: 0, type: uint64, elemSize: 1, width: 3, height: 2, nr: 1\n"
           "1 3 5\n2 4 6" +
           afterIdentifiers +
           "\nversion: 1, binary: 0, type: real64, elemSize: 1, width: 2, height: 3, nr: 1\n"
           "0.5 1.5\n10.5 11.5\n20.5 21.5" +
           afterVectors + "\n";
}

// A text column takes exactly the values its header declares: values after
// them on its last line refuse the file, and the next column starts on the
// line after it. In a file that holds the table alone (ReadFile) nothing but
// white space may follow the last column in text form, and nothing at all in
// binary form, as in a raw array file; Read, which may have more records
// after the table, leaves what follows alone.
TEST(TableRead, TextColumnsTakeExactlyTheirValues)
{
    const std::string header = TableHeader(kHeaderLines);
    const std::string oldHeader = "Oskavi::Table\ninfo\nobject\nsift\n\n\n\n\n\n\n\n";
    const std::string at = kRawReader + "Text after the last value at line ";
    const std::string six = " (the header declares 6 values)";
    const std::string blanks(2 * 1048576, ' ');
    // Text identifiers up to and including the newline after their last value, then a binary
    // vector record.
    const std::string binaryVectors =
        header + TextColumns("", "").substr(0, TextColumns("", "").find("\nversion") + 1) +
        Vectors(3, 2);
    struct TextCase
    {
        const char* name;
        std::string bytes;
        std::vector<std::string> errors; // ReadFile's
        bool onlyAfterTheTable;          // Read gives no error
    };
    // For example, a 7 after the last identifier refuses the file in both modes. An extra vector
    // after the table fails only ReadFile, and Read leaves it unread.
    const std::vector<TextCase> cases = {
        {"text columns", header + TextColumns("", ""), {}, false},
        {"white space after each column",
         header + TextColumns(" \t\r" + blanks, blanks) + "\n \t\r\n\v\f", {}, false},
        {"all identifiers on one line",
         header + "version: 1, binary: 0, type: uint64, elemSize: 1, width: 3, height: 2, nr: 1\n"
                  "1 3 5 2 4 6\n" +
             TextColumns("", "").substr(TextColumns("", "").find("\nversion") + 1),
         {}, false},
        {"binary vectors", binaryVectors, {}, false},
        {"binary vectors and bytes after them", binaryVectors + "garbage\n",
         {kRawReader + "Bytes after the last value at byte " +
              std::to_string(binaryVectors.size()) +
              " of a memory buffer: 8 bytes (the header declares 6 values)",
          "col2 has different size than col1"},
         true},
        {"an identifier more on their last line", header + TextColumns(" 7", ""),
         {at + "9 of a memory buffer: \"7\"" + six, "col1 has different size than header",
          "col2 has different size than col1"},
         false},
        {"a value more on the last vector's line", header + TextColumns("", " 30.5"),
         {at + "13 of a memory buffer: \"30.5\"" + six, "col2 has different size than col1"},
         false},
        {"the vectors' header on the identifiers' last line",
         header + TextColumns(" version: 1, binary: 0, type: real64", ""),
         {at + "9 of a memory buffer: \"version:\"" + six, "col1 has different size than header",
          "col2 has different size than col1"},
         false},
        {"a vector more than the header declares", header + TextColumns("", "") + "30.5 31.5\n",
         {at + "14 of a memory buffer: \"30.5\"" + six, "col2 has different size than col1"},
         true},
        {"a word after 2 MiB of blanks after the table",
         header + TextColumns("", "") + blanks + "end",
         {at + "14 of a memory buffer: \"end\"" + six, "col2 has different size than col1"}, true},
        {"old form", oldHeader + TextColumns("", "") + "\n", {}, false},
        {"old form, a vector more", oldHeader + TextColumns("", "") + "30.5 31.5\n",
         {at + "19 of a memory buffer: \"30.5\"" + six, "col2 has different size than col1"},
         true},
    };
    for (const TextCase& c : cases) {
        for (const bool wholeFile : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (wholeFile ? ", ReadFile" : ", Read"));
            // In Read mode, cases whose extra text lies wholly after the table expect no errors.
            const std::vector<std::string> errors =
                wholeFile || !c.onlyAfterTheTable ? c.errors : std::vector<std::string>{};
            FeatureTable table(FeatureDefinition("words"), 0, 0);
            auto buffer = LumivexTest::MemoryBufferWith(c.bytes);
            LumivexTest::LogCapture log;
            const bool ok = wholeFile ? Table::ReadFile(&table, buffer.get())
                                      : Table::Read(&table, buffer.get(), -1);
            // A read succeeds exactly when no error is expected.
            EXPECT_EQ(ok, errors.empty());
            EXPECT_EQ(ReaderErrors(log), errors);
            // No ERROR is logged on any other category either.
            EXPECT_EQ(log.Count("ERROR"), errors.size());
            // A failed read leaves the table empty, whatever was read before the failure.
            if (!ok) {
                EXPECT_EQ(table.GetSize(), 0);
                continue;
            }
            ASSERT_EQ(table.GetSize(), 3);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(table.Identifiers()[i], kIds[i]);
            EXPECT_EQ(table.Vectors().GetVectorLength(), 2);
            EXPECT_EQ(table.Vectors().GetVectorData(2)[1], 21.5);
        }
    }
}

// Names and info come from the header lines. Unnamed columns get empty names, and there are nine
// names in all.
TEST(TableRead, HeaderNamesColumnsAndInfo)
{
    FeatureTable table(FeatureDefinition("words"), 0, 0);
    const std::string bytes = TableHeader(kHeaderLines) + Identifiers(kIds) + Vectors(3, 2);
    auto buffer = LumivexTest::MemoryBufferWith(bytes);
    ASSERT_TRUE(Table::Read(&table, buffer.get(), -1));
    EXPECT_EQ(table.GetNames()[0], "object");
    EXPECT_EQ(table.GetNames()[1], "sift");
    EXPECT_EQ(table.GetNames()[2], "");
    EXPECT_EQ(table.GetNames().size(), 9u);
    EXPECT_EQ(table.GetInfo(), "codebook of 3 words");
    EXPECT_EQ(table.Vectors().GetVectorLength(), 2);
    EXPECT_EQ(table.Vectors().GetVectorData(2)[1], 21.5);
    // After reading all columns, the buffer stands at the end of the bytes.
    EXPECT_EQ(buffer->GetPosition(), static_cast<long long>(bytes.size()));

    // With column 1 only the buffer stands right after it.
    FeatureTable first(FeatureDefinition("words"), 0, 0);
    auto again = LumivexTest::MemoryBufferWith(bytes);
    ASSERT_TRUE(Table::Read(&first, again.get(), 1));
    // 1152 header bytes plus the 200 + 48 bytes of the identifier record.
    EXPECT_EQ(again->GetPosition(), static_cast<long long>(1152 + 200 + 6 * 8));
    EXPECT_EQ(first.Identifiers()[2], kIds[2]);
}

TEST(TableRead, ReadsCompressedVectors)
{
    Array::Array2dScalarReal64 vectors(5, 3, 0, 0);
    for (int i = 0; i < 15; ++i)
        vectors.Data()[i] = i * 0.25;
    IOBuffer column(4096);
    Array::WriteRaw(&vectors, &column, 3);
    const std::string compressed = LumivexTest::BytesWritten(column);

    auto buffer = LumivexTest::MemoryBufferWith(TableHeader(kHeaderLines) + Identifiers(kIds) + compressed);
    FeatureTable table(FeatureDefinition("words"), 0, 0);
    ASSERT_TRUE(Table::Read(&table, buffer.get(), -1));
    EXPECT_EQ(table.GetSize(), 3);
    EXPECT_EQ(table.Vectors().GetVectorLength(), 5);
    // Row 2, element 4 is value 14 of the array, 3.5.
    EXPECT_EQ(table.Vectors().GetVectorData(2)[4], 14 * 0.25);
}

TEST(TableRead, ReadsAtTheBufferPositionSoRecordsCanFollowOthers)
{
    // The header text has no newline after its size, and 77 bytes of other data come before it.
    const std::string prefix(77, 'x');
    const std::string bytes = prefix + TableHeader("oskavitableversion: 2, columns: 2, size: 3") +
                              Identifiers(kIds) + Vectors(3, 4);
    auto buffer = LumivexTest::MemoryBufferWith(bytes);
    // Reading starts at the current position; error messages report that position as startPos.
    buffer->SetPosition(77);
    FeatureTable table(FeatureDefinition("words"), 0, 0);
    ASSERT_TRUE(Table::Read(&table, buffer.get(), -1));
    EXPECT_EQ(table.GetSize(), 3);
    EXPECT_EQ(table.Vectors().GetVectorLength(), 4);

    // A version 1 header at the same offset is refused.
    auto bad = LumivexTest::MemoryBufferWith(prefix + TableHeader("oskavitableversion: 1"));
    bad->SetPosition(77);
    LumivexTest::LogCapture log;
    EXPECT_FALSE(Table::Read(&table, bad.get(), -1));
    EXPECT_TRUE(log.Has("ERROR", kCategory,
                        "Header is not compatible: res==0 (should be 2), size==0, columns==0, "
                        "startPos==77"));
    // A null table is refused with "No table"; ReadOldHeader also returns false for it.
    EXPECT_FALSE(Table::Read(nullptr, bad.get(), -1));
    EXPECT_TRUE(log.Has("ERROR", kCategory, "No table"));
    EXPECT_FALSE(Table::ReadOldHeader(nullptr, bad.get()));
}

// The old form: a first line starting with the marker, an info line and nine name lines. After
// them come a 2 x 1 record of packed identifiers and the vectors.
TEST(TableRead, OldFormWithPackedIdentifiers)
{
    // 1 in bits 56-63, 2 in bits 48-55, 3 in bits 32-47, 4 in bits 0-31; and
    // the same with all ones in bits 0-31.
    const std::uint64_t packed = (1ULL << 56) | (2ULL << 48) | (3ULL << 32) | 4ULL;
    const std::uint64_t negative = (1ULL << 56) | (2ULL << 48) | (3ULL << 32) | 0xFFFFFFFFULL;
    std::string bytes = "Oskavi::Table written long ago\ncodebook info\n";
    const char* names[] = {"object", "sift", "", "", "", "", "", "", ""};
    for (const char* name : names)
        bytes += std::string(name) + "\n";
    bytes += RawRecord<std::uint64_t>("uint64", 2, 1, std::vector<std::uint64_t>{packed, negative});
    bytes += Vectors(2, 3);
    auto buffer = LumivexTest::MemoryBufferWith(bytes);
    FeatureTable table(FeatureDefinition("words"), 0, 0);
    LumivexTest::LogCapture log;
    ASSERT_TRUE(Table::Read(&table, buffer.get(), -1));
    EXPECT_EQ(log.Count("ERROR"), 0u);
    EXPECT_EQ(table.GetInfo(), "codebook info");
    EXPECT_EQ(table.GetNames(), std::vector<std::string>(names, names + 9));
    EXPECT_EQ(table.GetSize(), 2);
    // The top byte stays in the top byte of the second half. Bits 48-55 move to bits 40-47 of the
    // first half, and bits 32-47 to its bits 0-15. The low 32 bits go sign-extended into the
    // second half, which is why an all-ones low word gives ~0.
    EXPECT_EQ(table.Identifiers()[0], Quid((2ULL << 40) | 3ULL, (1ULL << 56) | 4ULL));
    EXPECT_EQ(table.Identifiers()[1], Quid((2ULL << 40) | 3ULL, ~0ULL));
    EXPECT_EQ(table.Vectors().GetVectorData(1)[2], 12.5);
}

// The lines of the old form, read from a file, end where the file buffers
// end a line, but may be of any length: a long info text or name does not
// spill into the lines after it.
TEST(TableRead, OldFormLinesOfAnyLength)
{
    // The info is over 2 MiB and one name is 3 MiB, so each spans far more than one short read.
    const std::string info(2 * 1048576 + 7, 'i');
    const std::string name(3 * 1048576, 'n');
    // "object\r\n" must give "object", and the line "sift\rold" must give the name "sift". What
    // follows is six empty names and then the records.
    const std::string bytes =
        "Oskavi::Table\n" + info + "\nobject\r\n" + name + "\nsift\rold\n\n\n\n\n\n\n" +
        RawRecord<std::uint64_t>("uint64", 2, 1, std::vector<std::uint64_t>{1, 2}) + Vectors(2, 3);
    LumivexTest::TempDir dir;
    LumivexTest::WriteWholeFile(dir.File("old.tab"), bytes);
    Oskavi::Util::IOBufferFile file(dir.File("old.tab"), true, false, false);
    FeatureTable table(FeatureDefinition("words"), 0, 0);
    LumivexTest::LogCapture log;
    ASSERT_TRUE(Table::Read(&table, &file, -1));
    EXPECT_EQ(log.Count("ERROR"), 0u) << ::testing::PrintToString(log.Of("ERROR"));
    EXPECT_TRUE(table.GetInfo() == info);
    const std::vector<std::string> names = {"object", name, "sift", "", "", "", "", "", ""};
    EXPECT_TRUE(table.GetNames() == names);
    ASSERT_EQ(table.GetSize(), 2);
    EXPECT_EQ(table.Vectors().GetVectorData(1)[2], 12.5);
    // Reading consumes the whole file.
    EXPECT_EQ(file.GetPosition(), file.Size());
}

TEST(TableRead, ConvertOldIdentifierMovesEachField)
{
    struct Case
    {
        std::uint64_t packed, first, second;
    };
    // Each case moves one field: the top byte stays put, and bits 48-55 go to the first half's
    // bits 40-47. Bits 32-47 go to its bits 0-15. The low 32 bits are sign-extended, so 0x80000000
    // becomes 0xFFFFFFFF80000000.
    const Case cases[] = {
        {0, 0, 0},
        {0xFF00000000000000ULL, 0, 0xFF00000000000000ULL},
        {0x00FF000000000000ULL, 0x0000FF0000000000ULL, 0},
        {0x0000FFFF00000000ULL, 0x000000000000FFFFULL, 0},
        {0x000000007FFFFFFFULL, 0, 0x000000007FFFFFFFULL},
        {0x0000000080000000ULL, 0, 0xFFFFFFFF80000000ULL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Table::ConvertOldIdentifier(c.packed), Quid(c.first, c.second)) << c.packed;
    }
}

} // namespace
