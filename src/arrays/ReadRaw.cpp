#include "arrays/ReadRaw.h"

#include "arrays/ArrayCreate.h"
#include "arrays/ArraySystem.h"
#include "arrays/RawArrayFormat.h"
#include "arrays/RawRecord.h"
#include "arrays/RawTextValues.h"
#include "foundation/Log.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace Oskavi {
namespace Core {
namespace Array {

namespace {

// Logs why the text value numbered index (from 0) of the count an array
// takes was not read. Kept out of the value loop, which it would otherwise
// crowd: it runs at most once per record.
template <class ArrayT>
[[gnu::cold]] [[gnu::noinline]] void ReportTextValueNotRead(Util::IOBuffer* buf,
                                                             TextValues::Got got,
                                                             const TextValues* text,
                                                             long long index, long long count,
                                                             log4cpp::Category& log)
{
    if (got == TextValues::Got::kEnd) {
        LOG_ERROR(log, "read " << index << " values instead of " << count);
    } else if (got == TextValues::Got::kOutOfRange) {
        LOG_ERROR(log, "Out of the range of "
                           << StorageTypeName<typename ArrayT::StorType>::Get() << " at line "
                           << text->TokenLine() << " of " << buf->GetNameForMessages() << ": \""
                           << text->Token() << "\" (value " << index + 1 << " of " << count << ")");
    } else {
        LOG_ERROR(log, "Not a number at line " << text->TokenLine() << " of "
                                               << buf->GetNameForMessages() << ": \""
                                               << text->Token() << "\" (value " << index + 1
                                               << " of " << count << ")");
    }
}

// Reads the values of one array into dst (border-less, of the record's size).
// False, after an ERROR, when not all of them were there. Kept out of line:
// inlined into the record readers, its loop over text values takes about a
// tenth more instructions per value.
template <class ArrayT>
[[gnu::noinline]] bool ReadArrayValues(Util::IOBuffer* buf, const RawRecord& r, ArrayT* dst,
                                       TextValues* text, log4cpp::Category& log)
{
    if (r.mBinary == 0) {
        typename ArrayT::StorType* value = dst->Data();
        const long long count = r.mWidth * ArrayT::N * r.mHeight;
        for (long long i = 0; i < count; ++i) {
            const TextValues::Got got = text->Next(value + i);
            if (got == TextValues::Got::kValue)
                continue;
            ReportTextValueNotRead<ArrayT>(buf, got, text, i, count, log);
            return false;
        }
        return true;
    }
    if (r.mRowsPerBlock < 1) {
        const long long wanted = r.mHeight * r.mRowBytes;
        const long long got = buf->Read(dst->Data(), wanted);
        if (got == wanted)
            return true;
        LOG_ERROR(log, "read " << got << " bytes instead of " << wanted);
        return false;
    }
    bool complete = true;
    for (long long y0 = 0; y0 < r.mHeight; y0 += r.mRowsPerBlock) {
        const long long n = std::min(r.mRowsPerBlock, r.mHeight - y0);
        const long long wanted = n * r.mRowBytes;
        const long long got = buf->ReadZlib(dst->RowPtr(y0), wanted);
        if (got != wanted) {
            LOG_ERROR(log, "read " << got << " bytes instead of " << wanted);
            complete = false;
        }
    }
    return complete;
}

// For a text record: whether nothing but white space follows its values, up
// to the end of the buffer for a record that makes a whole file, and up to the
// end of the last value's line for one among others (the next record of a
// table file starts on the line after it). More values than the header
// declares, or anything else after them, mean a wrong header or a damaged
// file. False after an ERROR naming the first word that follows.
bool OnlyBlanksAfterValues(Util::IOBuffer* buf, const RawRecord& r, TextValues* text,
                           bool wholeFile, log4cpp::Category& log)
{
    if (wholeFile ? text->OnlyBlanksFollow() : text->OnlyBlanksToLineEnd())
        return true;
    LOG_ERROR(log, "Text after the last value at line "
                       << text->TokenLine() << " of " << buf->GetNameForMessages() << ": \""
                       << text->Token() << "\" (the header declares "
                       << r.mWidth * r.mElemSize * r.mHeight * r.mNr << " values)");
    return false;
}

// ReadRaw, which takes a text record's last line to its end, and for a whole
// file (ReadRawFile) the one whose text record nothing but white space
// follows.
template <class ArrayT>
void ReadOneRecord(ArrayT*& dst, Util::IOBuffer* buf, bool wholeFile, log4cpp::Category& log)
{
    const long long start = buf->GetPosition();
    RawRecord r;
    if (!ReadRecordHeader<ArrayT>(buf, r, wholeFile, log))
        return;
    if (r.mNr == 0) {
        LOG_ERROR(log, "Header declares no arrays");
        return;
    }
    if (dst && !DestinationMatches(dst, r, log))
        return;
    std::unique_ptr<ArrayT> created;
    if (!dst) {
        created.reset(ArrayCreate<ArrayT>(r.mWidth, r.mHeight, 0, 0));
        if (!created->Data())
            return;
    }
    ArrayT* target = dst ? dst : created.get();
    std::unique_ptr<TextValues> text;
    if (r.mBinary != 0)
        buf->SetPosition(start + kRawHeaderBytes);
    else
        text.reset(new TextValues(buf));
    bool complete = true;
    for (long long k = 0; complete && k < r.mNr; ++k)
        complete = ReadArrayValues(buf, r, target, text.get(), log);
    if (text) {
        if (complete)
            complete = OnlyBlanksAfterValues(buf, r, text.get(), wholeFile, log);
        text->Finish();
    }
    // An array some of whose values were not there is not handed on.
    if (created && complete)
        dst = created.release();
}

// ReadRawList, and for a whole file (ReadRawListFile) the check that nothing
// but white space follows a text record.
template <class ArrayT>
void ReadOneRecordList(std::vector<ArrayT*>& list, Util::IOBuffer* buf, bool wholeFile,
                       log4cpp::Category& log)
{
    const long long start = buf->GetPosition();
    RawRecord r;
    if (!ReadRecordHeader<ArrayT>(buf, r, wholeFile, log))
        return;
    const std::size_t given = list.size();
    const std::size_t count = static_cast<std::size_t>(r.mNr);
    for (std::size_t k = 0; k < std::min(given, count); ++k)
        if (!list[k] || !DestinationMatches(list[k], r, log))
            return;
    // Every array is read into a new one, and the entries the list already
    // has take their values only once the whole record has been read: a
    // record found damaged part-way leaves the list as it was. (A list that
    // comes empty, as the program's do, holds nothing twice.) All the new
    // arrays together must fit.
    long long totalValues = 0;
    if (count > 0 &&
        (__builtin_mul_overflow(r.mWidth * ArrayT::N * r.mHeight, static_cast<long long>(count),
                                &totalValues) ||
         !ArraySystem::FitsInMemory(static_cast<std::uint64_t>(totalValues),
                                    sizeof(typename ArrayT::StorType)))) {
        LOG_ERROR(log, "Header declares " << r.mNr << " arrays of " << r.mWidth << " x "
                                           << r.mHeight << ": more than memory holds");
        return;
    }
    std::vector<std::unique_ptr<ArrayT>> read;
    bool complete = true;
    for (std::size_t k = 0; complete && k < count; ++k) {
        read.emplace_back(ArrayCreate<ArrayT>(r.mWidth, r.mHeight, 0, 0));
        complete = read.back()->Data() != nullptr;
    }
    std::unique_ptr<TextValues> text;
    if (complete && r.mBinary != 0)
        buf->SetPosition(start + kRawHeaderBytes);
    else if (complete)
        text.reset(new TextValues(buf));
    for (std::size_t k = 0; complete && k < count; ++k)
        complete = ReadArrayValues(buf, r, read[k].get(), text.get(), log);
    if (text && complete && wholeFile)
        complete = OnlyBlanksAfterValues(buf, r, text.get(), true, log);
    if (text)
        text->Finish();
    if (!complete)
        return;
    for (std::size_t k = 0; k < count; ++k) {
        if (k >= given) {
            list.push_back(read[k].release());
            continue;
        }
        for (long long y = 0; r.mRowBytes > 0 && y < r.mHeight; ++y)
            std::memcpy(list[k]->RowPtr(y), read[k]->RowPtr(y), static_cast<std::size_t>(r.mRowBytes));
    }
}

} // namespace

template <class ArrayT>
void ReadRaw(ArrayT*& dst, Util::IOBuffer* buf)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.ReadRaw");
    ReadOneRecord(dst, buf, false, sLog);
}

template <class ArrayT>
void ReadRawFile(ArrayT*& dst, Util::IOBuffer* buf)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.ReadRaw");
    ReadOneRecord(dst, buf, true, sLog);
}

