/*
 * Tests reading codebooks from in-memory buffers. ReadCodebookFromBuffer works out the file kind
 * from the leading bytes, returns a matrix of codewords or null, logs its complaints, and sets an
 * optional flag when memory was refused. Each test builds file bytes with the support helpers,
 * wraps them in a memory buffer, reads them, and then checks the matrix values and the ERROR lines
 * captured by LogCapture. The last tests cover turning a matrix or a table of random-forest nodes
 * into a FeatureTable and back, and GetCodebookLength, which derives a length from the last row's
 * identifier.
 */
#include "pipeline/CodebookReader.h"

#include "encoders/RandomForest.h"
#include "support/BufferSupport.h"
#include "support/CodebookFiles.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace Oskavi::Core::Feature;
using Oskavi::Quid;
using Oskavi::Core::Array::Array2dScalarReal64;
using LumivexTest::CodebookKind;

// Three codewords of four values that mix zeros, negatives and binary fractions such as 0.25 and
// 0.125; each is exactly representable as a double, so the checks can compare with EXPECT_EQ.
const std::vector<std::vector<double>> kWords = {
    {0.0, 0.0, 1.0, 2.0}, {10.0, -3.5, 0.25, 8.0}, {-1.0, 4.0, 6.0, 0.125}};

// Checks the matrix against rows element by element with exact equality, and tags each failure
// with "row,column". The ASSERTs return from this helper at the first null pointer or size
// mismatch, so the loop never indexes past the matrix.
void ExpectMatrix(const Array2dScalarReal64* m, const std::vector<std::vector<double>>& rows)
{
    ASSERT_TRUE(m);
    ASSERT_EQ(m->Height(), static_cast<std::int64_t>(rows.size()));
    // rows must hold at least one row, because the width is taken from rows[0].
    ASSERT_EQ(m->Width(), static_cast<std::int64_t>(rows[0].size()));
    EXPECT_EQ(m->BorderWidth(), 0);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t j = 0; j < rows[r].size(); ++j)
            EXPECT_EQ(m->RowPtr(static_cast<std::int64_t>(r))[j], rows[r][j]) << r << "," << j;
}

TEST(CodebookReader, RecognisesEveryKindOfFileByItsFirstBytes)
{
    auto words = LumivexTest::MatrixOf(kWords);
    // Every kind the helpers can write goes round the same trip, and each one must give back
    // kWords unchanged.
    for (CodebookKind kind : {CodebookKind::Yorn1, CodebookKind::Bindesc1, CodebookKind::Raw,
                              CodebookKind::RawCompressed, CodebookKind::Table}) {
        SCOPED_TRACE(LumivexTest::CodebookKindName(kind));
        auto buffer = LumivexTest::MemoryBufferWith(LumivexTest::CodebookFileBytes(*words, kind));
        // The reader starts from the beginning, wherever the buffer stands.
        buffer->SetPosition(buffer->Size() / 2);
        LumivexTest::LogCapture log;
        // The flag starts true so that the test shows a successful read clears it.
        bool memoryRanOut = true;
        std::unique_ptr<Array2dScalarReal64> codebook(
            ReadCodebookFromBuffer(buffer.get(), &memoryRanOut));
        ExpectMatrix(codebook.get(), kWords);
        EXPECT_EQ(log.Count("ERROR"), 0u);
        EXPECT_FALSE(memoryRanOut);
    }
}

TEST(CodebookReader, GivesOneCodewordPerDescriptorOfAPointFile)
{
    // 200 codewords of 128 integer values in 0..511. For example, r = 3 and j = 10 gives 394, and
    // r = 4 and j = 0 wraps to 512 % 512 = 0.
    std::vector<std::vector<double>> rows(200, std::vector<double>(128));
    for (int r = 0; r < 200; ++r)
        for (int j = 0; j < 128; ++j)
            rows[r][j] = (r * 128 + j) % 512;
    auto words = LumivexTest::MatrixOf(rows);
    auto buffer = LumivexTest::MemoryBufferWith(
        LumivexTest::CodebookFileBytes(*words, CodebookKind::Bindesc1));
    std::unique_ptr<Array2dScalarReal64> codebook(ReadCodebookFromBuffer(buffer.get()));
    ExpectMatrix(codebook.get(), rows);
}

