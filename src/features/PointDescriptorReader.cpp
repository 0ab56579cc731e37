#include "features/PointDescriptorReader.h"

#include "arrays/MatCreate.h"
#include "foundation/Log.h"
#include "foundation/StringParser.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "BINDESC1 files are little-endian and read in native byte order");

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

using Array::Array2dScalarReal64;
typedef std::unique_ptr<Array2dScalarReal64> MatrixPtr;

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
                                                                << " bytes");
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
        LOG_ERROR(log, "Truncated BINDESC1 header: " << 8 + got << " of 32 bytes");
        return "";
    }
    std::uint32_t e, d, n, bytesPerValue;
    std::memcpy(&e, fields, 4);
    std::memcpy(&d, fields + 4, 4);
    std::memcpy(&n, fields + 8, 4);
    std::memcpy(&bytesPerValue, fields + 12, 4);
    LOG_DEBUG(log, "Read full header");

    if (bytesPerValue != 8) {
        LOG_ERROR(log, "Can only read BINDESC1 with 8 bytes per element (double)");
        return "";
    }
    if (e > INT_MAX || d > INT_MAX || n > INT_MAX) {
        LOG_ERROR(log, "BINDESC1 header counts out of range: " << n << " points of " << e
                                                              << " values and " << d
                                                              << " descriptor values");
        return "";
    }
    if (wantPoints && e < 5) {
        LOG_ERROR(log, "BINDESC1 file holds " << e << " values per point, fewer than the 5 of "
                                                     "x, y, scale, orientation and cornerness");
        return "";
    }
    // Each block is checked against the bytes that follow before anything is
    // allocated, so a hostile header cannot ask for memory the file does not
    // back.
    std::int64_t pointBytes = 0;
    std::int64_t descriptorBytes = 0;
    const bool overflow =
        __builtin_mul_overflow(static_cast<std::int64_t>(n) * e, 8, &pointBytes) ||
        __builtin_mul_overflow(static_cast<std::int64_t>(n) * d, 8, &descriptorBytes);
    const long long available = buffer->Available();
    std::int64_t needed = 0;
    const bool neededOverflow =
        overflow || __builtin_add_overflow(wantPoints || wantDescriptors ? pointBytes : 0,
                                           wantDescriptors ? descriptorBytes : 0, &needed);
    if (neededOverflow || needed > available) {
        LOG_ERROR(log, "Truncated BINDESC1 file: the header promises "
                           << n << " points of " << e << " values and " << d
                           << " descriptor values, but only " << available
                           << " bytes follow it");
        return "";
    }

    MatrixPtr pointMatrix;
    if (wantPoints) {
        pointMatrix = NewMatrix(n, e);
        if (!pointMatrix || !ReadBlock(buffer, pointMatrix->Data(), pointBytes))
            return "";
    } else if (!overflow && pointBytes <= available) {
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

// Whether the last point line of a file was read whole: a line feed ended it,
// or it ends in the ";" that closes every point line. A file cut inside its
// last line fails this.
bool LastLineComplete(Util::IOBuffer* buffer, std::string text)
{
    if (buffer->Available() > 0)
        return true;
    const long long end = buffer->GetPosition();
    if (end > 0 && buffer->SetPosition(end - 1)) {
        char last = 0;
        buffer->Read(&last, 1);
        if (last == '\n')
            return true;
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r'))
        text.pop_back();
    return !text.empty() && text.back() == ';';
}

std::string ReadText(Array2dScalarReal64*& points, Array2dScalarReal64*& descriptors,
                     Util::IOBuffer* buffer, bool wantPoints, bool wantDescriptors)
{
    log4cpp::Category& log = ReaderLog();
    // Text files are always read from the start of their buffer.
    buffer->SetPosition(0);
    const std::string first = buffer->ReadLine();
    if (first != "YORN1") {
        LOG_ERROR(log, "Unsupported region format: " << first);
        return "";
    }
    int counts[2] = {0, 0};
    for (int& count : counts) {
        if (buffer->Available() <= 0) {
            LOG_ERROR(log, "Truncated YORN1 file: the descriptor and point counts are missing");
            return "";
        }
        count = Util::StringParser(buffer->ReadLine(), 0).GetInt(' ', false, false);
    }
    const int d = counts[0];
    const int n = counts[1];
    LOG_DEBUG(log, "Reading file; dimensionCount = " << d << "; pointCount = " << n);

    // Every point takes a line and every value at least one character, so the
    // counts are bounded by the bytes that follow before they size anything.
    const long long available = buffer->Available();
    if (d < 0 || n < 0) {
        LOG_ERROR(log, "Negative count in YORN1 file: dimensionCount = "
                           << d << "; pointCount = " << n);
        return "";
    }
    if (n > available || static_cast<std::int64_t>(n) * d > available) {
        LOG_ERROR(log, "Truncated YORN1 file: " << n << " points of " << d
                                                << " values cannot fit in the " << available
                                                << " bytes that follow the header");
        return "";
    }

    MatrixPtr pointMatrix;
    MatrixPtr descriptorMatrix;
    if (wantPoints && !(pointMatrix = NewMatrix(n, 5)))
        return "";
    if (wantDescriptors && !(descriptorMatrix = NewMatrix(n, d)))
        return "";

    for (int i = 0; i < n; ++i) {
        if (buffer->Available() <= 0) {
            LOG_ERROR(log, "Truncated YORN1 file: " << i << " of " << n << " point lines");
            return "";
        }
        const std::string text = buffer->ReadLine();
        Util::StringParser line(text, 0);
        const std::string region = line.GetString(';', true);
        if (wantPoints) {
            if (region.compare(0, 8, "<CIRCLE ") != 0) {
                LOG_ERROR(log, "Unsupported region: " << region);
                // The matrices made so far go with the unwinding.
                throw "Unsupported serialization type!";
            }
            Util::StringParser values(region, 0);
            values.GetString(' ', false);
            double* row = pointMatrix->RowPtr(i);
            for (int k = 0; k < 4; ++k)
                row[k] = values.GetDouble(' ', false, false);
            row[4] = values.GetDouble('>', false, false);
        }
        if (wantDescriptors && d > 0) {
            Util::StringParser values(line.GetString(';', true), 0);
            double* row = descriptorMatrix->RowPtr(i);
            for (int k = 0; k < d; ++k)
                row[k] = values.GetDouble(' ', false, false);
        }
        if (i == n - 1 && !LastLineComplete(buffer, text)) {
            LOG_ERROR(log, "Truncated YORN1 file: the last point line is cut short");
            return "";
        }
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
    LOG_ERROR(ReaderLog(), "Unknown format to read point descriptors from: " << text);
    return "ERROR";
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
