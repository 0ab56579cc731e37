#include "arrays/TableRead.h"

#include "arrays/HeaderPattern.h"
#include "arrays/ReadRaw.h"
#include "foundation/LineReader.h"
#include "foundation/Log.h"
#include "foundation/StringParser.h"
#include "foundation/StringUtil.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace Oskavi {
namespace Core {
namespace Table {

namespace {

const long long kHeaderBytes = 1024;
const long long kColumnsOffset = 1152;
const char kOldMagic[] = "Oskavi::Table";
const int kColumnCount = 9;

log4cpp::Category& ReadLog()
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Table.Read");
    return sLog;
}

// The raw array record at the position, or null when there is none to be had
// (the raw reader has said why: it hands on no column with values missing).
// ReadRaw for a column that others follow, ReadRawFile for one that ends the
// file.
template <class ArrayT>
std::unique_ptr<ArrayT> ReadColumn(Util::IOBuffer* buf,
                                   void (*reader)(ArrayT*&, Util::IOBuffer*) = &Array::ReadRaw<ArrayT>)
{
    ArrayT* read = nullptr;
    reader(read, buf);
    return std::unique_ptr<ArrayT>(read);
}

// Reads column 1 at the position: the identifiers. False when no array came
// or it could not be taken.
bool ReadIdentifiers(Feature::FeatureTable* table, Util::IOBuffer* buf)
{
    std::unique_ptr<Array::Array2dScalarUInt64> array =
        ReadColumn<Array::Array2dScalarUInt64>(buf);
    if (!array)
        return false;
    const std::int64_t width = array->Width();
    const std::int64_t height = array->Height();
    if (width > INT32_MAX || (height != 1 && height != 2)) {
        LOG_ERROR(ReadLog(), "Identifier column of " << width << " x " << height
                                                     << " values; expected 1 or 2 rows");
        return false;
    }
    Column::ColumnTem<Oskavi::Quid>& ids = table->Identifiers();
    if (width != ids.GetCapacity() && !ids.Reserve(static_cast<int>(width), false))
        return false;
    const unsigned long long* first = array->RowPtr(0);
    if (height == 1) {
        for (std::int64_t i = 0; i < width; ++i)
            ids[static_cast<int>(i)] = ConvertOldIdentifier(first[i]);
    } else {
        const unsigned long long* second = array->RowPtr(1);
        for (std::int64_t i = 0; i < width; ++i)
            ids[static_cast<int>(i)] = Oskavi::Quid(first[i], second[i]);
    }
    return true;
}

// Reads column 2 at the position: the feature vectors become the storage of
// the vector set. False when no array came. In a file that holds the table
// alone, column 2 ends the file, as a raw array file's record does: nothing
// but white space may follow it in text form, and nothing at all in binary.
bool ReadVectors(Feature::FeatureTable* table, Util::IOBuffer* buf, bool wholeFile)
{
    std::unique_ptr<Array::Array2dScalarReal64> array = ReadColumn<Array::Array2dScalarReal64>(
        buf, wholeFile ? &Array::ReadRawFile<Array::Array2dScalarReal64>
                       : &Array::ReadRaw<Array::Array2dScalarReal64>);
    if (!array)
        return false;
    const int rows = static_cast<int>(array->Height());
    table->Vectors().SetStorage(array.release());
    table->Vectors().SetSize(rows);
    return true;
}

// The column count as the refusal of the first line shows it: the number
// read, or the digits as written when 64 bits do not hold them; 0 when the
// line parts from its pattern before the count.
std::string ShownColumnCount(const std::string& header, const Array::HeaderMatch& match)
{
    if (match.mNumberStarts.empty())
        return "0";
    const std::string written = header.substr(
        match.mNumberStarts.front(), match.mNumberEnds.front() - match.mNumberStarts.front());
    errno = 0;
    const long long columns = std::strtoll(written.c_str(), nullptr, 10);
    return errno == ERANGE ? StringShownInMessage(written) : std::to_string(columns);
}

// Reads the first line of the header: "oskavitableversion: 2, columns: ",
// the column count, ", size: " and the row count. The column count is not
// used (a table file holds its two columns whatever it says): any whole
// number is taken, however large. The size is a whole number from 0 to
// INT_MAX. What follows it on the line is not read (other keys, as of a
// writer that knew more) when a blank or a comma sets it off; a size that
// runs on into other text ("2x", "2.9") is no whole number and is refused.
// False after an ERROR otherwise.
bool ReadFirstLine(const std::string& header, Util::IOBuffer* buf, long long start,
                   long long* size)
{
    log4cpp::Category& log = ReadLog();
    const Array::HeaderMatch match = Array::MatchHeaderPattern(
        header, "oskavitableversion: 2, columns: %lld, size: %lld", {nullptr, size});
    if (!match.mComplete && !match.mOutOfRange) {
        LOG_ERROR(log, "Header is not compatible: res==" << match.mFields << " (should be 2), size=="
                                                         << *size << ", columns=="
                                                         << ShownColumnCount(header, match)
                                                         << ", startPos==" << start);
        return false;
    }
    const std::string file = buf->GetNameForMessages();
    if (match.mOutOfRange) {
        LOG_ERROR(log, "Header of " << file << " is not compatible: size=="
                                    << StringShownInMessage(header.data() + match.mEnd,
                                                            header.data() + match.mOutOfRangeEnd)
                                    << " (should be 0 to " << INT_MAX << "), startPos==" << start);
        return false;
    }
    const std::size_t sizeEnd = Array::LastNumberWrittenEnd(header, match);
    if (sizeEnd != match.mEnd) {
        LOG_ERROR(log, "Header of " << file << " is not compatible: size=="
                                    << StringShownInMessage(header.data() +
                                                                match.mNumberStarts.back(),
                                                            header.data() + sizeEnd)
                                    << " (should be a whole number from 0 to " << INT_MAX
                                    << "), startPos==" << start);
        return false;
    }
    if (*size < 0 || *size > INT_MAX) {
        LOG_ERROR(log, "Header of " << file << " is not compatible: size==" << *size
                                    << " (should be 0 to " << INT_MAX << "), startPos==" << start);
        return false;
    }
    return true;
}

bool HaveTableAndBuffer(Feature::FeatureTable* table, Util::IOBuffer* buf)
{
    if (!table) {
        LOG_ERROR(ReadLog(), "No table");
        return false;
    }
    if (!buf) {
        LOG_ERROR(ReadLog(), "No buffer to read a table from");
        return false;
    }
    return true;
}

// Stores a header line "key: value" that names a column or the info text.
void StoreHeaderValue(Feature::FeatureTable* table, const std::string& key,
                      const std::string& value)
{
    if (key == "info") {
        table->SetInfo(value);
        return;
    }
    std::vector<std::string>& names = table->GetNames();
    for (int k = 1; k <= kColumnCount; ++k) {
        if (key == "column" + std::to_string(k)) {
            if (names.size() < static_cast<std::size_t>(k))
                names.resize(k);
            names[k - 1] = value;
            return;
        }
    }
}

} // namespace

Oskavi::Quid ConvertOldIdentifier(std::uint64_t q)
{
    const std::uint64_t first =
        ((q & 0x00FF000000000000ULL) >> 8) | ((q & 0x0000FFFF00000000ULL) >> 32);
    const std::int32_t low = static_cast<std::int32_t>(static_cast<std::uint32_t>(q));
    const std::uint64_t second =
        (q & 0xFF00000000000000ULL) | static_cast<std::uint64_t>(static_cast<std::int64_t>(low));
    return Oskavi::Quid(first, second);
}

namespace {

bool ReadOldForm(Feature::FeatureTable* table, Util::IOBuffer* buf, Util::LineReader& lines,
                 bool wholeFile);

// Read, and for a file that holds the table alone (ReadFile) the check after
// its last column.
bool ReadTable(Feature::FeatureTable* table, Util::IOBuffer* buf, int nrColumns, bool wholeFile)
{
    log4cpp::Category& log = ReadLog();
    if (!HaveTableAndBuffer(table, buf))
        return false;
    const long long start = buf->GetPosition();
    char header[kHeaderBytes + 1] = {0};
    buf->Read(header, kHeaderBytes);

    if (header[0] == kOldMagic[0] && header[1] == kOldMagic[1]) {
        buf->SetPosition(start);
        // The lines of the old form may be of any length (an info text). Of
        // the first line only its start is looked at: the rest is passed
        // over, not held, however long it is.
        Util::LineReader lines(buf);
        std::string first;
        lines.NextCutAtReturnOrZero(first, sizeof(kOldMagic) - 1);
        if (first.compare(0, sizeof(kOldMagic) - 1, kOldMagic) == 0) {
            std::string info;
            lines.NextCutAtReturnOrZero(info);
            table->SetInfo(info);
            return ReadOldForm(table, buf, lines, wholeFile);
        }
        buf->SetPosition(std::min(start + kHeaderBytes, buf->Size()));
    }

    long long size = 0;
    if (!ReadFirstLine(header, buf, start, &size))
        return false;

    Util::StringParser parser(header, 0);
    const unsigned long long length = std::strlen(header);
    for (;;) {
        const std::string key = parser.GetString(':', false);
        if (parser.GetCursor() >= length)
            break;
        StoreHeaderValue(table, key, parser.GetString('\n', true));
    }

    bool identifiersRead = false;
    if (!buf->SetPosition(start + kColumnsOffset))
        LOG_ERROR(log, "Table file ends before its columns, startPos==" << start);
    else
        identifiersRead = ReadIdentifiers(table, buf);
    bool ok = identifiersRead;
    int rows = static_cast<int>(size);
    if (size != table->Identifiers().GetCapacity()) {
        LOG_ERROR(log, "col1 has different size than header");
        rows = std::min(rows, table->Identifiers().GetCapacity());
        ok = false;
    }
    if (nrColumns != -1 && nrColumns < 2) {
        // Without its vectors every row still gets one (zero), so that no row
        // of the table lacks a column.
        table->Vectors().Reserve(std::max(rows, table->Vectors().GetCapacity()), true);
        table->SetSize(std::min(rows, table->GetRowsInAllColumns()));
        return ok;
    }
    // Column 2 follows column 1 directly; without column 1 there is no telling
    // where it starts.
    if (!identifiersRead || !ReadVectors(table, buf, wholeFile))
        ok = false;
    if (size != table->Vectors().GetCapacity()) {
        LOG_ERROR(log, "col2 has different size than col1");
        ok = false;
    }
    table->SetSize(std::min(rows, table->GetRowsInAllColumns()));
    return ok;
}

// ReadOldHeader with the lines read from the names on, and for a file that
// holds the table alone the check after its last column.
bool ReadOldForm(Feature::FeatureTable* table, Util::IOBuffer* buf, Util::LineReader& lines,
                 bool wholeFile)
{
    log4cpp::Category& log = ReadLog();
    std::vector<std::string>& names = table->GetNames();
    names.clear();
    std::string name;
    while (buf->Valid() && names.size() < kColumnCount && lines.NextCutAtReturnOrZero(name))
        names.push_back(name);
    // The reader has taken bytes beyond the names; the columns start after
    // them.
    buf->SetPosition(lines.Position());

    bool ok = ReadIdentifiers(table, buf);
    const int rows = table->Identifiers().GetCapacity();
    if (!ok || !ReadVectors(table, buf, wholeFile))
        ok = false;
    if (table->Vectors().GetCapacity() != rows) {
        LOG_ERROR(log, "col2 has different size than col1");
        ok = false;
    }
    table->SetSize(std::min(rows, table->GetRowsInAllColumns()));
    return ok;
}

} // namespace

bool Read(Feature::FeatureTable* table, Util::IOBuffer* buf, int nrColumns)
{
    return ReadTable(table, buf, nrColumns, false);
}

bool ReadFile(Feature::FeatureTable* table, Util::IOBuffer* buf)
{
    return ReadTable(table, buf, -1, true);
}

bool ReadOldHeader(Feature::FeatureTable* table, Util::IOBuffer* buf)
{
    if (!HaveTableAndBuffer(table, buf))
        return false;
    Util::LineReader lines(buf);
    return ReadOldForm(table, buf, lines, false);
}

} // namespace Table
} // namespace Core
} // namespace Oskavi
