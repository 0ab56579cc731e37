#pragma once

// Small text helpers used throughout the system: prefix and suffix tests,
// replacement, tails, and lenient number parsing and printing.

#include <cstddef>
#include <string>
#include <vector>

namespace Oskavi {

// Bytes of a value or of a piece of a file that a message shows: enough to
// see what was refused, and no more of a damaged file.
constexpr std::size_t kShownTextBytes = 40;

// Bytes of a name that a message shows: PATH_MAX, the longest path (with
// its zero byte) that the system opens, so that every name that can name a
// file is shown whole and a user can find the file among millions. A longer
// name names no file, and only its start is shown.
constexpr std::size_t kShownNameBytes = 4096;

// White space as isspace sees it in the "C" locale (blank, tab, line feed,
// vertical tab, form feed, carriage return), with no locale to consult: the
// readers of text files test it for every byte.
inline bool IsTextBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A decimal digit, '0' to '9', whatever the locale.
inline bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The pieces of the text between single separators, in order, empty ones
// included: "a+b" gives "a" and "b", "a--b-" gives "a", "", "b" and "", and
// the empty text one empty piece.
std::vector<std::string> StringPieces(const std::string& text, char separator);

// A quoted value once its outer pair of double quotes is gone: a second pair
// just inside them goes as well (""12"" is 12), but only a pair, since a
// quote left open would cost the value its last character (""12" would be
// 1). False, with the value as it was, for such a quote; true and nothing
// done for a value that does not begin with a double quote.
bool StripSecondQuotePair(std::string& value);

// True when the text begins with the prefix (always for an empty prefix).
bool StringStartsWith(const std::string& text, const std::string& prefix);

// True when the text ends with the suffix; false when the suffix is longer.
bool StringEndsWith(const std::string& text, const std::string& suffix);

// Replaces occurrences of `searched` by `replacement`, searching from `start`.
// With `repeat` every search starts again at `start`, so a replacement that
// forms a new occurrence is replaced as well; without it the search goes on
// just after the inserted replacement. An empty searched text, or repeat with
// a replacement that contains the searched text, could never finish: the text
// is then returned unchanged.
std::string StringReplaceAll(std::string text, const std::string& searched,
                             const std::string& replacement, bool repeat, size_t start);

// The text from the first `c` on, with `c` itself when `withChar`, else from
// just after it; empty when `c` does not occur.
std::string StringTail(const std::string& text, char c, bool withChar);

// Decimal text of an int.
std::string MakeString(int value);

// How a message shows outside text (a piece of a file, a value, a name):
// its first `bound` bytes, each byte that is not printable ASCII (control
// bytes, DEL and every byte of a multi-byte character) as '?', and "..."
// when more followed. A file or a user may hand over anything: a terminal
// escape, a carriage return that redraws the line, or a name of many
// megabytes that each message and log would hold again. Every message that
// quotes such text goes through here.
std::string StringShownInMessage(const char* begin, const char* end,
                                 std::size_t bound = kShownTextBytes);
std::string StringShownInMessage(const std::string& text, std::size_t bound = kShownTextBytes);

// The whole text shown so, between double quotes: how a message names a
// value or a piece of outside text.
std::string StringShownQuoted(const std::string& text);

// A file, folder or category name shown so, up to kShownNameBytes: whole
// for every name that can name a file.
std::string NameShownInMessage(const std::string& name);

// A library's zero-terminated text (an exception's what(), which may quote a
// name or a value it refused) shown as a name is.
std::string LibraryTextShownInMessage(const char* text);

// Numbers read from the start of the text as an input string stream reads
// them: leading white space skipped, reading stops at the first character that
// does not belong to the number, 0 when no number can be read. A double also
// reads "nan" and "inf" (any case, with a sign, as written by the C library) as
// those values, and a number beyond its range as the infinity of its sign; one
// too small for it as the nearest value it holds (0 or a denormal).
int atoi(const std::string& text);
long long atol(const std::string& text);
double atof(const std::string& text);

} // namespace Oskavi
