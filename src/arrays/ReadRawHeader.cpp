#include "arrays/ReadRaw.h"

#include "arrays/HeaderPattern.h"
#include "arrays/RawArrayFormat.h"
#include "arrays/RawHeaderArea.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Array {

namespace {

// A header's text as a message shows it: whole, since it is no longer than
// the header's area, with its control bytes as '?'.
std::string ShownHeader(const std::string& header)
{
    return StringShownInMessage(header, static_cast<std::size_t>(kRawHeaderBytes));
}

// The number written from begin to end, or 0 when 64 bits do not hold it.
long long NumberIfItFits(const std::string& text, std::size_t begin, std::size_t end)
{
    errno = 0;
    const long long value = std::strtoll(text.substr(begin, end - begin).c_str(), nullptr, 10);
    return errno == ERANGE ? 0 : value;
}

// One reading of a header's fields from a text. Each reading starts from
// zeros, so that no field keeps what an earlier reading of another text gave
// it.
struct HeaderFields
{
    long long mBinary = 0;
    long long mElemSize = 0;
    long long mWidth = 0;
    long long mHeight = 0;
    long long mNr = 0;
    long long mRowsPerBlock = 0;
    std::string mCompressor;
    HeaderMatch mMatch;
};

// Reads the fields of a header of version 1, 2 or 3 (whose pattern is given)
// from the text. The rows per block of version 3 are stored only where they
// are used: any whole number is taken there when they are not.
HeaderFields MatchFields(const std::string& text, const std::string& pattern, long long version,
                         bool storeRowsPerBlock)
{
    HeaderFields fields;
    std::vector<long long*> numbers;
    if (version == 2)
        numbers = {&fields.mBinary, &fields.mElemSize, &fields.mNr};
    else
        numbers = {&fields.mBinary, &fields.mElemSize, &fields.mWidth, &fields.mHeight,
                   &fields.mNr};
    if (version == 3)
        numbers.push_back(storeRowsPerBlock ? &fields.mRowsPerBlock : nullptr);
    fields.mMatch = MatchHeaderPattern(text, pattern, numbers, &fields.mCompressor);
    return fields;
}

} // namespace

