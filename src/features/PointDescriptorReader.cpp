#include "features/PointDescriptorReader.h"

#include "arrays/MatCreate.h"
#include "foundation/DecimalText.h"
#include "foundation/LineReader.h"
#include "foundation/Log.h"
#include "foundation/StringParser.h"
#include "foundation/StringUtil.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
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
const std::size_t kKeptForMessage = 41;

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

// Whether a point line ends in the ";" that closes every point line, blanks
// and a carriage return aside.
bool EndsWithSemicolon(const std::string& text)
{
    const std::size_t last = text.find_last_not_of(" \r");
    return last != std::string::npos && text[last] == ';';
}

// Where the first word of a point line's region part begins (its first
// character that is not a blank) and ends (the blank after it). End is npos
// when the text ends before such a blank (a blank line, or one cut inside
// its first word, "<CIRC"): what the word was to be is not known, and no
// value follows it.
struct FirstWord
{
    std::size_t begin;
    std::size_t end;
};

FirstWord FindFirstWord(const std::string& text)
{
    const std::size_t begin = text.find_first_not_of(' ');
    return {begin, begin == std::string::npos ? begin : text.find(' ', begin)};
}

// Where the region word of a point line begins and ends: it begins where
// the line's region part does, after its leading blanks and one ";" (as the
// value reader cuts the part), and runs to the next blank. End is npos when
// the line ends before that blank.
FirstWord FindRegionWord(const std::string& text)
{
    std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos)
        return {text.size(), std::string::npos};
    if (text[begin] == ';')
        ++begin;
    return {begin, text.find(' ', begin)};
}

// Whether [begin, end) is one number as the point file writers print it:
// decimal or exponent notation with an optional sign, or "nan", "inf" or
// "infinity" in any case with an optional sign ("nan" also with a
// parenthesised tag, as some C libraries print it). The value reader reads
// such a text whole; anything else ("abc", "12abc", "0x1p3", "1e") it would
// read as 0 or as the number the text begins with.
bool IsNumber(const char* begin, const char* end)
{
    const char* p = begin;
    if (p < end && (*p == '+' || *p == '-'))
        ++p;
    const char* mantissa = p;
    int digits = 0;
    while (p < end && *p >= '0' && *p <= '9')
        ++p, ++digits;
    if (p < end && *p == '.') {
        ++p;
        while (p < end && *p >= '0' && *p <= '9')
            ++p, ++digits;
    }
    if (digits > 0) {
        if (p < end && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p < end && (*p == '+' || *p == '-'))
                ++p;
            const char* exponent = p;
            while (p < end && *p >= '0' && *p <= '9')
                ++p;
            if (p == exponent)
                return false;
        }
        return p == end;
    }
    if (p != mantissa)
        return false; // a point without digits
    if (IsInfinityWord(std::string(begin, end)))
        return true;
    std::string word(p, end);
    for (char& c : word)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (word == "nan")
        return true;
    if (word.size() < 5 || word.compare(0, 4, "nan(") != 0 || word.back() != ')')
        return false;
    for (std::size_t k = 4; k + 1 < word.size(); ++k)
        if (!std::isalnum(static_cast<unsigned char>(word[k])) && word[k] != '_')
            return false;
    return true;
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

// The values of one piece of a point line: its blank-separated tokens, each
// checked to be a number, the first `wanted` of them stored into row (when
// given) as the value reader reads them. Returns the number of tokens, or -1
// after an ERROR naming the line and the token that is not a number.
int ReadValues(const char* begin, const char* end, double* row, int wanted,
               const LineOfFile& line)
{
    int count = 0;
    const char* p = begin;
    while (true) {
        while (p < end && *p == ' ')
            ++p;
        if (p == end)
            return count;
        const char* tokenEnd = p;
        while (tokenEnd < end && *tokenEnd != ' ')
            ++tokenEnd;
        if (!IsNumber(p, tokenEnd)) {
            LOG_ERROR(ReaderLog(), "Damaged YORN1 file: " << line << ": \""
                                                          << StringShownInMessage(p, tokenEnd)
                                                          << "\" is not a number");
            return -1;
        }
        if (row && count < wanted)
            row[count] = Oskavi::atof(std::string(p, tokenEnd));
        if (count < INT_MAX)
            ++count;
        p = tokenEnd;
    }
}

// True when [begin, end), the text after the values of a part, holds nothing
// but blanks; false after an ERROR naming the line.
bool NothingAfter(const char* begin, const char* end, const char* part, const LineOfFile& line)
{
    while (begin < end && *begin == ' ')
        ++begin;
    if (begin == end)
        return true;
    LOG_ERROR(ReaderLog(), "Damaged YORN1 file: " << line << ": \""
                                                  << StringShownInMessage(begin, end) << "\" after the "
                                                  << part << " values");
    return false;
}

