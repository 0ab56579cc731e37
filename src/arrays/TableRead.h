#pragma once

// Reading table files into feature tables. A table file holds, from the
// position S at which the reader starts:
//   S + 0     a 1024-byte text header (ending at its first zero byte):
//             "oskavitableversion: 2, columns: %d, size: %d" and lines
//             "key: value"; "column1" .. "column9" name the columns and
//             "info" gives the info text, other keys are ignored;
//   S + 1152  column 1, a raw array record of type "uint64": the object
//             identifiers, one per column of the array (height 2: the two
//             words of each identifier; height 1: the old packed form);
//   then      column 2, a raw array record of type "real64": one feature
//             vector per row.
// The old form begins "Oskavi::Table", then the info line and up to nine
// column names, one per line, followed at once by the two columns. Its lines
// may be of any length; each ends at its line feed, or before it at its first
// carriage return or zero byte.
//
// The first line begins with its pattern, matched as scanf matches it with
// both numbers read whole: the column count, which is not used, may be any
// whole number; the size is a whole number from 0 to INT_MAX, ended by a
// blank, a comma or the end of the header text. The rest of the line is not
// read. A first line that does not begin with the pattern is refused
// ("Header is not compatible: res==" ...), one whose size is out of that
// range or runs on into other text ("2x", "2.9") with an ERROR naming the
// file; either leaves the table as it was.
//
// All messages go to "Oskavi.Core.Table.Read". The size of the table read is
// held to what its columns hold: a header size that disagrees with them is
// logged ("col1 has different size than header", "col2 has different size
// than col1") and cut down, so that no row beyond a column can be reached.

#include "arrays/FeatureTable.h"
#include "arrays/Quid.h"
#include "foundation/IOBuffer.h"

#include <cstdint>

namespace Oskavi {
namespace Core {
namespace Table {

// Reads a table file at the buffer's position into the table: nrColumns -1
// reads both columns, a value below 2 only column 1 (the buffer then stands
// after it). True when every column asked for was read and agrees with the
// header; false after an ERROR otherwise. A header not of this form
// ("Header is not compatible: res==" ...) leaves the table as it was.
bool Read(Feature::FeatureTable* table, Util::IOBuffer* buf, int nrColumns);

// Reads a file that holds one table and nothing after it, as Read with
// nrColumns -1 does, and refuses (false, after the raw reader's ERROR naming
// the file) a last column in text form that anything but white space
// follows, or in a binary form that any byte follows, as ReadRawFile refuses
// a raw array file. Each text column takes exactly the values its header
// declares (ReadRaw).
bool ReadFile(Feature::FeatureTable* table, Util::IOBuffer* buf);

// The old form after its info line: the column names, then both columns.
bool ReadOldHeader(Feature::FeatureTable* table, Util::IOBuffer* buf);

// An identifier of the old packed 64-bit form in today's two words: bits
// 48-55 go to bits 40-47 and bits 32-47 to bits 0-15 of the first word; the
// second word keeps bits 56-63 and takes bits 0-31 sign-extended.
Oskavi::Quid ConvertOldIdentifier(std::uint64_t q);

} // namespace Table
} // namespace Core
} // namespace Oskavi