template <class ArrayT>
bool ReadRawHeader(Util::IOBuffer* buf, long long* version, long long* binary,
                   long long* elemSize, long long* width, long long* height, long long* nr,
                   std::string& compressor, long long* rowsPerBlock)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.ReadRawHeader");
    HeaderArea area(buf);
    std::string header = area.Text();
    *version = 0;
    // The version is read as scanf reads "version: %lld", but kept as
    // written too: one beyond 64 bits is named as it stands.
    const HeaderMatch opening = MatchHeaderPattern(header, "version: %lld", {nullptr});
    if (!opening.mComplete) {
        LOG_ERROR(sLog, "Could not determine version");
        return false;
    }
    const std::size_t versionStart = opening.mNumberStarts.front();
    const std::string versionWritten =
        header.substr(versionStart, opening.mNumberEnds.front() - versionStart);
    *version = std::strtoll(versionWritten.c_str(), nullptr, 10);

    const std::string type = StorageTypeName<typename ArrayT::StorType>::Get();
    const long long expectedElemSize = ArrayT::N;
    int expectedFields = 0;
    std::string pattern;
    if (*version == 1) {
        expectedFields = 5;
        pattern = "version: 1, binary: %lld, type: " + type +
                  ", elemSize: %lld, width: %lld, height: %lld, nr: %lld";
    } else if (*version == 2) {
        expectedFields = 3;
        pattern = "version: 2, binary: %lld, type: " + type + ", elemSize: %lld, nr: %lld";
    } else if (*version == 3) {
        expectedFields = 7;
        pattern = "version: 3, binary: %lld, type: " + type +
                  ", elemSize: %lld, width: %lld, height: %lld, nr: %lld, %4s: %lld";
    } else {
        LOG_ERROR(sLog, "Unknown version " << StringShownInMessage(versionWritten) << " at line "
                                           << area.LineAt(static_cast<long long>(versionStart))
                                           << " of " << buf->GetNameForMessages());
        return false;
    }
    HeaderFields read = MatchFields(header, pattern, *version, true);
    // Where the last number is seen to end: the header text, but for a last
    // field that takes the header area's last byte.
    std::string lastNumberText = header;
    // The binary field, the first, says which form's header text this is.
    if (read.mMatch.mFields >= 1 && read.mBinary == 0) {
        // The rows per block cut only binary values into blocks: in the text
        // form the number plays no part, and is taken whatever its size.
        const std::string text = area.TextFormText();
        HeaderFields inText = MatchFields(text, pattern, *version, false);
        if (inText.mMatch.mComplete || inText.mMatch.mOutOfRange) {
            // A longer header line holds values from byte 199 on.
            if (inText.mMatch.mComplete && area.TextFormCutsAValue()) {
                LOG_ERROR(sLog, "Value cut where the header text ends, at byte "
                                    << kRawTextHeaderBytes << " of line "
                                    << area.LineAt(kRawTextHeaderBytes) << " of "
                                    << buf->GetNameForMessages() << ": \""
                                    << area.CutValueBefore() << "\" before it, \""
                                    << area.CutValueAfter() << "\" after it");
                return false;
            }
            area.StartTextValues();
            header = text;
            lastNumberText = text;
            read = std::move(inText);
        } else {
            // A header whose last field takes byte 199, the area's last,
            // needs it: there it is no value. It is read from the whole area,
            // a last number that runs on past it is no whole number, and the
            // values start after the area.
            read = MatchFields(header, pattern, *version, false);
            lastNumberText = area.TextToItsEnd();
        }
        if (*version == 3 && read.mMatch.mComplete)
            read.mRowsPerBlock = NumberIfItFits(header, read.mMatch.mNumberStarts.back(),
                                                read.mMatch.mNumberEnds.back());
    }
    *binary = read.mBinary;
    *elemSize = read.mElemSize;
    *width = read.mWidth;
    *height = read.mHeight;
    *nr = read.mNr;
    *rowsPerBlock = read.mRowsPerBlock;
    if (*version == 3)
        compressor = read.mCompressor;
    const HeaderMatch& match = read.mMatch;
    if (match.mOutOfRange) {
        LOG_ERROR(sLog, "Out of the range of int64 at line "
                            << area.LineAt(match.mEnd) << " of " << buf->GetNameForMessages()
                            << ": \""
                            << StringShownInMessage(header.data() + match.mEnd,
                                                    header.data() + match.mOutOfRangeEnd)
                            << "\" (header type " << *version << ")");
        return false;
    }
    if (!match.mComplete || *elemSize != expectedElemSize) {
        LOG_ERROR(sLog, "Header type " << *version << " is not compatible: res==" << match.mFields
                                       << " (should be " << expectedFields << "), elemSize=="
                                       << *elemSize << " (should be " << expectedElemSize
                                       << "), buf==[" << ShownHeader(header) << "]");
        return false;
    }
    // Only zlib blocks are read. The text form holds no blocks, and with 0
    // rows per block the binary values are plain: there the name plays no
    // part, whatever it is.
    if (*version == 3 && *binary != 0 && *rowsPerBlock != 0 && read.mCompressor != "zlib") {
        LOG_ERROR(sLog, "Unknown compressor at line " << area.LineAt(match.mWordStart) << " of "
                                                      << buf->GetNameForMessages() << ": \""
                                                      << StringShownInMessage(read.mCompressor)
                                                      << "\" (only zlib is read)");
        return false;
    }
    const std::size_t lastEnd = LastNumberWrittenEnd(lastNumberText, match);
    if (lastEnd != match.mEnd) {
        const std::size_t lastStart = match.mNumberStarts.back();
        LOG_ERROR(sLog, "Not a whole number at line "
                            << area.LineAt(static_cast<long long>(lastStart)) << " of "
                            << buf->GetNameForMessages() << ": \""
                            << StringShownInMessage(lastNumberText.data() + lastStart,
                                                    lastNumberText.data() + lastEnd)
                            << "\" (the last field of header type " << *version << ")");
        return false;
    }
    return true;
}

bool StartsWithRawHeader(const char* bytes, long long size)
{
    // The header reader reads the version as scanf reads "version: %lld",
    // whose blank takes any white space, none included: a raw header opens
    // with "version:" alone, and the reader judges what follows.
    static const char kOpening[] = "version:";
    const long long length = static_cast<long long>(sizeof(kOpening) - 1);
    return size >= length && std::memcmp(bytes, kOpening, static_cast<std::size_t>(length)) == 0;
}

template bool ReadRawHeader<Array2dScalarReal64>(Util::IOBuffer*, long long*, long long*,
                                                 long long*, long long*, long long*, long long*,
                                                 std::string&, long long*);
template bool ReadRawHeader<Array2dScalarUInt64>(Util::IOBuffer*, long long*, long long*,
                                                 long long*, long long*, long long*, long long*,
                                                 std::string&, long long*);
template bool ReadRawHeader<Array2dVec3UInt8>(Util::IOBuffer*, long long*, long long*, long long*,
                                              long long*, long long*, long long*, std::string&,
                                              long long*);

} // namespace Array
} // namespace Core
} // namespace Oskavi
