#include "arrays/RawRecord.h"

#include "arrays/ArrayCreate.h"
#include "arrays/ArraySystem.h"
#include "arrays/RawArrayFormat.h"
#include "arrays/ReadRaw.h"

#include <algorithm>
#include <cstdint>

namespace Oskavi {
namespace Core {
namespace Array {

namespace {

// Whether count units of at least unitBytes each can start within the bytes
// left; the last one may be cut short (it is then reported as read short).
bool CountFitsData(long long count, long long unitBytes, long long available)
{
    if (count <= 1)
        return true;
    return count - 1 <= std::max(available, 0LL) / std::max(unitBytes, 1LL);
}

// Deflate makes at most this many bytes out of one compressed byte.
const long long kDeflateMaxRatio = 1032;

// Whether the compressed block at the position can give its wanted bytes,
// judged from its headers and piece lengths alone: the block says it holds
// them, its pieces are all there, and each piece is long enough to expand to
// its share. Leaves the position after the block.
bool CompressedBlockPresent(Util::IOBuffer* buf, long long wanted)
{
    std::uint32_t pieces = 0;
    long long total = 0;
    if (buf->Read(&pieces, sizeof(pieces)) != sizeof(pieces) ||
        buf->Read(&total, sizeof(total)) != sizeof(total) || total != wanted ||
        static_cast<long long>(pieces) * 4 > buf->Available())
        return false;
    long long remaining = total;
    for (std::uint32_t piece = 0; piece < pieces; ++piece) {
        std::int32_t length = 0;
        if (buf->Read(&length, sizeof(length)) != sizeof(length) || length < 0 ||
            length > buf->Available())
            return false;
        const long long share = std::min(remaining, kRawPieceBytes);
        if (length * kDeflateMaxRatio < share)
            return false;
        remaining -= share;
        buf->SetPosition(buf->GetPosition() + length);
    }
    return remaining == 0;
}

// Whether every compressed block of the record is there, checked before the
// destination is made: a few bytes declaring a huge array must not have it
// allocated. Sets recordEnd to the position after the last block, where the
// reading of the blocks ends too. Leaves the position where it was.
bool CompressedRecordPresent(Util::IOBuffer* buf, const RawRecord& r, long long dataStart,
                             long long* recordEnd)
{
    const long long back = buf->GetPosition();
    bool present = buf->SetPosition(dataStart);
    for (long long k = 0; present && k < r.mNr; ++k)
        for (long long y0 = 0; present && y0 < r.mHeight; y0 += r.mRowsPerBlock)
            present = CompressedBlockPresent(buf, std::min(r.mRowsPerBlock, r.mHeight - y0) *
                                                      r.mRowBytes);
    *recordEnd = buf->GetPosition();
    buf->SetPosition(back);
    return present;
}

// Whether all the values of the record follow, for the binary forms; logs why
// not. Plain values are counted; a short one is reported with the message of
// a short read, for the first array that falls short. Sets recordEnd to the
// position after the record's last byte.
bool BinaryRecordPresent(Util::IOBuffer* buf, const RawRecord& r, long long dataStart,
                         long long* recordEnd, log4cpp::Category& log)
{
    const long long available = std::max(buf->Size() - dataStart, 0LL);
    if (r.mRowsPerBlock >= 1) {
        if (CompressedRecordPresent(buf, r, dataStart, recordEnd))
            return true;
        LOG_ERROR(log, "Compressed blocks of " << r.mNr << " arrays of " << r.mWidth << " x "
                                               << r.mHeight << " are cut short or damaged");
        return false;
    }
    const long long arrayBytes = r.mRowBytes * r.mHeight;
    if (arrayBytes == 0 || r.mNr <= available / arrayBytes) {
        // The arrays were just seen to fit in the bytes available.
        *recordEnd = dataStart + r.mNr * arrayBytes;
        return true;
    }
    const long long whole = available / arrayBytes;
    LOG_ERROR(log, "read " << available - whole * arrayBytes << " bytes instead of "
                           << arrayBytes);
    return false;
}

// For a binary record that makes a whole file: whether the file ends where
// the record does. Bytes after it mean a wrong header (an image of twice the
// rows declared would be read as its top half) or a damaged file. False after
// an ERROR naming the file and the byte at which they begin.
bool NothingAfterBinaryRecord(Util::IOBuffer* buf, const RawRecord& r, long long recordEnd,
                              log4cpp::Category& log)
{
    const long long size = buf->Size();
    if (size <= recordEnd)
        return true;
    LOG_ERROR(log, "Bytes after the last value at byte "
                       << recordEnd << " of " << buf->GetNameForMessages() << ": "
                       << size - recordEnd << " bytes (the header declares "
                       << r.mWidth * r.mElemSize * r.mHeight * r.mNr << " values)");
    return false;
}

// Whether an array of the given size can exist at all, whatever the memory:
// sizes that the pixel loops count in 32 bits, and values whose bytes a
// 64-bit count holds.
template <class ArrayT>
bool ArraySizeCountable(long long width, long long height)
{
    if (width > INT32_MAX || height > INT32_MAX)
        return false;
    const std::int64_t count = ArrayStorageCount(width, height, 0, 0, ArrayT::N);
    std::int64_t bytes = 0;
    return count >= 0 &&
           !__builtin_mul_overflow(count,
                                   static_cast<std::int64_t>(sizeof(typename ArrayT::StorType)),
                                   &bytes);
}

} // namespace

template <class ArrayT>
bool ReadRecordHeader(Util::IOBuffer* buf, RawRecord& r, bool wholeFile, log4cpp::Category& log)
{
    const long long start = buf->GetPosition();
    if (!ReadRawHeader<ArrayT>(buf, &r.mVersion, &r.mBinary, &r.mElemSize, &r.mWidth, &r.mHeight,
                               &r.mNr, r.mCompressor, &r.mRowsPerBlock))
        return false;
    if (r.mVersion == 2) {
        LOG_ERROR(log, "Header type 2 holds no width and height: cannot read its arrays");
        return false;
    }
    const long long valueBytes = static_cast<long long>(sizeof(typename ArrayT::StorType));
    long long values = 0;
    long long records = 0;
    // Sizes no array can have, whatever the memory. Once they are known to
    // be countable, the products below cannot overflow. The rows per block
    // cut only binary values into blocks: text values are read as text.
    if (r.mWidth < 0 || r.mHeight < 0 || r.mNr < 0 || (r.mBinary != 0 && r.mRowsPerBlock < 0) ||
        !ArraySizeCountable<ArrayT>(r.mWidth, r.mHeight)) {
        LOG_ERROR(log, "Array of " << r.mWidth << " x " << r.mHeight << " (nr " << r.mNr
                                   << ") cannot be held");
        return false;
    }
    r.mRowBytes = r.mWidth * ArrayT::N * valueBytes;
    values = r.mWidth * ArrayT::N * r.mHeight;
    if (values == 0 && r.mNr > 1) {
        LOG_ERROR(log, "Header declares " << r.mNr << " empty arrays of " << r.mWidth << " x "
                                          << r.mHeight << "; a record holds at most one");
        return false;
    }
    const long long dataStart = r.mBinary != 0 ? start + kRawHeaderBytes : buf->GetPosition();
    // The binary values start after the whole header area: a record cut
    // short inside it holds none of them, even when it declares none.
    if (r.mBinary != 0 && buf->Size() < dataStart) {
        LOG_ERROR(log, "Header area cut short at byte " << buf->Size() << " of "
                                                        << buf->GetNameForMessages()
                                                        << ": the values start at byte "
                                                        << dataStart);
        return false;
    }
    const long long available = buf->Size() - dataStart;
    bool fits = false;
    if (r.mBinary == 0) {
        // Every text value takes at least its blank.
        fits = !__builtin_mul_overflow(values, r.mNr, &records) && CountFitsData(records, 1, available);
    } else if (r.mRowsPerBlock >= 1) {
        r.mBlocksPerArray = r.mHeight / r.mRowsPerBlock + (r.mHeight % r.mRowsPerBlock != 0);
        fits = !__builtin_mul_overflow(r.mBlocksPerArray, r.mNr, &records) &&
               CountFitsData(records, kRawBlockHeaderBytes, available);
    } else {
        fits = CountFitsData(r.mNr, r.mRowBytes * r.mHeight, available);
    }
    if (!fits) {
        LOG_ERROR(log, "Header declares " << r.mNr << " arrays of " << r.mWidth << " x "
                                          << r.mHeight << " but only " << available
                                          << " bytes follow");
        return false;
    }
    long long recordEnd = dataStart;
    if (r.mBinary != 0 && (!BinaryRecordPresent(buf, r, dataStart, &recordEnd, log) ||
                           (wholeFile && !NothingAfterBinaryRecord(buf, r, recordEnd, log))))
        return false;
    // Memory is weighed only once the file is known to hold the array, so
    // that a file cut short is reported as such whatever size it declares.
    // An array the file holds and memory cannot is refused as a block the
    // allocator refuses: the image fails for want of memory, not for its file.
    if (!ArrayFitsInMemory<ArrayT>(r.mWidth, r.mHeight)) {
        LOG_ERROR(log, "Array of " << r.mWidth << " x " << r.mHeight
                                   << " does not fit in memory");
        ArraySystem::Instance().ReportRefusal(static_cast<std::uint64_t>(values),
                                              static_cast<std::uint64_t>(valueBytes));
        return false;
    }
    return true;
}

template <class ArrayT>
bool DestinationMatches(const ArrayT* dst, const RawRecord& r, log4cpp::Category& log)
{
    if (dst->Width() == r.mWidth && dst->Height() == r.mHeight && dst->BorderWidth() == 0 &&
        dst->Data())
        return true;
    LOG_ERROR(log, "Destination of " << dst->Width() << " x " << dst->Height() << " with border "
                                     << dst->BorderWidth() << " does not match the file's "
                                     << r.mWidth << " x " << r.mHeight);
    return false;
}

template bool ReadRecordHeader<Array2dScalarReal64>(Util::IOBuffer*, RawRecord&, bool,
                                                    log4cpp::Category&);
template bool ReadRecordHeader<Array2dScalarUInt64>(Util::IOBuffer*, RawRecord&, bool,
                                                    log4cpp::Category&);
template bool ReadRecordHeader<Array2dVec3UInt8>(Util::IOBuffer*, RawRecord&, bool,
                                                 log4cpp::Category&);
template bool DestinationMatches<Array2dScalarReal64>(const Array2dScalarReal64*, const RawRecord&,
                                                      log4cpp::Category&);
template bool DestinationMatches<Array2dScalarUInt64>(const Array2dScalarUInt64*, const RawRecord&,
                                                      log4cpp::Category&);
template bool DestinationMatches<Array2dVec3UInt8>(const Array2dVec3UInt8*, const RawRecord&,
                                                   log4cpp::Category&);

} // namespace Array
} // namespace Core
} // namespace Oskavi
