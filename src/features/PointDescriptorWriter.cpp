#include "features/PointDescriptorWriter.h"

#include "foundation/Log.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "BINDESC1 files are little-endian and written in native byte order");

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

typedef Array::Array2dScalarReal64 Matrix;

// The longest text of one double: "-1.23457e-308".
const int kMaxDoubleText = 16;

// Writes v at out as a default output stream writes a double in the "C"
// locale ("%.6g": 100, 0.5, 12.3457, 1.23457e+06, 1e-07, -0, inf, -nan) and
// returns the end. Whole numbers below a million, the bulk of descriptor
// values, take a short path with the same text.
char* AppendDouble(char* out, double v)
{
    if (v > -1e6 && v < 1e6 && v == static_cast<double>(static_cast<int>(v)) &&
        !(v == 0.0 && std::signbit(v)))
        return std::to_chars(out, out + kMaxDoubleText, static_cast<int>(v)).ptr;
    return std::to_chars(out, out + kMaxDoubleText, v, std::chars_format::general, 6).ptr;
}

// Hands n bytes to the buffer; false after an ERROR when it took fewer.
bool WriteAll(Util::IOBuffer* buffer, const void* data, std::int64_t n, log4cpp::Category& log)
{
    if (n <= 0)
        return true;
    const long long written = buffer->Write(data, n);
    if (written != n) {
        LOG_ERROR(log, "Failed to write point/descriptor file: " << written << " of " << n
                                                                 << " bytes written");
        return false;
    }
    return true;
}

// What both formats write: N points of E values and D descriptor values, of
// which the descriptor matrix holds the first descriptorRows rows.
struct FileShape
{
    std::int64_t n = 0;
    std::int64_t e = 0;
    std::int64_t d = 0;
    std::int64_t descriptorRows = 0;
};

// Checks the arguments and measures the matrices; logs the row mismatch that
// the writers go on after. False after an ERROR when there is nothing to write
// to or from.
bool Prepare(Util::IOBuffer* buffer, const Matrix* points, const Matrix* descriptors,
             log4cpp::Category& log, FileShape& shape)
{
    if (!buffer) {
        LOG_ERROR(log, "No buffer to write the point/descriptor file to");
        return false;
    }
    if (!points || !points->Data()) {
        LOG_ERROR(log, "No points matrix to write");
        return false;
    }
    shape.n = points->Height();
    shape.e = points->Width();
    if (!descriptors || descriptors->Height() < 1)
        return true;
    shape.d = descriptors->Width();
    shape.descriptorRows = std::min(descriptors->Height(), shape.n);
    if (descriptors->Height() != shape.n) {
        LOG_ERROR(log, "Dimension mismatch in points/descriptors: " << shape.n << " "
                                                                     << descriptors->Height());
    }
    return true;
}

// Writes `rows` rows of `width` doubles of a matrix, in one piece when they lie
// back to back.
bool WriteRows(Util::IOBuffer* buffer, const Matrix* matrix, std::int64_t rows,
               std::int64_t width, log4cpp::Category& log)
{
    if (rows <= 0 || width <= 0)
        return true;
    const std::int64_t rowBytes = width * static_cast<std::int64_t>(sizeof(double));
    if (matrix->RowStride() == width)
        return WriteAll(buffer, matrix->RowPtr(0), rows * rowBytes, log);
    for (std::int64_t r = 0; r < rows; ++r) {
        if (!WriteAll(buffer, matrix->RowPtr(r), rowBytes, log))
            return false;
    }
    return true;
}

} // namespace

bool WriteYORN1ToBuffer(Util::IOBuffer* buffer, const Matrix* points, const Matrix* descriptors,
                        const std::string& regionType)
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Core.Feature.PointDescriptorIO.WriteYORN1ToBuffer");
    FileShape shape;
    if (!Prepare(buffer, points, descriptors, sLog, shape))
        return false;
    const std::int64_t n = shape.n, e = shape.e, d = shape.d;
    const std::int64_t descriptorRows = shape.descriptorRows;

    if (!WriteAll(buffer, "YORN1\n", 6, sLog))
        return false;
    const std::string counts = std::to_string(d) + "\n" + std::to_string(n) + "\n";
    if (!WriteAll(buffer, counts.data(), static_cast<std::int64_t>(counts.size()), sLog))
        return false;

    // One line area for all points; each line goes to the buffer in one write.
    std::vector<char> line(regionType.size() + 8 + (e + d) * (kMaxDoubleText + 1));
    char* const begin = line.data();
    for (std::int64_t i = 0; i < n; ++i) {
        char* out = begin;
        *out++ = '<';
        out = std::copy(regionType.begin(), regionType.end(), out);
        const double* p = points->RowPtr(i);
        for (std::int64_t k = 0; k < e; ++k) {
            *out++ = ' ';
            out = AppendDouble(out, p[k]);
        }
        *out++ = '>';
        *out++ = ';';
        if (i < descriptorRows) {
            const double* v = descriptors->RowPtr(i);
            for (std::int64_t k = 0; k < d; ++k) {
                *out++ = ' ';
                out = AppendDouble(out, v[k]);
            }
        } else {
            for (std::int64_t k = 0; k < d; ++k) {
                *out++ = ' ';
                *out++ = '0';
            }
        }
        *out++ = ';';
        *out++ = '\n';
        if (!WriteAll(buffer, begin, out - begin, sLog))
            return false;
    }
    return true;
}

bool WriteBINDESC1ToBuffer(Util::IOBuffer* buffer, const Matrix* points,
                           const Matrix* descriptors, const std::string& regionType)
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Core.Feature.PointDescriptorIO.WriteBINDESC1ToBuffer");
    FileShape shape;
    if (!Prepare(buffer, points, descriptors, sLog, shape))
        return false;
    const std::int64_t n = shape.n, e = shape.e, d = shape.d;
    const std::int64_t descriptorRows = shape.descriptorRows;
    // The readers of these files take every count as a non-negative int.
    if (e > INT32_MAX || n > INT32_MAX || d > INT32_MAX) {
        LOG_ERROR(sLog, "Too many values for a BINDESC1 file: " << n << " points of " << e
                                                                << " and " << d << " values");
        return false;
    }

    std::string type = "UNKNOWN ";
    if (regionType.size() == 8)
        type = regionType;
    else
        LOG_ERROR(sLog, "Coding error: your datatype specification should be 8 bytes long");

    LOG_DEBUG(sLog, "Writing header...");
    unsigned char header[32];
    std::memcpy(header, "BINDESC1", 8);
    std::memcpy(header + 8, type.data(), 8);
    const std::uint32_t fields[4] = {static_cast<std::uint32_t>(e), static_cast<std::uint32_t>(d),
                                     static_cast<std::uint32_t>(n), 8};
    std::memcpy(header + 16, fields, sizeof(fields));
    if (!WriteAll(buffer, header, sizeof(header), sLog))
        return false;
    LOG_DEBUG(sLog, "Wrote full header");

    if (!WriteRows(buffer, points, n, e, sLog))
        return false;
    if (d == 0 || n <= 0)
        return true;
    if (!WriteRows(buffer, descriptors, descriptorRows, d, sLog))
        return false;
    const std::vector<double> zeros(d, 0.0);
    for (std::int64_t i = descriptorRows; i < n; ++i) {
        if (!WriteAll(buffer, zeros.data(), d * static_cast<std::int64_t>(sizeof(double)), sLog))
            return false;
    }
    return true;
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
