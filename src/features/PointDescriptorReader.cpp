#include "features/PointDescriptorReader.h"

#include "arrays/MatCreate.h"
#include "features/Yorn1CountLine.h"
#include "features/Yorn1PointLine.h"
#include "foundation/LineReader.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "BINDESC1 files are little-endian and read in native byte order");

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

using Array::Array2dScalarReal64;
typedef std::unique_ptr<Array2dScalarReal64> MatrixPtr;

// Bytes kept of a line that is only named in a message (a first line other
// than "YORN1", a line after the last point line): as many as the message
// shows, and one more, by which it tells that more followed.
const std::size_t kKeptForMessage = kShownTextBytes + 1;

log4cpp::Category& ReaderLog()
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Core.Feature.PointDescriptorIO.ReadBINDESC1FromBuffer");
    return sLog;
}

// A new rows x columns matrix (both at most INT_MAX, checked by the callers),
// or null when its block cannot be had; the allocator has then logged why.
MatrixPtr NewMatrix(std::int64_t rows, std::int64_t columns)
{
    MatrixPtr m(Core::Matrix::MatCreate<Array2dScalarReal64>(static_cast<int>(rows),
                                                              static_cast<int>(columns)));
    if (!m->Data())
        m.reset();
    return m;
}

// Reads exactly n bytes into dst; false after an ERROR when fewer arrive.
bool ReadBlock(Util::IOBuffer* buffer, void* dst, std::int64_t n)
{
    if (n <= 0)
        return true;
    const long long got = buffer->Read(dst, n);
    if (got != n) {
        LOG_ERROR(ReaderLog(), "Truncated BINDESC1 file: read " << got << " of " << n
                                                                << " bytes of "
                                                                << buffer->GetNameForMessages());
        return false;
    }
    return true;
}

std::string ReadBinary(Array2dScalarReal64*& points, Array2dScalarReal64*& descriptors,
                       Util::IOBuffer* buffer, bool wantPoints, bool wantDescriptors)
{
    log4cpp::Category& log = ReaderLog();
    LOG_DEBUG(log, "Reading header...");
    char type[8] = {0};
    unsigned char fields[16];
    const long long got = buffer->Read(type, 8) + buffer->Read(fields, 16);
    if (got != 24) {
        LOG_ERROR(log, "Truncated BINDESC1 header: " << 8 + got << " of 32 bytes in "
                                                     << buffer->GetNameForMessages());
        return "";
    }
    std::uint32_t e, d, n, bytesPerValue;
    std::memcpy(&e, fields, 4);
    std::memcpy(&d, fields + 4, 4);
    std::memcpy(&n, fields + 8, 4);
    std::memcpy(&bytesPerValue, fields + 12, 4);
    LOG_DEBUG(log, "Read full header");

    if (bytesPerValue != 8) {
        LOG_ERROR(log, "Can only read BINDESC1 with 8 bytes per element (double), not the "
                           << bytesPerValue << " of " << buffer->GetNameForMessages());
        return "";
    }
    if (e > INT_MAX || d > INT_MAX || n > INT_MAX) {
        LOG_ERROR(log, "BINDESC1 header counts out of range: "
                           << n << " points of " << e << " values and " << d
                           << " descriptor values in " << buffer->GetNameForMessages());
        return "";
    }
    if (wantPoints && e < 5) {
        LOG_ERROR(log, "BINDESC1 file " << buffer->GetNameForMessages() << " holds " << e
                                        << " values per point, fewer than the 5 of x, y, "
                                           "scale, orientation and cornerness");
        return "";
    }
    // The file is held to the size its header declares, whichever parts are
    // asked for, before anything is allocated: a hostile header cannot ask
    // for memory the file does not back, and a file with more bytes (a wrong
    // count, or two files run together) is not read as its first part.
    std::int64_t pointBytes = 0;
    std::int64_t descriptorBytes = 0;
    std::int64_t dataBytes = 0;
    const bool overflow =
        __builtin_mul_overflow(static_cast<std::int64_t>(n) * e, 8, &pointBytes) ||
        __builtin_mul_overflow(static_cast<std::int64_t>(n) * d, 8, &descriptorBytes) ||
        __builtin_add_overflow(pointBytes, descriptorBytes, &dataBytes);
    const long long available = buffer->Available();
    if (overflow || dataBytes > available) {
        LOG_ERROR(log, "Truncated BINDESC1 file: the header promises "
                           << n << " points of " << e << " values and " << d
                           << " descriptor values, but only " << available
                           << " bytes follow it in " << buffer->GetNameForMessages());
        return "";
    }
    if (dataBytes < available) {
        LOG_ERROR(log, "Damaged BINDESC1 file: the header promises "
                           << n << " points of " << e << " values and " << d
                           << " descriptor values, but " << available - dataBytes
                           << " bytes more follow them from byte "
                           << buffer->GetPosition() + dataBytes << " of "
                           << buffer->GetNameForMessages());
        return "";
    }

    MatrixPtr pointMatrix;
    if (wantPoints) {
        pointMatrix = NewMatrix(n, e);
        if (!pointMatrix || !ReadBlock(buffer, pointMatrix->Data(), pointBytes))
            return "";
    } else {
        buffer->Seek(pointBytes, SEEK_CUR);
    }
    MatrixPtr descriptorMatrix;
    if (wantDescriptors) {
        descriptorMatrix = NewMatrix(n, d);
        if (!descriptorMatrix || !ReadBlock(buffer, descriptorMatrix->Data(), descriptorBytes))
            return "";
    }
    if (wantPoints)
        points = pointMatrix.release();
    if (wantDescriptors)
        descriptors = descriptorMatrix.release();
    // The eight bytes as they stand, zero bytes included.
    return std::string(type, sizeof(type));
}

