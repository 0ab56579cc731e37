/*
 * Builds the bytes of codebook files from a matrix of codewords, one word per row. The point-file
 * kinds write the matrix as the descriptors of made-up points. The raw kinds hand WriteRaw the
 * whole matrix with the argument 1 or 3. The table kind joins a padded text header, an identifier
 * column and the codewords as one raw record. Every kind except the table writes into an IOBuffer
 * and reads it back with BytesWritten.
 */
#include "support/CodebookFiles.h"

#include "arrays/WriteRaw.h"
#include "features/PointDescriptorWriter.h"
#include "foundation/IOBuffer.h"
#include "support/BufferSupport.h"

#include <cstdint>
#include <cstdio>

namespace LumivexTest {

using Oskavi::Core::Array::Array2dScalarReal64;

std::unique_ptr<Array2dScalarReal64> MatrixOf(const std::vector<std::vector<double>>& rows)
{
    // The width comes from the first row, so each row must hold at least that many values; an
    // empty list gives a 0 x 0 matrix.
    const std::int64_t width = rows.empty() ? 0 : static_cast<std::int64_t>(rows[0].size());
    auto matrix = std::make_unique<Array2dScalarReal64>(width, static_cast<std::int64_t>(rows.size()), 0, 0);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::int64_t j = 0; j < width; ++j)
            matrix->RowPtr(static_cast<std::int64_t>(r))[j] = rows[r][static_cast<std::size_t>(j)];
    return matrix;
}

namespace {

std::string TableFileBytes(Array2dScalarReal64& codebook)
{
    // The text header is padded with zero bytes to 1152 bytes; for 3 rows it begins
    // "oskavitableversion: 2, columns: 2, size: 3".
    const long long rows = codebook.Height();
    std::string bytes = "oskavitableversion: 2, columns: 2, size: " + std::to_string(rows) +
                        "\ncolumn1: object\ncolumn2: codebook\ninfo: test codebook\n";
    bytes.resize(1152, '\0');
    // Identifiers (0, r): the first words of all rows, then the second words.
    char header[200] = {0};
    // The column header fills a fixed 200-byte field, with zeros after the text.
    std::snprintf(header, sizeof(header),
                  "version: 1, binary: 1, type: uint64, elemSize: 1, width: %lld, height: 2, nr: 1",
                  rows);
    bytes.append(header, sizeof(header));
    // There are 2 * rows words: the first rows stay 0 and the next hold 0 up to rows - 1, so 3
    // rows give 0 0 0 0 1 2. They are appended in the machine's own byte order.
    std::vector<std::uint64_t> words(static_cast<std::size_t>(2 * rows), 0);
    for (long long r = 0; r < rows; ++r)
        words[static_cast<std::size_t>(rows + r)] = static_cast<std::uint64_t>(r);
    bytes.append(reinterpret_cast<const char*>(words.data()), words.size() * sizeof(std::uint64_t));
    // The buffer has room for every value as 8 bytes, plus 1024 more.
    Oskavi::Util::IOBuffer column(1024 + codebook.Width() * rows * 8);
    Oskavi::Core::Array::WriteRaw(&codebook, &column, 1);
    return bytes + BytesWritten(column);
}

} // namespace

std::string CodebookFileBytes(const Array2dScalarReal64& codebook, CodebookKind kind)
{
    // WriteRaw and TableFileBytes take a non-const array, hence the cast.
    Array2dScalarReal64& words = const_cast<Array2dScalarReal64&>(codebook);
    const std::int64_t rows = codebook.Height();
    // The buffer is sized at 4096 bytes plus 64 per value and per row; 3 rows of 4 values give
    // 4096 + 768 + 192 = 5056.
    Oskavi::Util::IOBuffer buffer(4096 + 64 * codebook.Width() * rows + 64 * rows);
    switch (kind) {
    case CodebookKind::Yorn1:
    case CodebookKind::Bindesc1: {
        // Each point row has 5 values, of which the first three are set, so each codeword has its
        // own position: row 2 lies at (102, 198), with a third value of 1.5.
        Array2dScalarReal64 points(5, rows, 0, 0);
        for (std::int64_t r = 0; r < rows; ++r) {
            double* p = points.RowPtr(r);
            p[0] = 100.0 + r;
            p[1] = 200.0 - r;
            p[2] = 1.5;
        }
        // BINDESC1 gets the name padded with two spaces to eight characters; YORN1 gets it
        // unpadded.
        if (kind == CodebookKind::Yorn1)
            Oskavi::Core::Feature::WriteYORN1ToBuffer(&buffer, &points, &codebook, "CIRCLE");
        else
            Oskavi::Core::Feature::WriteBINDESC1ToBuffer(&buffer, &points, &codebook, "CIRCLE  ");
        break;
    }
    case CodebookKind::Raw:
        Oskavi::Core::Array::WriteRaw(&words, &buffer, 1);
        break;
    case CodebookKind::RawCompressed:
        Oskavi::Core::Array::WriteRaw(&words, &buffer, 3);
        break;
    // The table kind returns its own string, and the buffer above stays unused.
    case CodebookKind::Table:
        return TableFileBytes(words);
    }
    return BytesWritten(buffer);
}

const char* CodebookKindName(CodebookKind kind)
{
    switch (kind) {
    case CodebookKind::Yorn1:
        return "YORN1";
    case CodebookKind::Bindesc1:
        return "BINDESC1";
    case CodebookKind::Raw:
        return "raw";
    case CodebookKind::RawCompressed:
        return "raw compressed";
    case CodebookKind::Table:
        return "table";
    }
    // This is reached only by a value outside the listed kinds.
    return "";
}

} // namespace LumivexTest
