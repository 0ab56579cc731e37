#pragma once

// Constants of the raw array file shared by its reader and writer.

#include "foundation/Log.h"

namespace Oskavi {
namespace Core {
namespace Array {

// The header area in front of the values of the binary forms.
const long long kRawHeaderBytes = 200;
// A text header line holds its header text in its first 199 bytes, and a
// longer line the record's first values from byte 199 on. Only a header that
// needs byte 199, the area's last, for its last field is read from the whole
// area; its values start after it.
const long long kRawTextHeaderBytes = kRawHeaderBytes - 1;
// A compressed block is cut into pieces of at most this many plain bytes.
const long long kRawPieceBytes = 16777216;
// Every compressed block starts with its piece count (4 bytes) and its plain
// size (8 bytes).
const long long kRawBlockHeaderBytes = 12;

// The compressed-block and bzip messages belong to the byte-stream buffer and
// are logged in its category.
inline log4cpp::Category& RawBufferLog()
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Util.IOBuffer");
    return sLog;
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