// Reads the point part of a point line (the region part up to its first ";"):
// a first word naming the region, then the point values up to ">" (or to the
// end of the part). At least the five values of x, y, scale, orientation and
// cornerness must be there, all numbers, and nothing but blanks may follow
// the ">"; values after the fifth are checked and not kept. The five values
// go to row when it is given. False after an ERROR.
bool ReadPointPart(const std::string& region, double* row, const LineOfFile& line)
{
    const std::size_t wordEnd = FindFirstWord(region).end;
    const char* regionEnd = region.data() + region.size();
    const char* begin = wordEnd == std::string::npos ? regionEnd : region.data() + wordEnd + 1;
    const char* close = std::find(begin, regionEnd, '>');
    const int count = ReadValues(begin, close, row, 5, line);
    if (count < 0)
        return false;
    if (count < 5) {
        LOG_ERROR(ReaderLog(), "Damaged YORN1 file: "
                                   << line << ": " << count
                                   << " point values, fewer than the 5 of x, y, scale, "
                                      "orientation and cornerness");
        return false;
    }
    return close == regionEnd || NothingAfter(close + 1, regionEnd, "point", line);
}

// A descriptor-length or point-count line: one whole number in decimal,
// with an optional sign and blanks around it, that an int holds. False, after
// an ERROR naming the line, for anything else: a count is never read from
// the digits a line begins with ("2abc", "0.9").
bool ReadCount(const std::string& text, const char* what, int* count, const LineOfFile& line)
{
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    while (end > p && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    const std::string number(p, end);
    if (!IsIntegerText(number)) {
        LOG_ERROR(ReaderLog(), "Damaged YORN1 file: "
                                   << line << ": the " << what << " \""
                                   << StringShownInMessage(text.data(), text.data() + text.size())
                                   << "\" is not one whole number");
        return false;
    }
    errno = 0;
    const long long value = std::strtoll(number.c_str(), nullptr, 10);
    if (errno == ERANGE || value > INT_MAX || value < -INT_MAX) {
        LOG_ERROR(ReaderLog(), "Damaged YORN1 file: " << line << ": the " << what << " \""
                                                      << StringShownInMessage(p, end)
                                                      << "\" is out of the range of a count");
        return false;
    }
    *count = static_cast<int>(value);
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
        LOG_ERROR(log, "Unsupported region format: "
                           << StringShownInMessage(text.data(), text.data() + text.size()));
        return "";
    }
    const std::string file = buffer->GetNameForMessages();
    int counts[2] = {0, 0};
    const char* countNames[2] = {"descriptor length", "point count"};
    for (int k = 0; k < 2; ++k) {
        if (!lines.Next(text)) {
            LOG_ERROR(log, "Truncated YORN1 file: the descriptor and point counts of "
                               << file << " are missing");
            return "";
        }
        if (!ReadCount(text, countNames[k], &counts[k], {lines.LinesRead(), file}))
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
    // are zero.
    for (int i = 0; i < n; ++i) {
        if (!lines.Next(text)) {
            LOG_ERROR(log, "Truncated YORN1 file: " << i << " of " << n << " point lines in "
                                                    << file);
            return "";
        }
        const LineOfFile where = {lines.LinesRead(), file};
        Util::StringParser line(text, 0);
        const std::string region = line.GetString(';', true);
        // Only a whole region word of another type stops the run: a line
        // that ends before its word does (a blank line, or one cut to
        // "<CIRC") names no type, and is damaged as a line without point
        // values, or cut short as the last line.
        if (wantPoints) {
            const FirstWord word = FindRegionWord(text);
            if (word.end != std::string::npos &&
                text.compare(word.begin, word.end - word.begin, "<CIRCLE") != 0) {
                LOG_ERROR(log, "Unsupported region: " << StringShownInMessage(
                                   region.data(), region.data() + region.size()));
                // The matrices made so far go with the unwinding.
                throw "Unsupported serialization type!";
            }
        }
        // A file cut inside its last line: no line feed ended that line, and
        // it lacks the ";" that closes every point line.
        if (i == n - 1 && !lines.EndedByLineFeed() && !EndsWithSemicolon(text)) {
            LOG_ERROR(log, "Truncated YORN1 file: " << where
                                                    << ", the last point line, is cut short");
            return "";
        }
        if (!ReadPointPart(region, wantPoints ? pointMatrix->RowPtr(i) : nullptr, where))
            return "";
        // A line whose descriptor part was not asked for is not noticed for
        // a missing ";", as it never was.
        const bool descriptorValuesWanted = wantDescriptors && d > 0;
        const std::string values = line.GetString(';', descriptorValuesWanted);
        const int count = ReadValues(values.data(), values.data() + values.size(),
                                     descriptorValuesWanted ? descriptorMatrix->RowPtr(i) : nullptr,
                                     d, where);
        if (count < 0)
            return "";
        if (count != d) {
            LOG_ERROR(log, "Damaged YORN1 file: " << where << ": " << count
                                                  << " descriptor values, not the " << d
                                                  << " of the header");
            return "";
        }
        // Only blanks may follow the ";" that closes the descriptor part.
        const std::size_t rest = static_cast<std::size_t>(line.GetCursor());
        if (!NothingAfter(text.data() + rest, text.data() + text.size(), "descriptor", where))
            return "";
    }
    // More point lines than the header declares mean a wrong count or a
    // damaged file; white space and line ends after the last one do not.
    if (!lines.SkipWhiteSpace()) {
        lines.Next(text, kKeptForMessage);
        const LineOfFile where = {lines.LinesRead(), file};
        LOG_ERROR(log, "Damaged YORN1 file: "
                           << where << ": \""
                           << StringShownInMessage(text.data(), text.data() + text.size())
                           << "\" after the " << n << " point lines of the header");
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
                               << StringShownInMessage(text.data(), text.data() + text.size()));
    return "ERROR";
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
