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
    *rowsPerBlock = 0;
    *binary = 0;
    *elemSize = 0;
    *nr = 0;

    const std::string type = StorageTypeName<typename ArrayT::StorType>::Get();
    const long long expectedElemSize = ArrayT::N;
    int expectedFields = 0;
    std::string pattern;
    std::vector<long long*> numbers;
    if (*version == 1) {
        expectedFields = 5;
        pattern = "version: 1, binary: %lld, type: " + type +
                  ", elemSize: %lld, width: %lld, height: %lld, nr: %lld";
        numbers = {binary, elemSize, width, height, nr};
    } else if (*version == 2) {
        expectedFields = 3;
        pattern = "version: 2, binary: %lld, type: " + type + ", elemSize: %lld, nr: %lld";
        numbers = {binary, elemSize, nr};
    } else if (*version == 3) {
        expectedFields = 7;
        pattern = "version: 3, binary: %lld, type: " + type +
                  ", elemSize: %lld, width: %lld, height: %lld, nr: %lld, %4s: %lld";
        numbers = {binary, elemSize, width, height, nr, rowsPerBlock};
    } else {
        LOG_ERROR(sLog, "Unknown version " << StringShownInMessage(versionWritten) << " at line "
                                           << area.LineAt(static_cast<long long>(versionStart))
                                           << " of " << buf->GetNameForMessages());
        return false;
    }
    std::string name;
    HeaderMatch match = MatchHeaderPattern(header, pattern, numbers, &name);
    // Where the last number is seen to end: the header text, but for a last
    // field that takes the header area's last byte.
    std::string lastNumberText = header;
    // The binary field, the first, says which form's header text this is.
    if (match.mFields >= 1 && *binary == 0) {
        // The rows per block cut only binary values into blocks: in the text
        // form the number plays no part, and is taken whatever its size.
        if (*version == 3)
            numbers.back() = nullptr;
        *rowsPerBlock = 0;
        *elemSize = 0;
        *nr = 0;
        const std::string text = area.TextFormText();
        const HeaderMatch inText = MatchHeaderPattern(text, pattern, numbers, &name);
        if (inText.mComplete || inText.mOutOfRange) {
            // A longer header line holds values from byte 199 on.
            if (inText.mComplete && area.TextFormCutsAValue()) {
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
            match = inText;
        } else {
            // A header whose last field takes byte 199, the area's last,
            // needs it: there it is no value. It is read from the whole area,
            // a last number that runs on past it is no whole number, and the
            // values start after the area.
            *elemSize = 0;
            *nr = 0;
            match = MatchHeaderPattern(header, pattern, numbers, &name);
            lastNumberText = area.TextToItsEnd();
        }
        if (*version == 3 && match.mComplete)
            *rowsPerBlock = NumberIfItFits(header, match.mNumberStarts.back(),
                                           match.mNumberEnds.back());
    }
    if (*version == 3)
        compressor = name;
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
    if (*version == 3 && *binary != 0 && *rowsPerBlock != 0 && name != "zlib") {
        LOG_ERROR(sLog, "Unknown compressor at line " << area.LineAt(match.mWordStart) << " of "
                                                      << buf->GetNameForMessages() << ": \""
                                                      << StringShownInMessage(name)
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