TEST(CodebookReader, FilesOfNoKnownKindAreTakenForTableFiles)
{
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {{"text", "just some words\n"}, {"empty", ""}, {"zero first", std::string(3000, '\0')}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto buffer = LumivexTest::MemoryBufferWith(c.bytes);
        LumivexTest::LogCapture log;
        std::unique_ptr<Array2dScalarReal64> codebook(ReadCodebookFromBuffer(buffer.get()));
        ASSERT_TRUE(codebook);
        EXPECT_EQ(codebook->Height(), 0);
        EXPECT_EQ(log.Count("ERROR"), 1u); // the table reader's own
    }
}

TEST(CodebookReader, TablesWhoseCountsDisagreeGiveNoCodewords)
{
    auto three = LumivexTest::MatrixOf(kWords);
    auto two = LumivexTest::MatrixOf({kWords[0], kWords[1]});
    const std::string threeBytes = LumivexTest::CodebookFileBytes(*three, CodebookKind::Table);
    const std::string twoBytes = LumivexTest::CodebookFileBytes(*two, CodebookKind::Table);
    // Both files hold a 1152-byte table header, then the identifier column as
    // one raw record of a 200-byte header and two rows of 64-bit words.
    const std::size_t threeVectors = 1152 + 200 + 2 * 3 * 8;
    const std::size_t twoVectors = 1152 + 200 + 2 * 2 * 8;
    std::string headerSaysFour = threeBytes;
    // Only the first "size: 3", the one in the table header, becomes "size: 4" (7 characters), so
    // the header claims four rows while both columns still hold three.
    headerSaysFour.replace(headerSaysFour.find("size: 3"), 7, "size: 4");
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"three identifiers, two vectors",
         threeBytes.substr(0, threeVectors) + twoBytes.substr(twoVectors)},
        {"header says four rows, columns hold three", headerSaysFour},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto buffer = LumivexTest::MemoryBufferWith(c.bytes);
        LumivexTest::LogCapture log;
        std::unique_ptr<Array2dScalarReal64> codebook(ReadCodebookFromBuffer(buffer.get()));
        // Either refusal is accepted: a null pointer or an empty matrix.
        EXPECT_TRUE(!codebook || codebook->Height() == 0);
        EXPECT_GE(log.Count("ERROR"), 1u);
    }
}

// A file that a reader refuses is no want of memory: the caller blames the
// file.
TEST(CodebookReader, YieldsNothingWithoutABufferOrWhenAReaderFails)
{
    bool memoryRanOut = true;
    // A null buffer gives null and still clears the memory flag.
    EXPECT_EQ(ReadCodebookFromBuffer(nullptr, &memoryRanOut), nullptr);
    EXPECT_FALSE(memoryRanOut);
    // Four files that stop short or are damaged: a YORN1 header with no codeword count, a BINDESC1
    // marker alone, a raw header line with no values, and a YORN1 codeword with 2 of its 4
    // declared values.
    for (const char* bytes : {"YORN1\n4\n", "BINDESC1", "version: 1, binary: 1, type: real64",
                              "YORN1\n4\n1\n<CIRCLE 1 1 1 0 0>; 1 2;\n"}) {
        auto buffer = LumivexTest::MemoryBufferWith(bytes);
        LumivexTest::LogCapture log;
        memoryRanOut = true;
        EXPECT_EQ(ReadCodebookFromBuffer(buffer.get(), &memoryRanOut), nullptr) << bytes;
        EXPECT_GE(log.Count("ERROR"), 1u) << bytes;
        EXPECT_FALSE(memoryRanOut) << bytes;
    }
}

// A buffer of a point file whose reader is refused memory of its own (a
// line held whole, say) once the kind of the file is known.
class BufferThatRunsOutOfMemory : public Oskavi::Util::IOBuffer
{
public:
    // The first call hands out at most n bytes of a YORN1 header. Every later call throws
    // std::bad_alloc, because the post-increment lets only the call that sees mReads at 0 through.
    long long Read(void* dst, long long n) override
    {
        if (mReads++ > 0)
            throw std::bad_alloc();
        const std::string bytes = "YORN1\n4\n1\n";
        const long long copied = std::min(n, static_cast<long long>(bytes.size()));
        std::memcpy(dst, bytes.data(), static_cast<std::size_t>(copied));
        return copied;
    }

private:
    int mReads = 0;
};

