#pragma once

// ReadBINDESC1FromBuffer: the one reader of both point/descriptor file formats
// (YORN1 text, BINDESC1 binary; layouts in PointDescriptorWriter.h), told
// apart by their first bytes. It reads at the buffer's position (a YORN1 file
// from the start of the buffer) and makes, for each part asked for, a new
// border-less matrix that the caller owns: the points (one row per point:
// x, y, scale, orientation, cornerness as the file holds them; a BINDESC1 file
// may hold more values per point) and the descriptors (one row per point;
// width 0 when the file holds none). A part not asked for is left as it was.
//
// Result: the region type ("CIRCLE" for YORN1, the eight type bytes of a
// BINDESC1 file as they stand, zero bytes included, "CIRCLE  " for the files
// of this system); "ERROR" for an unknown format; "" for any other failure.
// On failure no matrix is handed out and each cause is logged at ERROR: a
// YORN1 first line other than "YORN1", a BINDESC1 value size other than 8,
// and every count that does not fit the bytes that follow it (negative, too
// large, a truncated header, fewer point lines or bytes than promised, a cut
// last line), so that a damaged file never passes for a good one with unread
// rows; the messages of value sizes, of counts (also of a BINDESC1 file of
// fewer than 5 values per point whose points are asked for) and of cut files
// name the file ("a memory buffer" for one). A BINDESC1 file ends where its
// header says, 32 + 8 x N x (E + D) bytes from its start, whichever parts are
// asked for: one with fewer bytes is cut short, and one with more is refused
// as well, naming the byte at which they begin ("Damaged BINDESC1 file: ...
// from byte B of F"). So is
// every damaged YORN1 line, whichever parts are asked for ("Damaged YORN1
// file: line <n> of <file>: ...", the file being "a memory buffer" for one):
// a descriptor-length or point-count line that is not one
// whole number (blanks around it aside); a point line with fewer than five
// point values (a blank line, or one that ends before a blank follows its
// first word, the region word, as "<CIRC" does, has none), a descriptor part
// of other than D values, a value that is not a number (a number as the
// writers print it: decimal or exponent notation, or nan, inf, infinity in
// any case, with a sign), or text after the ">" of the point values or after
// the ";" that closes the descriptor values; and anything but white space
// after the N-th point line. Point values after the fifth are checked and not
// kept.
//
// YORN1 lines may be of any length (a descriptor of a million values takes
// megabytes): they are read with a LineReader, not the buffer's ReadLine,
// whose file area holds 1 MiB, and the count lines and point lines are read
// as their pieces come (Yorn1CountLine, Yorn1PointLine), so that of a line
// that runs on (a count followed by many megabytes of blanks, or a damage)
// no more is held than what it is read for and what its message shows.
// Every text of the file that a message quotes is shown as
// StringShownInMessage shows it: its first 40 bytes, control and non-ASCII
// bytes as "?".
//
// A YORN1 point line whose whole region word is not "<CIRCLE" ("<ELLIPSE 1",
// "<CIRCLEX 1"; the word begins after the line's leading blanks and one ";")
// while the points are asked for is logged ("Unsupported region: ") and
// throws the text "Unsupported serialization type!" (a const char*); the
// matrices made so far are freed first, and the references are left as they
// were.

#include "arrays/Array2dTem.h"
#include "foundation/IOBuffer.h"

#include <string>

namespace Oskavi {
namespace Core {
namespace Feature {

std::string ReadBINDESC1FromBuffer(Array::Array2dScalarReal64*& points,
                                   Array::Array2dScalarReal64*& descriptors,
                                   Util::IOBuffer* buffer, bool wantPoints, bool wantDescriptors);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