// Where a point line is, for messages: its number in the file and the file.
struct LineOfFile
{
    long long number;
    const std::string& file;
};

std::ostream& operator<<(std::ostream& out, const LineOfFile& line)
{
    return out << "line " << line.number << " of " << line.file;
}

// A descriptor-length or point-count line: one whole number in decimal,
// with an optional sign and blanks around it, that an int holds. False, after
// an ERROR naming the line, for anything else: a count is never read from
// the digits a line begins with ("2abc", "0.9").
bool ReadCount(const Yorn1CountLine& countLine, const char* what, int* count,
               const LineOfFile& line)
{
    if (!countLine.IsWholeNumber()) {
        LOG_ERROR(ReaderLog(), "Damaged YORN1 file: " << line << ": the " << what << " \""
                                                      << countLine.LineShown()
                                                      << "\" is not one whole number");
        return false;
    }
    if (!countLine.IsCount()) {
        LOG_ERROR(ReaderLog(), "Damaged YORN1 file: " << line << ": the " << what << " \""
                                                      << countLine.NumberShown()
                                                      << "\" is out of the range of a count");
        return false;
    }
    *count = countLine.Count();
    return true;
}

std::string ReadText(Array2dScalarReal64*& points, Array2dScalarReal64*& descriptors,
                     Util::IOBuffer* buffer, bool wantPoints, bool wantDescriptors)
{
    log4cpp::Category& log = ReaderLog();
    // Text files are always read from the start of their buffer, and their
    // lines may be of any length: a file of a long descriptor has lines of
    // many megabytes.
    buffer->SetPosition(0);
    Util::LineReader lines(buffer);
    std::string text;
    // The first line is "YORN1" in a good file; of any other, no more is kept
    // than its message shows.
    lines.Next(text, kKeptForMessage);
    if (text != "YORN1") {
        LOG_ERROR(log, "Unsupported region format: " << StringShownInMessage(text));
        return "";
    }
    const std::string file = buffer->GetNameForMessages();
    int counts[2] = {0, 0};
    const char* countNames[2] = {"descriptor length", "point count"};
    // The count lines are read in pieces, as point lines are: one that runs
    // on (a count and hundreds of megabytes of blanks) is never held.
    for (int k = 0; k < 2; ++k) {
        Yorn1CountLine countLine;
        if (!lines.NextInPieces(countLine)) {
            LOG_ERROR(log, "Truncated YORN1 file: the descriptor and point counts of "
                               << file << " are missing");
            return "";
        }
        if (!ReadCount(countLine, countNames[k], &counts[k], {lines.LinesRead(), file}))
            return "";
    }
    const int d = counts[0];
    const int n = counts[1];
    LOG_DEBUG(log, "Reading file; dimensionCount = " << d << "; pointCount = " << n);

    // Every point takes a line and every value at least one character, so the
    // counts are bounded by the bytes that follow before they size anything
    // (the reader has taken bytes beyond the lines it gave).
    const long long available = buffer->Size() - lines.Position();
    if (d < 0 || n < 0) {
        LOG_ERROR(log, "Negative count in YORN1 file: dimensionCount = "
                           << d << "; pointCount = " << n << " (lines 2 and 3 of " << file << ")");
        return "";
    }
    if (n > available || static_cast<std::int64_t>(n) * d > available) {
        LOG_ERROR(log, "Truncated YORN1 file: " << n << " points of " << d
                                                << " values cannot fit in the " << available
                                                << " bytes that follow the header of " << file);
        return "";
    }

    MatrixPtr pointMatrix;
    MatrixPtr descriptorMatrix;
    if (wantPoints && !(pointMatrix = NewMatrix(n, 5)))
        return "";
    if (wantDescriptors && !(descriptorMatrix = NewMatrix(n, d)))
        return "";

    // Every line is checked whole, whichever part is asked for: a line with
    // values missing or damaged is a damaged file, not a point whose values
    // are zero. A line is read in pieces and never held: of a long one, only
    // its values are kept, and of a damaged one no more than its message
    // shows, however long it runs on.
    const bool descriptorValuesWanted = wantDescriptors && d > 0;
    for (int i = 0; i < n; ++i) {
        Yorn1PointLine line(wantPoints ? pointMatrix->RowPtr(i) : nullptr,
                            descriptorValuesWanted ? descriptorMatrix->RowPtr(i) : nullptr, d,
                            lines.LinesRead() + 1, file, log);
        if (!lines.NextInPieces(line)) {
            LOG_ERROR(log, "Truncated YORN1 file: " << i << " of " << n << " point lines in "
                                                    << file);
            return "";
        }
        if (!line.End(i == n - 1, lines.EndedByLineFeed()))
            return "";
    }
    // More point lines than the header declares mean a wrong count or a
    // damaged file; white space and line ends after the last one do not.
    if (!lines.SkipWhiteSpace()) {
        lines.Next(text, kKeptForMessage);
        const LineOfFile where = {lines.LinesRead(), file};
        LOG_ERROR(log, "Damaged YORN1 file: " << where << ": \"" << StringShownInMessage(text)
                                              << "\" after the " << n
                                              << " point lines of the header");
        return "";
    }
    if (wantPoints)
        points = pointMatrix.release();
    if (wantDescriptors)
        descriptors = descriptorMatrix.release();
    return "CIRCLE";
}

} // namespace

std::string ReadBINDESC1FromBuffer(Array2dScalarReal64*& points,
                                   Array2dScalarReal64*& descriptors, Util::IOBuffer* buffer,
                                   bool wantPoints, bool wantDescriptors)
{
    if (!buffer) {
        LOG_ERROR(ReaderLog(), "No buffer to read point descriptors from");
        return "ERROR";
    }
    char magic[9] = {0};
    buffer->Read(magic, 8);
    const std::string text(magic);
    if (text == "BINDESC1")
        return ReadBinary(points, descriptors, buffer, wantPoints, wantDescriptors);
    if (text.compare(0, 5, "YORN1") == 0)
        return ReadText(points, descriptors, buffer, wantPoints, wantDescriptors);
    LOG_ERROR(ReaderLog(), "Unknown format to read point descriptors from: "
                               << StringShownInMessage(text));
    return "ERROR";
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