// Memory that the system refuses to a reader gives no codebook, and says so,
// rather than ending the run with an exception that names no file.
TEST(CodebookReader, MemoryRefusedToAReaderGivesNothingAndSaysSo)
{
    BufferThatRunsOutOfMemory buffer;
    // The flag starts false, so the test shows the reader sets it when it catches the refusal.
    bool memoryRanOut = false;
    EXPECT_EQ(ReadCodebookFromBuffer(&buffer, &memoryRanOut), nullptr);
    EXPECT_TRUE(memoryRanOut);
}

// A text raw codebook ends with its values: a value more than its header
// declares, or any other text after them, gives no codewords.
TEST(CodebookReader, TextRawCodebookWithTextAfterItsValuesGivesNoCodewords)
{
    // The header declares a 2 x 2 matrix, so exactly four values belong to it.
    const std::string header = "version: 1, binary: 0, type: real64, elemSize: 1, width: 2, height: 2, nr: 1\n";
    // Three kinds of trailing text: a fifth value, a comment line, and a value placed after blank
    // lines.
    for (const char* rest : {"5\n", "# two codewords\n", "\n\n0.5"}) {
        auto buffer = LumivexTest::MemoryBufferWith(header + "1 2\n3 4\n" + rest);
        LumivexTest::LogCapture log;
        EXPECT_EQ(ReadCodebookFromBuffer(buffer.get()), nullptr) << rest;
        EXPECT_EQ(log.Count("ERROR"), 1u) << rest;
    }
    // Blank lines and spaces after the last value are accepted; Value(1, 1) is the fourth and last
    // value, 4.
    auto buffer = LumivexTest::MemoryBufferWith(header + "1 2\n3 4\n\n  \n");
    std::unique_ptr<Oskavi::Core::Array::Array2dScalarReal64> codebook(
        ReadCodebookFromBuffer(buffer.get()));
    ASSERT_NE(codebook, nullptr);
    EXPECT_EQ(codebook->Value(1, 1), 4.0);
}

// A text table codebook ends with its last column, as a text raw codebook
// ends with its values: a codeword more than its header declares, or any
// other text after it, gives no codewords; white space after it is nothing.
TEST(CodebookReader, TextTableCodebookWithTextAfterItsLastColumnGivesNoCodewords)
{
    std::string header = "oskavitableversion: 2, columns: 2, size: 2\n";
    header.resize(1152, '\0');
    // Two text raw columns follow: uint64 identifiers as 2 rows of 2 words, then the real64
    // codewords as 2 rows of 2 values. Their lines run from 2 to 7.
    const std::string table =
        header + "version: 1, binary: 0, type: uint64, elemSize: 1, width: 2, height: 2, nr: 1\n"
                 "0 0\n0 1\n"
                 "version: 1, binary: 0, type: real64, elemSize: 1, width: 2, height: 2, nr: 1\n"
                 "1 2\n3 4\n";
    const struct
    {
        const char* rest;
        const char* error;
    } cases[] = {
        {"5 6\n", "8 of a memory buffer: \"5\""},
        {"# two codewords\n", "8 of a memory buffer: \"#\""},
        {"\n\n0.5", "10 of a memory buffer: \"0.5\""},
    };
    for (const auto& c : cases) {
        auto buffer = LumivexTest::MemoryBufferWith(table + c.rest);
        LumivexTest::LogCapture log;
        std::unique_ptr<Array2dScalarReal64> codebook(ReadCodebookFromBuffer(buffer.get()));
        EXPECT_TRUE(!codebook || codebook->Height() == 0) << c.rest;
        // The error comes from ReadRaw reading the last column, and it names the line, the first
        // token it did not expect, and the 4 values its header declares.
        EXPECT_TRUE(log.Has("ERROR", "Oskavi.Core.Array.ReadRaw",
                            std::string("Text after the last value at line ") + c.error +
                                " (the header declares 4 values)"))
            << ::testing::PrintToString(log.Of("ERROR"));
    }
    // White space alone after the last column still gives the 2 x 2 codebook.
    auto buffer = LumivexTest::MemoryBufferWith(table + "\n  \n");
    std::unique_ptr<Array2dScalarReal64> codebook(ReadCodebookFromBuffer(buffer.get()));
    ExpectMatrix(codebook.get(), {{1.0, 2.0}, {3.0, 4.0}});
}