template <class ArrayT>
void ReadRawList(std::vector<ArrayT*>& list, Util::IOBuffer* buf)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.ReadRawList");
    ReadOneRecordList(list, buf, false, sLog);
}

template <class ArrayT>
void ReadRawListFile(std::vector<ArrayT*>& list, Util::IOBuffer* buf)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.ReadRawList");
    ReadOneRecordList(list, buf, true, sLog);
}

template void ReadRaw<Array2dScalarReal64>(Array2dScalarReal64*&, Util::IOBuffer*);
template void ReadRaw<Array2dScalarUInt64>(Array2dScalarUInt64*&, Util::IOBuffer*);
template void ReadRaw<Array2dVec3UInt8>(Array2dVec3UInt8*&, Util::IOBuffer*);
template void ReadRawFile<Array2dScalarReal64>(Array2dScalarReal64*&, Util::IOBuffer*);
template void ReadRawFile<Array2dVec3UInt8>(Array2dVec3UInt8*&, Util::IOBuffer*);
template void ReadRawList<Array2dScalarReal64>(std::vector<Array2dScalarReal64*>&,
                                               Util::IOBuffer*);
template void ReadRawListFile<Array2dScalarReal64>(std::vector<Array2dScalarReal64*>&,
                                                   Util::IOBuffer*);

} // namespace Array
} // namespace Core
} // namespace Oskavi
