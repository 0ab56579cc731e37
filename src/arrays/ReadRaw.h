#pragma once

// Reading raw array files: a 200-byte text header followed by the values of nr
// arrays of one size, stored plain, in zlib-compressed blocks of rows, or as
// text. Every reader works at the buffer's current position and leaves the
// buffer right after the record, so records can follow one another (the
// columns of a table file).
//
// The header is matched as scanf matches its pattern (a blank takes any white
// space, none included), with every number read whole: a decimal whole number
// with an optional sign that 64 bits hold. The header text ends at its first
// zero byte. In the binary forms it is read from the 200 bytes of the header
// area. In the text form it is the header line up to its line feed, and at
// most the line's first 199 bytes: a longer line holds the record's first
// values from byte 199 on, so that a value that starts there reads whole, and
// a line whose bytes 198 and 199 both belong to a value (neither white space
// nor zero) is refused with an ERROR naming the file, the line and the two
// pieces, never read as another value. Only a header that needs byte 199, the
// area's last, for its last field takes it there; its values then start after
// the area. What follows the last field in the header text is not read when a
// blank or a comma sets it off (more keys, as of a writer that knew more); a
// last number that runs on into other text ("2.9", "1abc") is no whole number.
// A binary version 3 header must name zlib as its compressor when its rows per
// block are 1 or more; with 0 the values are plain and the name plays no part,
// and text values are read as text whatever the name and the rows per block, a
// number of any size. Any other header is refused with an ERROR; one that
// names a number beyond 64 bits, a last number that runs on or another
// compressor names the file and the line.
//
// Sizes from the header are checked before they size anything: negative sizes,
// arrays that cannot be held (sizes beyond 32 bits, or bytes beyond 64), more
// arrays or blocks than the remaining bytes could hold, and more than one
// empty array in a record are refused with an ERROR. The values of the binary
// forms must all be there before any array is made: plain values are
// counted, compressed blocks are walked through their headers. Only then is
// an array weighed against memory: one that does not fit ("Array of W x H
// does not fit in memory") is also reported and counted by the allocator as
// a refused block, so that an image too large for memory fails for want of
// memory, as a JPEG or PNG one does, and not as a damaged file. A version 2
// header (which carries no size) is refused by ReadRaw and ReadRawList. The
// values of the text form are separated by white space
// (blanks, line feeds, tabs), and each must be one number that the array's
// type holds: for the integer types a decimal whole number with an optional
// sign (a minus only before zero) up to the type's largest value, for doubles
// what strtod reads (decimal, exponent and hexadecimal notation, nan and inf
// in any case and with a sign) short of an overflow, a number too small for a
// double reading as the nearest one it holds; a token that is not a number,
// or is one out of the type's range, is named with its line (and the type).
// A record whose values cannot all be read (cut short, damaged, or a text
// token that is refused) gives an ERROR and no array: ReadRaw leaves a null dst null, ReadRawList leaves
// the list as it was.
//
// Instances: ReadRawHeader and ReadRaw for Array2dScalarReal64 ("real64"),
// Array2dScalarUInt64 ("uint64") and Array2dVec3UInt8 ("uint8", three values
// per pixel); ReadRawFile for Array2dScalarReal64 (codebook and reduction
// files) and Array2dVec3UInt8 (images); ReadRawList and ReadRawListFile for
// Array2dScalarReal64.

#include "arrays/Array2dTem.h"
#include "foundation/IOBuffer.h"

#include <string>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Array {

// Whether the bytes open a raw array header as ReadRawHeader reads one:
// "version:", then (for the reader to judge) any white space, none included,
// and the version. Readers that choose a file's reader by its first bytes ask
// this, so that every file this reader would take goes to it.
bool StartsWithRawHeader(const char* bytes, long long size);

// Reads and checks the header at the buffer's position; true when it is
// accepted. rowsPerBlock is 0 unless a version 3 header gives it (in the text
// form, where it plays no part, 0 also when 64 bits do not hold it); width
// and height come from versions 1 and 3, compressor from version 3. A text
// header leaves the buffer where its values start.
template <class ArrayT>
bool ReadRawHeader(Util::IOBuffer* buf, long long* version, long long* binary,
                   long long* elemSize, long long* width, long long* height, long long* nr,
                   std::string& compressor, long long* rowsPerBlock);

// Reads the record into dst; a null dst is first set to a new border-less array
// of the file's size, owned by the caller. Each of the nr arrays is read into
// the same destination, so the last one remains; a record of no arrays is
// refused. A given dst must have the file's size and no border. A text record
// takes exactly the values its header declares: its last line, of any length,
// may hold nothing but white space after them (anything else is refused with
// an ERROR naming the first word, and no array), and the buffer is left on
// the next line, where the next record of a table file starts. A binary
// record ends where its header says; the buffer is left there, and what
// follows is not looked at.
template <class ArrayT>
void ReadRaw(ArrayT*& dst, Util::IOBuffer* buf);

// Reads a raw array file that holds one record, as ReadRaw does, and refuses
// (ERROR, no array) a text record that anything but white space follows, up
// to the end of the buffer rather than of its last line, and a binary or
// compressed record that any byte follows ("Bytes after the last value at
// byte B of F: ..."): more values than the header declares mean a wrong
// header or a damaged file. Logs as ReadRaw.
template <class ArrayT>
void ReadRawFile(ArrayT*& dst, Util::IOBuffer* buf);

// Reads the nr arrays of the record into list[0] .. list[nr - 1], appending new
// border-less arrays where the list is shorter; the caller owns them. Entries
// the list has take their values only once the whole record has been read
// (into new arrays, held alongside them meanwhile).
template <class ArrayT>
void ReadRawList(std::vector<ArrayT*>& list, Util::IOBuffer* buf);

// ReadRawList for a raw array file that holds one record: a text record that
// anything but white space follows, or a binary one that any byte follows, is
// refused as ReadRawFile refuses it.
template <class ArrayT>
void ReadRawListFile(std::vector<ArrayT*>& list, Util::IOBuffer* buf);

extern template bool ReadRawHeader<Array2dScalarReal64>(Util::IOBuffer*, long long*, long long*,
                                                        long long*, long long*, long long*,
                                                        long long*, std::string&, long long*);
extern template bool ReadRawHeader<Array2dScalarUInt64>(Util::IOBuffer*, long long*, long long*,
                                                        long long*, long long*, long long*,
                                                        long long*, std::string&, long long*);
extern template bool ReadRawHeader<Array2dVec3UInt8>(Util::IOBuffer*, long long*, long long*,
                                                     long long*, long long*, long long*,
                                                     long long*, std::string&, long long*);
extern template void ReadRaw<Array2dScalarReal64>(Array2dScalarReal64*&, Util::IOBuffer*);
extern template void ReadRaw<Array2dScalarUInt64>(Array2dScalarUInt64*&, Util::IOBuffer*);
extern template void ReadRaw<Array2dVec3UInt8>(Array2dVec3UInt8*&, Util::IOBuffer*);
extern template void ReadRawFile<Array2dScalarReal64>(Array2dScalarReal64*&, Util::IOBuffer*);
extern template void ReadRawFile<Array2dVec3UInt8>(Array2dVec3UInt8*&, Util::IOBuffer*);
extern template void ReadRawList<Array2dScalarReal64>(std::vector<Array2dScalarReal64*>&,
                                                      Util::IOBuffer*);
extern template void ReadRawListFile<Array2dScalarReal64>(std::vector<Array2dScalarReal64*>&,
                                                          Util::IOBuffer*);

} // namespace Array
} // namespace Core
} // namespace Oskavi