// The point line of codeword r of a YORN1 codebook of 128 values: value j is
// r * 1000 + j / 4, written with the digits it needs. Values first to last
// (exclusive) are left out, or each written as replacement when one is given.
std::string CodewordLine(int r, int first = 0, int last = 0, const char* replacement = nullptr)
{
    // The point part is 23 characters long, and its ';' sits at index 22. The cases below rely on
    // that: replace(0, 22, ...) keeps the ';', and substr(23) keeps only the descriptor values.
    std::string line = "<CIRCLE 10 20 2.5 0 0>;";
    for (int j = 0; j < 128; ++j) {
        if (j >= first && j < last) {
            if (replacement)
                line += std::string(" ") + replacement;
            continue;
        }
        // Value j is r * 1000 + j / 4 with integer division, followed by a fraction of 25 * (j %
        // 4) hundredths. For example, r = 1 and j = 7 gives "1001" + ".75" = 1001.75, which equals
        // r * 1000 + 0.25 * j.
        line += " " + std::to_string(r * 1000 + j / 4);
        if (j % 4 != 0)
            line += "." + std::to_string(25 * (j % 4));
    }
    return line + ";";
}

// A YORN1 codebook of three codewords whose second line is the one given.
std::string Yorn1Codebook(const std::string& secondLine)
{
    return "YORN1\n128\n3\n" + CodewordLine(0) + "\n" + secondLine + "\n" + CodewordLine(2) +
           "\n";
}

TEST(CodebookReader, Yorn1CodebookWithADamagedCodewordGivesNoCodewords)
{
    // The whole file first, and a line of another region type, which a
    // codebook does not look at.
    const std::string whole = CodewordLine(1);
    std::string otherRegion = whole;
    // The 22-character circle is swapped for an ellipse with seven numbers, and the ';' and the
    // descriptor values are kept.
    otherRegion.replace(0, 22, "<ELLIPSE 10 20 2.5 0 0 1 1>");
    for (const std::string& line : {whole, otherRegion}) {
        auto buffer = LumivexTest::MemoryBufferWith(Yorn1Codebook(line));
        LumivexTest::LogCapture log;
        std::unique_ptr<Array2dScalarReal64> codebook(ReadCodebookFromBuffer(buffer.get()));
        ASSERT_TRUE(codebook) << line;
        ASSERT_EQ(codebook->Height(), 3);
        ASSERT_EQ(codebook->Width(), 128);
        for (int r = 0; r < 3; ++r)
            for (int j = 0; j < 128; ++j)
                EXPECT_EQ(codebook->RowPtr(r)[j], r * 1000 + 0.25 * j) << r << "," << j;
        EXPECT_EQ(log.Count("ERROR"), 0u);
    }

    // How the counts arise: dropping values 10 to 109 leaves 28; inserting " 7" right after the
    // ';' makes 129; the values 40 to 71 become 32 "abc" tokens; "<CIRCLE 30 40>" has 2 point
    // values; an empty line and "<CIRCLE>" have none.
    const struct
    {
        const char* name;
        std::string line;
        const char* error;
    } cases[] = {
        {"100 of 128 values lost", CodewordLine(1, 10, 110),
         "28 descriptor values, not the 128 of the header"},
        {"one value too many", CodewordLine(1).insert(23, " 7"),
         "129 descriptor values, not the 128 of the header"},
        {"32 values replaced by a word", CodewordLine(1, 40, 72, "abc"),
         "\"abc\" is not a number"},
        {"point part cut short", "<CIRCLE 30 40>;" + CodewordLine(1).substr(23),
         "2 point values, fewer than the 5 of x, y, scale, orientation and cornerness"},
        {"empty line", "",
         "0 point values, fewer than the 5 of x, y, scale, orientation and cornerness"},
        {"region word alone", "<CIRCLE>;" + CodewordLine(1).substr(23),
         "0 point values, fewer than the 5 of x, y, scale, orientation and cornerness"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto buffer = LumivexTest::MemoryBufferWith(Yorn1Codebook(c.line));
        LumivexTest::LogCapture log;
        EXPECT_EQ(ReadCodebookFromBuffer(buffer.get()), nullptr);
        EXPECT_EQ(log.Of("ERROR"),
                  std::vector<std::string>{
                      "Core.Feature.PointDescriptorIO.ReadBINDESC1FromBuffer: Damaged YORN1 file: "
                      "line 5 of a memory buffer: " +
                      std::string(c.error)});
    }
}

TEST(CodebookReader, MatrixToFeatureTable)
{
    auto words = LumivexTest::MatrixOf({{1.0, 2.0}, {3.0, 4.0}, {5.0, 6.0}});
    // The matrix rows become the vectors, the identifiers are Quid(0, row), and the definition has
    // no name.
    std::unique_ptr<FeatureTable> table(ReadCodebook_MatToFeatureTable(words.get()));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->GetDefinition().GetName(), "");
    ASSERT_EQ(table->GetSize(), 3);
    EXPECT_EQ(table->Vectors().GetVectorLength(), 2);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(table->Identifiers()[r], Quid(0, r));
        // Row r holds 2r + 1 and 2r + 2; for example, row 2 holds 5 and 6.
        EXPECT_EQ(table->Vectors().GetVectorData(r)[0], 2.0 * r + 1.0);
        EXPECT_EQ(table->Vectors().GetVectorData(r)[1], 2.0 * r + 2.0);
    }
    EXPECT_EQ(ReadCodebook_MatToFeatureTable(nullptr), nullptr);
}

