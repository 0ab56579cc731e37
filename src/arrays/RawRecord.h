#pragma once

// A raw array record as its header describes it, and the checks made before
// any of its values are read: that the header carries sizes an array can
// have, that the record's values are all there, and that memory holds one
// array of them.

#include "arrays/Array2dTem.h"
#include "foundation/IOBuffer.h"
#include "foundation/Log.h"

#include <string>

namespace Oskavi {
namespace Core {
namespace Array {

// What a header says about its record, and where the values start.
struct RawRecord
{
    long long mVersion = 0;
    long long mBinary = 0;
    long long mElemSize = 0;
    long long mWidth = 0;
    long long mHeight = 0;
    long long mNr = 0;
    long long mRowsPerBlock = 0;
    std::string mCompressor;
    long long mRowBytes = 0;
    long long mBlocksPerArray = 0;
};

// ReadRawHeader followed by the checks of everything that sizes the reading:
// the version must carry a size, the sizes must be sane and countable, the
// arrays (or compressed blocks) must fit in the bytes that follow, and one
// array must fit in memory. Empty arrays take no bytes, so nothing would
// bound their count: a record holds at most one. A binary record that makes
// a whole file must also end it (a text one is checked once its values are
// read).
template <class ArrayT>
bool ReadRecordHeader(Util::IOBuffer* buf, RawRecord& r, bool wholeFile, log4cpp::Category& log);

// A destination that is given must take the values row after row as stored.
template <class ArrayT>
bool DestinationMatches(const ArrayT* dst, const RawRecord& r, log4cpp::Category& log);

} // namespace Array
} // namespace Core
} // namespace Oskavi
