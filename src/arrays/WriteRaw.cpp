#include "arrays/WriteRaw.h"

#include "arrays/RawArrayFormat.h"
#include "foundation/Log.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>

namespace Oskavi {
namespace Core {
namespace Array {

namespace {

// One write that must go through whole; a short write is an ERROR.
bool WriteAll(Util::IOBuffer* buf, const void* data, long long n, log4cpp::Category& log)
{
    const long long written = buf->Write(data, n);
    if (written != n) {
        LOG_ERROR(log, "wrote " << written << " bytes instead of " << n);
        return false;
    }
    return true;
}

// The output area of one compressed piece, allocated once per record and big
// enough for the largest piece of its blocks.
class ZlibArea
{
public:
    explicit ZlibArea(long long largestPiece)
        : mBytes(compressBound(static_cast<uLong>(largestPiece)) + 32),
          mData(new (std::nothrow) Bytef[mBytes])
    {
    }
    Bytef* Data() const { return mData.get(); }
    uLong Bytes() const { return mBytes; }

private:
    uLong mBytes;
    std::unique_ptr<Bytef[]> mData;
};

// One block of rows: piece count, plain size, then per piece its compressed
// length and zlib's compress output of the next 16 MiB at most.
bool WriteZlib(Util::IOBuffer* buf, const unsigned char* data, long long blockBytes,
               const ZlibArea& area, log4cpp::Category& log)
{
    const std::int32_t nrPieces =
        static_cast<std::int32_t>((blockBytes + kRawPieceBytes - 1) / kRawPieceBytes);
    const std::int64_t size = blockBytes;
    if (!WriteAll(buf, &nrPieces, sizeof(nrPieces), log) || !WriteAll(buf, &size, sizeof(size), log))
        return false;
    for (long long done = 0; done < blockBytes;) {
        const long long piece = std::min(blockBytes - done, kRawPieceBytes);
        uLongf packed = area.Bytes();
        std::int32_t length = 0;
        if (area.Data() &&
            compress(area.Data(), &packed, data + done, static_cast<uLong>(piece)) == Z_OK) {
            length = static_cast<std::int32_t>(packed);
        } else {
            // An empty piece keeps the block's piece count right; the reader
            // reports it as damaged.
            LOG_ERROR(RawBufferLog(), "WriteZlib: Compression failed");
        }
        if (!WriteAll(buf, &length, sizeof(length), log) || !WriteAll(buf, area.Data(), length, log))
            return false;
        done += piece;
    }
    return true;
}

} // namespace

template <class ArrayT>
void WriteRaw(ArrayT* a, Util::IOBuffer* buf, int binary)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.WriteRaw");
    typedef typename ArrayT::StorType StorType;
    if (binary == 0) {
        LOG_ERROR(sLog, "Non-binary write has been eliminated");
        return;
    }
    if (binary == 2)
        binary = 1;

    const long long width = a->Width();
    const long long height = a->Height();
    const long long rowBytes = width * ArrayT::N * static_cast<long long>(sizeof(StorType));
    // Blocks of whole rows that fit one piece; one row per block when a
    // border interrupts the rows. An empty or over-long row gives 0: plain.
    long long rowsPerBlock = 0;
    if (binary > 1)
        rowsPerBlock = a->BorderWidth() != 0 ? 1 : (rowBytes > 0 ? kRawPieceBytes / rowBytes : 0);

    char header[kRawHeaderBytes + 1] = {};
    if (binary == 3)
        std::snprintf(header, sizeof(header),
                      "version: 3, binary: 1, type: %s, elemSize: %lld, width: %lld, height: "
                      "%lld, nr: %lld, zlib: %lld",
                      StorageTypeName<StorType>::Get(), static_cast<long long>(ArrayT::N), width,
                      height, 1LL, rowsPerBlock);
    else
        std::snprintf(header, sizeof(header),
                      "version: 1, binary: 1, type: %s, elemSize: %lld, width: %lld, height: "
                      "%lld, nr: %lld",
                      StorageTypeName<StorType>::Get(), static_cast<long long>(ArrayT::N), width,
                      height, 1LL);
    if (!WriteAll(buf, header, kRawHeaderBytes, sLog))
        return;

    if (rowsPerBlock < 1) {
        if (a->BorderWidth() == 0 || height < 1) {
            WriteAll(buf, a->RowPtr(0), rowBytes * height, sLog);
            return;
        }
        for (long long y = 0; y < height; ++y)
            if (!WriteAll(buf, a->RowPtr(y), rowBytes, sLog))
                return;
        return;
    }
    const ZlibArea area(binary == 3 ? std::min(std::min(rowsPerBlock, height) * rowBytes, kRawPieceBytes)
                                    : 0);
    for (long long y0 = 0; y0 < height; y0 += rowsPerBlock) {
        const long long n = std::min(rowsPerBlock, height - y0);
        if (binary > 3) {
            LOG_ERROR(RawBufferLog(), "WriteBzip not supported");
            continue;
        }
        if (!WriteZlib(buf, reinterpret_cast<const unsigned char*>(a->RowPtr(y0)), n * rowBytes,
                       area, sLog))
            return;
    }
}

template void WriteRaw<Array2dScalarReal64>(Array2dScalarReal64*, Util::IOBuffer*, int);

} // namespace Array
} // namespace Core
} // namespace Oskavi