TEST(CodebookReader, ForestNodesInFeatureTableFormAndTheirCodebookLength)
{
    RandomTreeTable nodes;
    // Read back below as codeword, dimension and threshold: codeword -1, dimension 5 and threshold
    // 0.25.
    nodes.Add(-1, 5, 0.25);
    nodes.Add(7, 0, 1.5);
    std::unique_ptr<FeatureTable> table(MakeFeatureTable(&nodes));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->GetDefinition().AsString(), sRandomForestMarker);
    ASSERT_EQ(table->GetSize(), 2);
    // Codeword -1 becomes word 1 with only the top bit set, and codeword 7 is stored as 7.
    EXPECT_EQ(table->Identifiers()[0], Quid(0, 0x8000000000000000ULL));
    EXPECT_EQ(table->Identifiers()[1], Quid(0, 7));
    EXPECT_EQ(table->Vectors().GetVectorData(0)[0], 5.0);
    EXPECT_EQ(table->Vectors().GetVectorData(0)[1], 0.25);
    EXPECT_EQ(table->Vectors().GetVectorData(1)[0], 0.0);
    EXPECT_EQ(table->Vectors().GetVectorData(1)[1], 1.5);
    // The last row's word is 7, and the length is one more than that, 8.
    EXPECT_EQ(GetCodebookLength(table.get()), 8);

    // And back: the marker survives through the top byte of word 1 only.
    std::unique_ptr<RandomTreeTable> back(MakeRandomTreeTable(table.get()));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->GetRowCount(), 2);
    // The -1 comes back out of the top bit of the identifier.
    EXPECT_EQ(back->CodeWords()[0], -1);
    EXPECT_EQ(back->Dimensions()[0], 5);
    EXPECT_EQ(back->Thresholds()[0], 0.25);
    EXPECT_EQ(back->CodeWords()[1], 7);
}

TEST(CodebookReader, CodebookLengthOfTablesWithoutAUsableLastRow)
{
    EXPECT_EQ(GetCodebookLength(nullptr), 0);
    // A table that holds no rows has no last row, so its length is 0.
    FeatureTable empty(FeatureDefinition(sRandomForestMarker), 4, 2);
    EXPECT_EQ(GetCodebookLength(&empty), 0);

    const struct
    {
        std::uint64_t word;
        int length;
    } cases[] = {{0xFF00000000000004ULL, 5},   // bits above 40 are not counted
                 {0x000000007FFFFFFEULL, 0x7FFFFFFF},
                 {0x000000007FFFFFFFULL, 0},   // no int counts it
                 {0x000000FFFFFFFFFFULL, 0}};
    for (const auto& c : cases) {
        FeatureTable table(FeatureDefinition(sRandomForestMarker), 0, 2);
        // Each case table holds one row, so that row is the last one.
        table.Add(Quid(0, c.word), Oskavi::Core::Vector::VectorTem<double>(2));
        EXPECT_EQ(GetCodebookLength(&table), c.length) << std::hex << c.word;
    }
}

} // namespace
